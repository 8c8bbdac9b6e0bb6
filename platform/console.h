#pragma once
// The console as the frame sees it: the text cells, the BIOS keyboard buffer,
// the cursor, the shift flags and the mouse driver's state, in one record, with
// a backend that is either the real terminal or the headless test console.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/cell_buffer.h"
#include "platform/key_decoder.h"
#include "platform/key_queue.h"
#include "platform/vt_renderer.h"

namespace qex {

inline constexpr uint8_t SHIFT_SCROLL_LOCK = 0x10;

struct DosDateTime {
  int weekday = 0;  // 0 Sunday
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// What the mouse driver would know.  Positions are DOS virtual pixels:
// ((col-1)*8, (row-1)*8) in text mode.
struct MouseInput {
  bool available = false;   // a pointing device reports (terminal mouse on)
  int buttons = 0;          // bit 0 left, bit 1 right, bit 2 middle
  int x = 0, y = 0;
  int motion_x = 0, motion_y = 0;  // accumulated motion since the last motion read
  bool reported = false;           // a position has been reported (a terminal tells none before)
};

class Console;

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  // Moves waiting input into the console's key queue and mouse state.
  // timeout_ms 0: do not wait; > 0: wait at most that long for input;
  // -1: wait until at least one key word is queued.
  virtual void poll_input(Console& console, int timeout_ms) = 0;
  // Waits up to timeout_ms for mouse input while the program watches the
  // buttons; keys that arrive are queued, but this is no key wait.
  virtual void wait_mouse(Console& console, int timeout_ms) { poll_input(console, timeout_ms); }
  // Shows the cells (rows 1..console.rows) and the cursor.
  virtual void present(Console& console) = 0;
  virtual void beep() = 0;
  virtual int64_t monotonic_ms() = 0;
  virtual DosDateTime wall_clock() = 0;
  // Rows the display can show (25 when it cannot show more).
  virtual int available_rows() = 0;
  // Around a child program: give the terminal back, then take it again.
  virtual void suspend(Console&) {}
  virtual void resume(Console&) {}
  // After a child program that wrote to the terminal: what the terminal shows
  // counts as drawn, so a prompt drawn next leaves the child's output around
  // it; repaint_all then draws the whole screen again.
  virtual void keep_child_output(Console&) {}
  virtual void repaint_all(Console&) {}
  // The process is about to end: restore the terminal.
  virtual void shutdown() {}
  virtual bool headless() const { return false; }
};

class Console {
 public:
  CellBuffer cells;
  KeyQueue keys;
  CursorState cursor;
  MouseInput mouse;
  int rows = 25;            // visible text rows: 25, 43 or 50
  uint8_t shift_flags = 0;  // BIOS shift-state byte (bit 4 the virtual Scroll Lock)

  ConsoleBackend& backend() { return *backend_; }
  void set_backend(std::unique_ptr<ConsoleBackend> backend);
  bool has_backend() const { return backend_ != nullptr; }

  // Flush policy: before every blocking read, on a peek at most every 40 ms,
  // after 50 ms of writes without a read, before a child program and at exit.
  void flush();
  void note_write();
  // Blocking read of one key word (flushes first).
  uint16_t read_key();
  // The next key word without removing it, -1 when none waits.
  int32_t peek_key();
  // peek_key for loops that poll for every element they compute: keys
  // already queued are seen at every call, the terminal is looked at (and
  // the screen brought up to date) every few milliseconds of the loop's
  // work.  The calls between two looks double while looks come within two
  // milliseconds and halve when they come more than four apart; a key wait
  // starts the count afresh.
  int32_t peek_key_paced() {
    if (--calls_to_next_look_ > 0) return keys.peek();
    return paced_look();
  }
  // Waits up to ms for any input (used by loops that poll keys and mouse).
  void wait_input(int ms);
  // Waits up to ms for the mouse to change (the mouse driver's button polls).
  void wait_mouse(int ms);
  int64_t now_ms() { return backend_->monotonic_ms(); }

 private:
  std::unique_ptr<ConsoleBackend> backend_;
  int64_t last_flush_ms_ = 0;
  int64_t first_write_ms_ = -1;
  static constexpr int32_t MOST_CALLS_BETWEEN_LOOKS = 256;
  int32_t calls_between_looks_ = 1;
  int32_t calls_to_next_look_ = 0;
  int64_t last_look_ms_ = 0;
  int32_t look_at_terminal(int64_t now);
  int32_t paced_look();
  void restart_paced_looks() {
    calls_between_looks_ = 1;
    calls_to_next_look_ = 0;
  }
};

// The one console of the process (inline: long loops ask for it at every
// element).
inline Console& console() {
  static Console instance;
  return instance;
}

// Picks the backend from the environment (QEX_CONSOLE=headless, else the
// terminal on stdin/stdout) and installs it, unless a backend is installed.
void init_console_from_environment();

// The terminal backend (tty_backend.cpp).
std::unique_ptr<ConsoleBackend> make_tty_backend();

}  // namespace qex
