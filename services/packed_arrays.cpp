// Sizes and indices of packed and row-stored matrices, and two array fillers.
#include <algorithm>

#include "services/analysis_helpers.h"

namespace qex {

// The product is formed in 64 bits, so it cannot overflow before the halving; n = 4 gives 4 * 5 /
// 2 = 10.
int32_t count_tri_cells_diag(int n) {
  if (n < 1) return 0;
  return static_cast<int32_t>(int64_t{n} * (n + 1) / 2);
}

int32_t count_tri_cells(int n) {
  if (n < 1) return 0;
  return static_cast<int32_t>(int64_t{n} * (n - 1) / 2);
}

// Row, column and result all count from 1: row 2, column 3 of 5 columns gives 5 + 3 = 8.
int32_t get_matrix_index(int row, int column, int columns) {
  return static_cast<int32_t>((int64_t{row} - 1) * columns + column);
}

void zero_bytes(std::span<uint8_t> array, int n) {
  const size_t count = std::min(array.size(), static_cast<size_t>(std::max(n, 0)));
  std::fill_n(array.begin(), count, uint8_t{0});
}

void set_word_flags(std::span<int16_t> array, int n) {
  const size_t count = std::min(array.size(), static_cast<size_t>(std::max(n, 0)));
  for (size_t i = 0; i < count; ++i) {
    const auto word = static_cast<uint16_t>(array[i]);
    // The high byte is kept and the low byte becomes 1: 0x1234 turns into 0x1201.
    array[i] = static_cast<int16_t>((word & 0xFF00u) | 0x0001u);
  }
}

}  // namespace qex
