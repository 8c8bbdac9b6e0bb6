/*
 * Shows lines of text a page at a time, with a status row at the bottom. start_viewer must run
 * before show_pages or show_read_failure, since it sets up the arena, the console and g_page_once;
 * end_viewer comes last. read_viewed_file and split_text_lines turn a file into the lines that
 * show_pages takes. With g_page_once set, both display functions draw a single screen and read no
 * key.
 */
#include "tools/viewers/viewer_pager.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "frame/dos_primitives.h"
#include "frame/key_codes.h"
#include "frame/key_reader.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "platform/arena.h"
#include "platform/cell_buffer.h"
#include "platform/console.h"
#include "platform/headless_console.h"

namespace qex::viewer {
namespace {

constexpr int MESSAGE_FILE_NOT_FOUND = 2;
constexpr std::string_view MODULE_ARENA_LINK = "/memfd:qex-arena";

// A viewer that a module started in a headless run shows its first page and
// ends: the key script belongs to the module.
bool g_page_once = false;

}  // namespace

bool started_by_module() {
  // Asked once, before the viewer makes memory of its own.
  static const bool started = [] {
    std::array<char, 64> target{};
    const ssize_t n = ::readlink("/proc/self/fd/3", target.data(), target.size() - 1);
    // readlink adds no terminator, so the length comes from n, and a failure gives -1 and thus
    // false. Only the start is compared because Linux puts " (deleted)" after the name of a memfd.
    return n > 0 && std::string_view(target.data(), static_cast<size_t>(n)).starts_with(MODULE_ARENA_LINK);
  }();
  return started;
}

namespace {
constexpr std::string_view KEYS_HINT = "  <PgUp> <PgDn> <Home> <End>  <esc>-exit ";

int page_rows() {
  return get_row_from_bottom(1);
}

void draw_page(std::string_view program, std::string_view file_name, const std::vector<std::string>& lines,
               size_t first) {
  set_attr_normal();
  const int rows = page_rows();
  for (int r = 1; r <= rows; ++r) {
    clear_rows(r, 1);
    const size_t k = first + static_cast<size_t>(r - 1);
    if (k < lines.size())
      write_text_at(r, 1, static_cast<int>(std::min<size_t>(lines[k].size(), SCREEN_COLUMNS)), lines[k]);
  }
  const size_t last = std::min(lines.size(), first + static_cast<size_t>(rows));
  // The line counts are always shown whole; a long file name gives way to them.
  const std::string counts = "  lines " + std::to_string(lines.empty() ? 0 : first + 1) + "-" +
                             std::to_string(last) + " of " + std::to_string(lines.size());
  const std::string label = " " + std::string(program) + ": ";
  const size_t room = static_cast<size_t>(SCREEN_COLUMNS) - KEYS_HINT.size();
  // On 80 columns the key hint takes 41 and leaves 39; a label of 9 and counts of 19 then leave 11
  // for the name. The comparison comes first because the unsigned subtraction would wrap when they
  // do not fit.
  const size_t name_room = room > label.size() + counts.size() ? room - label.size() - counts.size() : 0;
  std::string hint = label + std::string(file_name.substr(0, std::min<size_t>(30, name_room))) + counts;
  hint.resize(room, ' ');
  hint += KEYS_HINT;
  set_attr_highlight();
  write_text_at(get_row_from_bottom(0), 1, SCREEN_COLUMNS, hint);
  set_attr_normal();
}

}  // namespace

void start_viewer() {
  const char* console_kind = std::getenv("QEX_CONSOLE");
  g_page_once =
      console_kind != nullptr && std::string_view(console_kind) == "headless" && started_by_module();
  init_arena();
  init_console_from_environment();
  int unused = 0;
  set_default_attributes(detect_video_segment(unused) == VIDEO_MODE_MONO);
  Session.screen_rows = 25;
  set_cursor_pos(1, 26);
  // A break key ends the viewer like Esc; nobody is asked.
  InterruptGuard.on = 0;
  clear_rows(1, get_row_from_bottom(0));
}

void show_pages(std::string_view program, std::string_view file_name, const std::vector<std::string>& lines) {
  const size_t rows = static_cast<size_t>(page_rows());
  const size_t last_first = lines.size() > rows ? lines.size() - rows : 0;
  size_t first = 0;
  for (;;) {
    draw_page(program, file_name, lines, first);
    if (g_page_once) {
      if (HeadlessBackend* h = headless_backend()) h->write_screen_out(console());
      return;
    }
    uint16_t key = 0;
    if (read_key_raw(key) == 1) return;  // a break key
    const uint8_t ch = static_cast<uint8_t>(key & 0xFF);
    if (ch == 27 || ch == 'q' || ch == 'Q') return;
    if (ch == ' ') {
      first = std::min(last_first, first + rows);
      continue;
    }
    // A low byte of 0 or 0xE0 means a key without a character, told by its scan code in the high
    // byte; other characters just redraw the page.
    if (ch != 0 && ch != 0xE0) continue;
    switch (key >> 8) {
      case SCAN_PGDN:
        first = std::min(last_first, first + rows);
        break;
      case SCAN_PGUP:
        first = first > rows ? first - rows : 0;
        break;
      case SCAN_DOWN:
        first = std::min(last_first, first + 1);
        break;
      case SCAN_UP:
        first = first > 0 ? first - 1 : 0;
        break;
      case SCAN_HOME:
      case SCAN_CTRL_HOME:
        first = 0;
        break;
      case SCAN_END:
      case SCAN_CTRL_END:
        first = last_first;
        break;
      default:
        break;
    }
  }
}

void show_read_failure() {
  if (!g_page_once) {
    show_numbered_message(MESSAGE_FILE_NOT_FOUND);
    return;
  }
  const std::string_view text = message_text(MESSAGE_FILE_NOT_FOUND);
  set_attr_message();
  write_text_at(get_row_from_bottom(0), 1, static_cast<int>(text.size()), text);
  set_attr_normal();
  if (HeadlessBackend* h = headless_backend()) h->write_screen_out(console());
}

void end_viewer(int code) {
  set_attr_value(0x07);
  clear_rows(1, get_row_from_bottom(0));
  set_cursor_pos(1, 1);
  end_process(code);
}

bool read_viewed_file(std::string_view name, std::vector<uint8_t>& bytes, bool& cut) {
  DosError.code = 0;
  const int handle = open_dos_file_read(name);
  if (handle < 0) return false;
  // One byte more than the limit is asked for, which tells a file of exactly the limit from a
  // longer one; the extra byte is dropped below.
  bytes.assign(VIEWER_MAX_BYTES + 1, 0);
  const int32_t got = read_file_bytes(handle, 0, bytes);
  close_dos_file(handle);
  if (got < 0) return false;
  cut = static_cast<size_t>(got) > VIEWER_MAX_BYTES;
  bytes.resize(std::min<size_t>(static_cast<size_t>(got), VIEWER_MAX_BYTES));
  return true;
}

std::vector<std::string> split_text_lines(std::span<const uint8_t> bytes) {
  std::vector<std::string> lines;
  std::string line;
  auto end_line = [&] {
    lines.push_back(line);
    line.clear();
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = bytes[i];
    if (b == '\r' || b == '\n') {
      if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      end_line();
      continue;
    }
    if (b == '\t') {
      // At least one space, then up to the next multiple of TAB_WIDTH: with a width of 8, a tab
      // after 3 characters fills to 8 and one after 8 to 16. It stops at the screen's edge.
      do line += ' ';
      while (line.size() % TAB_WIDTH != 0 && line.size() < static_cast<size_t>(SCREEN_COLUMNS));
    } else {
      line += static_cast<char>(b);
    }
    if (line.size() >= static_cast<size_t>(SCREEN_COLUMNS)) end_line();
  }
  // Text after the last line end still counts; a file that ends with one gets no extra empty line.
  if (!line.empty()) end_line();
  return lines;
}

}  // namespace qex::viewer
