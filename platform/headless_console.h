#pragma once
// A console without a terminal, for tests and for whole-program runs driven by
// a key script.  Script keys are "typed" only when the program waits for input
// on an empty queue, so the key flushes of messages and start-up never swallow
// them; a program that waits when the script is used up has stalled.
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console.h"

namespace qex {

// Thrown by a blocking read when the script is used up (in-process tests).
struct ScriptExhausted : std::runtime_error {
  explicit ScriptExhausted(std::string screen_dump)
      : std::runtime_error("key script exhausted while the program waits for a key\n" + screen_dump),
        screen(std::move(screen_dump)) {}
  std::string screen;
};

// Thrown in place of ending the process when a headless test runs the program in-process.
struct ProgramExit {
  int code;
};

// One state of the pretend mouse: buttons (bit 0 left, bit 1 right) and the
// pointer in DOS virtual pixels.
struct MouseStep {
  int buttons = 0;
  int x = 0, y = 0;
};

class HeadlessBackend : public ConsoleBackend {
 public:
  HeadlessBackend();

  // Keys typed when the program blocks on an empty queue.
  std::deque<uint16_t> script;
  // Mouse states, one taken at each wait of the program (before any key is
  // typed).  Watching held buttons when none are left is a stall.
  std::deque<MouseStep> mouse_script;
  // Called just before a script key is typed: the screen as the user sees it
  // while the program waits for that key.
  std::function<void(const Console&)> on_key_wait;
  int beeps = 0;
  int presents = 0;
  int64_t clock_ms = 0;       // the fake clock: every reading advances it by 1 ms
  int rows_available = 50;    // what the pretend display can show
  DosDateTime date_time{};    // the fake wall clock
  // Whole-program mode: on every blocking wait the screen is written here
  // (when not empty); when the script runs out the program ends with status 3.
  bool program_mode = false;
  std::string screen_out_path;

  void poll_input(Console& console, int timeout_ms) override;
  void wait_mouse(Console& console, int timeout_ms) override;
  void present(Console& console) override;
  void beep() override { ++beeps; }
  int64_t monotonic_ms() override { return ++clock_ms; }
  DosDateTime wall_clock() override { return date_time; }
  int available_rows() override { return rows_available; }
  bool headless() const override { return true; }
  void shutdown() override;

  void write_screen_out(const Console& console) const;
};

// The visible screen as UTF-8 text, one line per row (rows 1..console.rows).
std::string screen_text(const Console& console);
// One row's text (80 columns, UTF-8), or a stretch of it.
std::string screen_row_text(const Console& console, int row, int col = 1, int length = SCREEN_COLUMNS);

// Key words from the bytes of a macro file: a character is its key, a 0 byte
// and the next byte an extended key, "{...}" outside an extended key a comment.
std::vector<uint16_t> key_words_from_macro_bytes(std::span<const uint8_t> bytes);

// The installed headless backend, or nullptr when the console is a terminal.
HeadlessBackend* headless_backend();

// Ends the process through the console: restores the terminal and exits, or in
// an in-process headless test throws ProgramExit.
[[noreturn]] void end_process(int code);

// In-process tests make end_process throw instead of exiting.
void set_exit_throws(bool on);

}  // namespace qex
