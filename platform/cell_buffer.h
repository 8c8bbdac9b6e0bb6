#pragma once
// The text screen as the programs see it: 80 columns of {character, attribute}
// cells, addressed by the linear text offset ((row-1)*80 + col-1)*2 exactly as
// text video memory was.  Writes run on past column 80 into the next row and
// writes beyond the capacity are dropped, so no caller can write outside it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qex {

inline constexpr int SCREEN_COLUMNS = 80;
inline constexpr int MAX_SCREEN_ROWS = 51;
inline constexpr int CELL_BUFFER_BYTES = SCREEN_COLUMNS * MAX_SCREEN_ROWS * 2;

class CellBuffer {
 public:
  CellBuffer();

  // Byte at a linear offset (even = character, odd = attribute); reads beyond
  // the capacity give 0, writes beyond it are dropped.
  uint8_t byte_at(int offset) const;
  // Inline: the screen routines write every cell through it.
  void set_byte(int offset, uint8_t value) {
    if (offset < 0 || offset >= CELL_BUFFER_BYTES || bytes_[static_cast<size_t>(offset)] == value) return;
    bytes_[static_cast<size_t>(offset)] = value;
    mark(offset);
  }

  // One cell by 1-based row and column.
  uint8_t char_at(int row, int col) const { return byte_at(offset_of(row, col)); }
  uint8_t attr_at(int row, int col) const { return byte_at(offset_of(row, col) + 1); }
  void set_cell(int row, int col, uint8_t ch, uint8_t attr);

  // Raw access for rectangle saves and the screen file.
  std::span<uint8_t> raw() { return bytes_; }
  std::span<const uint8_t> raw() const { return bytes_; }
  // Copy n bytes in or out at a linear offset (clipped to the capacity).
  void read_bytes(int offset, std::span<uint8_t> out) const;
  void write_bytes(int offset, std::span<const uint8_t> in);

  // Dirty tracking for the renderer: one flag per row.
  bool row_dirty(int row) const { return row >= 1 && row <= MAX_SCREEN_ROWS && dirty_[row - 1]; }
  bool any_dirty() const { return any_dirty_; }
  void clear_dirty();
  void mark_all_dirty();

  static constexpr int offset_of(int row, int col) { return ((row - 1) * SCREEN_COLUMNS + (col - 1)) * 2; }

 private:
  void mark(int offset);
  std::array<uint8_t, CELL_BUFFER_BYTES> bytes_{};
  std::array<bool, MAX_SCREEN_ROWS> dirty_{};
  bool any_dirty_ = false;
};

}  // namespace qex
