/*
 * Ties the cell buffer and key queue to a replaceable backend. Blocking reads and input waits
 * flush the screen, then poll the backend for keys; peeks and mouse waits flush only when the last
 * one is at least 40 ms old. Without a backend, flushing does nothing and peeks see just the
 * queue.
 */
#include "platform/console.h"

#include <algorithm>

namespace qex {

void Console::set_backend(std::unique_ptr<ConsoleBackend> backend) {
  backend_ = std::move(backend);
  if (backend_) {
    last_flush_ms_ = backend_->monotonic_ms();
    cells.mark_all_dirty();
  }
}

void Console::flush() {
  if (!backend_) return;
  backend_->present(*this);
  last_flush_ms_ = backend_->monotonic_ms();
  first_write_ms_ = -1;
}

// The 50 ms count from the first write after a flush: writes at 0 and 60 flush at 60, but a lone
// write starts no timer.
void Console::note_write() {
  if (!backend_) return;
  int64_t now = backend_->monotonic_ms();
  if (first_write_ms_ < 0) {
    first_write_ms_ = now;
  } else if (now - first_write_ms_ >= 50) {
    flush();
  }
}

uint16_t Console::read_key() {
  restart_paced_looks();
  flush();
  while (keys.empty()) backend_->poll_input(*this, -1);
  return static_cast<uint16_t>(keys.read());
}

int32_t Console::peek_key() {
  if (!backend_) return keys.peek();
  return look_at_terminal(backend_->monotonic_ms());
}

int32_t Console::look_at_terminal(int64_t now) {
  if (now - last_flush_ms_ >= 40) flush();
  if (keys.empty()) backend_->poll_input(*this, 0);
  return keys.peek();
}

int32_t Console::paced_look() {
  if (!backend_) return keys.peek();
  const int64_t now = backend_->monotonic_ms();
  // Gaps of 3 or 4 ms keep the count; quick looks take it through 1, 2, 4 up to 256.
  if (now - last_look_ms_ <= 2)
    calls_between_looks_ = std::min(2 * calls_between_looks_, MOST_CALLS_BETWEEN_LOOKS);
  else if (now - last_look_ms_ > 4)
    calls_between_looks_ = std::max(calls_between_looks_ / 2, 1);
  last_look_ms_ = now;
  calls_to_next_look_ = calls_between_looks_;
  return look_at_terminal(now);
}

void Console::wait_input(int ms) {
  restart_paced_looks();
  flush();
  if (keys.empty()) backend_->poll_input(*this, ms);
}

void Console::wait_mouse(int ms) {
  if (backend_->monotonic_ms() - last_flush_ms_ >= 40) flush();
  backend_->wait_mouse(*this, ms);
}

}  // namespace qex
