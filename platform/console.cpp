#include "platform/console.h"

namespace qex {

Console& console() {
  static Console instance;
  return instance;
}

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
  flush();
  while (keys.empty()) backend_->poll_input(*this, -1);
  return static_cast<uint16_t>(keys.read());
}

int32_t Console::peek_key() {
  if (!backend_) return keys.peek();
  if (backend_->monotonic_ms() - last_flush_ms_ >= 40) flush();
  if (keys.empty()) backend_->poll_input(*this, 0);
  return keys.peek();
}

void Console::wait_input(int ms) {
  flush();
  if (keys.empty()) backend_->poll_input(*this, ms);
}

void Console::wait_mouse(int ms) {
  if (backend_->monotonic_ms() - last_flush_ms_ >= 40) flush();
  backend_->wait_mouse(*this, ms);
}

}  // namespace qex
