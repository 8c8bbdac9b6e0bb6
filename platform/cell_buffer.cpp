/*
 * Keeps the screen as character and attribute byte pairs. Cell and block writes both go through
 * set_byte, so a row turns dirty only when a byte in it changes.
 */
#include "platform/cell_buffer.h"

#include <algorithm>

namespace qex {

CellBuffer::CellBuffer() {
  for (int i = 0; i < CELL_BUFFER_BYTES; i += 2) {
    bytes_[i] = ' ';
    bytes_[i + 1] = 0x07;
  }
  // The fill above bypasses set_byte, so the rows have to be flagged here.
  mark_all_dirty();
}

uint8_t CellBuffer::byte_at(int offset) const {
  if (offset < 0 || offset >= CELL_BUFFER_BYTES) return 0;
  return bytes_[offset];
}

void CellBuffer::set_cell(int row, int col, uint8_t ch, uint8_t attr) {
  int off = offset_of(row, col);
  set_byte(off, ch);
  set_byte(off + 1, attr);
}

void CellBuffer::read_bytes(int offset, std::span<uint8_t> out) const {
  for (size_t i = 0; i < out.size(); ++i) out[i] = byte_at(offset + static_cast<int>(i));
}

void CellBuffer::write_bytes(int offset, std::span<const uint8_t> in) {
  for (size_t i = 0; i < in.size(); ++i) set_byte(offset + static_cast<int>(i), in[i]);
}

// Needs an offset already checked against the capacity: 165 / 160 gives index 1, screen row 2.
void CellBuffer::mark(int offset) {
  dirty_[offset / (SCREEN_COLUMNS * 2)] = true;
  any_dirty_ = true;
}

void CellBuffer::clear_dirty() {
  dirty_.fill(false);
  any_dirty_ = false;
}

void CellBuffer::mark_all_dirty() {
  dirty_.fill(true);
  any_dirty_ = true;
}

}  // namespace qex
