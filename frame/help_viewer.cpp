#include "frame/help_viewer.h"

#include <algorithm>
#include <string>

#include "frame/dos_primitives.h"
#include "frame/function_key_menu.h"
#include "frame/key_codes.h"
#include "frame/key_reader.h"
#include "frame/program_search.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/window_stack.h"
#include "platform/cell_buffer.h"
#include "services/file_units.h"

namespace qex {

HelpPageIndexRecord HelpPageIndex;
HelpViewerRecord HelpViewer;

namespace {

constexpr int16_t KEY_ENTER = 13;
constexpr int MESSAGE_NO_PROGRAM = 20;
constexpr std::string_view PAGE_START_MARK = "HELP";

struct HelpLine {
  std::array<char, HELP_LINE_SHOWN> text{};
  int length = 0;
  std::string_view view() const { return {text.data(), static_cast<size_t>(length)}; }
};

// The module's three letters: the end of its program name ("qex_clu" gives
// CLU), in upper case.
std::string module_letters() {
  std::string letters = "   ";
  const int n = CurrentModule.number;
  if (n >= 1 && n <= MODULE_PROGRAM_COUNT) {
    const std::string_view name = ModuleProgramNames[static_cast<size_t>(n - 1)].view();
    for (size_t i = 0; i < 3; ++i) {
      const char c = name[name.size() - 3 + i];
      letters[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
  }
  return letters;
}

std::string help_file_name(int16_t mode) {
  if (mode == HELP_MODE_GENERAL) return std::string(GENERAL_HELP_FILE);
  return module_letters() + ".HLP";
}

// Finds the mode's file (current directory, then PATH) and opens it on the
// help unit; false when there is none or it cannot be opened.
bool open_help_file(int16_t mode) {
  close_unit(UNIT_HELP);
  std::string full_name;
  if (find_program_on_path(help_file_name(mode), full_name) == 0) return false;
  const int handle = open_dos_file_read(full_name);
  if (handle < 0) return false;
  FileUnits.handle(UNIT_HELP) = static_cast<int16_t>(handle);
  FileUnits.position(UNIT_HELP) = 0;
  return true;
}

// The line at position; position moves to the start of the next one.  A
// line ends at the first CR or LF among the 81 characters read first (a
// second CR or LF right behind it belongs to the same end); without one the
// line is the first 80 characters and the next begins with the 81st.  False
// at the end of the file.
//
// Lines are shown as far as the file holds them: a read that comes back
// shorter than 82 bytes near the end still gives its line, so that the last
// lines of a file are not lost.
bool read_help_line(int handle, int32_t& position, HelpLine& line) {
  std::array<uint8_t, HELP_LINE_READ> bytes{};
  const int got = read_file_bytes(handle, position, bytes);
  if (got <= 0) return false;
  const int searched = std::min(got, HELP_LINE_READ - 1);
  int end = 0;
  while (end < searched && !is_line_end(bytes[static_cast<size_t>(end)])) ++end;
  int next = 0;
  if (end < searched) {
    line.length = end;
    next = end + 1;
    if (next < got && is_line_end(bytes[static_cast<size_t>(next)])) ++next;
  } else {
    line.length = std::min(got, HELP_LINE_SHOWN);
    next = line.length;
  }
  std::copy_n(bytes.begin(), line.length, line.text.begin());
  position += next;
  return true;
}

bool starts_page(const HelpLine& line) {
  return line.view().substr(0, PAGE_START_MARK.size()) == PAGE_START_MARK;
}

// Reads one page from start: up to 24 lines, for the module help ending
// before a later line that begins with "HELP".  While showing, each line
// goes to its row (rows 1 to 24).  Returns the count of lines; next is where
// the following page begins, ended tells that the file ended within the page.
int read_help_page(int handle, int32_t start, bool module, int32_t& next, bool& ended) {
  int32_t position = start;
  ended = false;
  int lines = 0;
  HelpLine line;
  while (lines < HELP_PAGE_LINES) {
    const int32_t line_start = position;
    if (!read_help_line(handle, position, line)) {
      ended = true;
      break;
    }
    if (module && lines > 0 && starts_page(line)) {
      position = line_start;
      break;
    }
    ++lines;
    if (HelpViewer.showing) {
      clear_rows(lines, 1);
      write_text_at(lines, 1, line.length, line.view());
    }
  }
  next = position;
  return lines;
}

// Reads the module help through once, unseen, noting where its pages begin.
void build_page_index(int handle) {
  HelpViewer.showing = 0;
  HelpPageIndex = HelpPageIndexRecord{};
  int32_t start = 0;
  int pages = 0;
  while (pages < MAX_HELP_PAGES) {
    int32_t next = 0;
    bool ended = false;
    if (read_help_page(handle, start, true, next, ended) == 0) break;
    HelpPageIndex.starts[static_cast<size_t>(pages++)] = start;
    if (ended) break;
    start = next;
  }
  // An empty file still has its one (empty) page.
  HelpPageIndex.page_count = static_cast<int16_t>(std::max(pages, 1));
  HelpViewer.showing = 1;
}

void draw_help_page() {
  const int handle = FileUnits.handle(UNIT_HELP);
  const int page = HelpViewer.page;
  const bool module = HelpViewer.mode == HELP_MODE_MODULE;
  const int32_t start =
      module ? HelpPageIndex.starts[static_cast<size_t>(page - 1)] : (page - 1) * HELP_PAGE_BYTES;
  set_attr_normal();
  int32_t next = 0;
  bool ended = false;
  const int lines = read_help_page(handle, start, module, next, ended);
  const int last = get_row_from_bottom(0);
  if (last - 1 > lines) clear_rows(lines + 1, last - 1 - lines);
  std::string hint(module ? MODULE_HELP_HINT : GENERAL_HELP_HINT);
  if (module) hint.replace(1, 3, module_letters());
  set_attr_highlight();
  // The general hint has one blank more than the row holds.
  write_text_at(last, 1, std::min<int>(SCREEN_COLUMNS, static_cast<int>(hint.size())), hint);
  set_attr_normal();
}

// F8: a DOS command without leaving the help (cursor 1, text end 2, a blank
// command); the page comes back afterwards.
void ask_dos_command_from_help() {
  std::array<uint8_t, DOS_COMMAND_TEXT> command;
  command.fill(' ');
  ask_dos_command(1, 2, command);
}

void leave_help() {
  close_unit(UNIT_HELP);
  DosError.code = 0;
  pop_screen_window();
}

// What a key does to the page shown: true when the page is to be drawn again.
bool turn_page(int kind, int16_t code) {
  HelpViewerRecord& v = HelpViewer;
  if (kind == 1) {
    if (code == SCAN_PGUP) {
      v.page = static_cast<int16_t>(std::max(1, v.page - 1));
      return true;
    }
    if (code == SCAN_PGDN) {
      v.page = static_cast<int16_t>(std::min<int>(v.page_count, v.page + 1));
      return true;
    }
    if (code == SCAN_F8) {
      clear_to_bottom(1);
      ask_dos_command_from_help();
      return true;
    }
    if (v.mode == HELP_MODE_GENERAL && code >= SCAN_F1 && code <= SCAN_F6) {
      v.page = static_cast<int16_t>(code - SCAN_F1 + 1);
      return true;
    }
    return false;
  }
  // The digits 1 to 9, and ":" for page 10.
  const int page = code - '0';
  if (v.mode == HELP_MODE_MODULE && page >= 1 && page <= v.page_count) {
    v.page = static_cast<int16_t>(page);
    return true;
  }
  return false;
}

}  // namespace

bool is_line_end(uint8_t ch) {
  return ch == '\n' || ch == '\r';
}

void show_help(int16_t selector) {
  HelpViewerRecord& v = HelpViewer;
  set_attr_normal();
  push_whole_screen();
  v.mode = selector == 0 ? HELP_MODE_GENERAL : HELP_MODE_MODULE;
  bool first_file = true;
  for (;;) {
    if (!open_help_file(v.mode)) {
      show_message_text(static_cast<int>(HELP_NOT_FOUND.size()), HELP_NOT_FOUND);
      leave_help();
      return;
    }
    if (v.mode == HELP_MODE_MODULE) {
      if (HelpPageIndex.page_count == 0) build_page_index(FileUnits.handle(UNIT_HELP));
      v.page_count = HelpPageIndex.page_count;
    } else {
      v.page_count = GENERAL_HELP_PAGES;
    }
    // The file named by the selector opens at its page, the other one at 1.
    v.page = 1;
    if (first_file && v.mode == HELP_MODE_MODULE && selector >= 2)
      v.page = static_cast<int16_t>(std::min<int>(selector, v.page_count));
    first_file = false;

    bool other_file = false;
    bool draw = true;
    while (!other_file) {
      if (draw) draw_help_page();
      int16_t code = 0;
      const int kind = read_key_code(code);
      if (kind == 2) {
        leave_help();
        return;
      }
      if (kind == 0 && code == KEY_ENTER) {
        if (v.mode == HELP_MODE_MODULE) {
          v.mode = HELP_MODE_GENERAL;
          other_file = true;
        } else if (selector >= 1) {
          v.mode = HELP_MODE_MODULE;
          other_file = true;
        } else {
          show_numbered_message(MESSAGE_NO_PROGRAM);
        }
        draw = false;
        continue;
      }
      draw = turn_page(kind, code);
    }
  }
}

void reset_help_viewer() {
  HelpPageIndex = HelpPageIndexRecord{};
  HelpViewer = HelpViewerRecord{};
}

}  // namespace qex
