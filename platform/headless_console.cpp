/*
 * Stands in for a terminal by feeding scripted input to the console and turning its cells into
 * text. A wait with a positive timeout advances the fake clock by that much, and each wait takes
 * at most one scripted step, mouse states ahead of keys. When a wait for a key finds both scripts
 * empty, it throws ScriptExhausted with the screen, or in program mode writes the screen out and
 * exits with status 3.
 */
#include "platform/headless_console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/cp437.h"

namespace qex {

namespace {
bool g_exit_throws = false;
}

HeadlessBackend::HeadlessBackend() {
  date_time.weekday = 6;
  date_time.year = 2026;
  date_time.month = 12;
  date_time.day = 26;
  date_time.hour = 10;
}

namespace {

void apply_mouse_step(Console& console, const MouseStep& step) {
  MouseInput& m = console.mouse;
  // Motion adds up over steps, so the difference is taken before x and y are overwritten: moving
  // from x 100 to 108 adds 8.
  m.motion_x += step.x - m.x;
  m.motion_y += step.y - m.y;
  m.buttons = step.buttons;
  m.x = step.x;
  m.y = step.y;
  m.reported = true;
}

}  // namespace

void HeadlessBackend::wait_mouse(Console& console, int timeout_ms) {
  if (timeout_ms > 0) clock_ms += timeout_ms;
  if (!mouse_script.empty()) {
    apply_mouse_step(console, mouse_script.front());
    mouse_script.pop_front();
    return;
  }
  // Nobody will ever let go of these buttons.
  if (console.mouse.buttons != 0) throw ScriptExhausted(screen_text(console));
}

void HeadlessBackend::poll_input(Console& console, int timeout_ms) {
  if (timeout_ms > 0) clock_ms += timeout_ms;
  // A zero timeout is only a peek and takes nothing from the scripts; a negative one counts as a
  // wait but leaves the clock alone.
  if (timeout_ms == 0 || !console.keys.empty()) return;
  if (!mouse_script.empty()) {
    apply_mouse_step(console, mouse_script.front());
    mouse_script.pop_front();
    return;
  }
  // The program waits on an empty queue: type the next key.
  if (!script.empty()) {
    // The hook and the screen file come before the push, so both show the screen as it stood
    // without this key.
    if (on_key_wait) on_key_wait(console);
    if (program_mode) write_screen_out(console);
    console.keys.push(script.front());
    script.pop_front();
    return;
  }
  if (program_mode) {
    write_screen_out(console);
    std::fputs("qex: the key script ran out while the program waits for a key\n", stderr);
    std::_Exit(3);
  }
  throw ScriptExhausted(screen_text(console));
}

void HeadlessBackend::present(Console& console) {
  ++presents;
  console.cells.clear_dirty();
}

void HeadlessBackend::shutdown() {}

void HeadlessBackend::write_screen_out(const Console& console) const {
  if (screen_out_path.empty()) return;
  std::string text = screen_text(console);
  // Written whole under a temporary name, so a reader never sees half a screen.
  std::string tmp = screen_out_path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  // After a short or failed write the temporary file is removed and the previous screen file
  // stays.
  if (done == text.size()) ::rename(tmp.c_str(), screen_out_path.c_str());
  else ::unlink(tmp.c_str());
}

std::string screen_row_text(const Console& console, int row, int col, int length) {
  std::string out;
  for (int c = col; c < col + length && c <= SCREEN_COLUMNS; ++c) out += cp437_glyph(console.cells.char_at(row, c), true);
  return out;
}

std::string screen_text(const Console& console) {
  std::string out;
  for (int r = 1; r <= console.rows; ++r) {
    out += screen_row_text(console, r);
    out += '\n';
  }
  return out;
}

std::vector<uint16_t> key_words_from_macro_bytes(std::span<const uint8_t> bytes) {
  std::vector<uint16_t> words;
  for (size_t i = 0; i < bytes.size(); ++i) {
    uint8_t b = bytes[i];
    if (b == 0) {
      // The bytes 00 3B give the word 3B00h, the F1 key; a lone 0 at the end is dropped.
      if (i + 1 < bytes.size()) words.push_back(static_cast<uint16_t>(bytes[++i] << 8));
      continue;
    }
    if (b == '{') {
      while (i < bytes.size() && bytes[i] != '}') ++i;
      // Here i rests on the closing brace, which the loop's increment skips; an unclosed comment
      // swallows the rest.
      continue;
    }
    words.push_back(bios_word_for_char(b));
  }
  return words;
}

HeadlessBackend* headless_backend() {
  Console& c = console();
  if (!c.has_backend()) return nullptr;
  return dynamic_cast<HeadlessBackend*>(&c.backend());
}

void set_exit_throws(bool on) { g_exit_throws = on; }

void end_process(int code) {
  Console& c = console();
  // Thrown before the flush and shutdown, so the backend is left as it was.
  if (g_exit_throws) throw ProgramExit{code};
  if (c.has_backend()) {
    c.flush();
    c.backend().shutdown();
  }
  std::exit(code);
}

}  // namespace qex
