#pragma once
// The packed symmetric matrices of the reliability, canonical and lag
// programs, and the small screen helpers they share.  A packed matrix holds
// element (i, j), j <= i, at the 1-based position i(i-1)/2 + j, diagonal
// included: n(n+1)/2 elements; the spans here hold position p at index p - 1.
#include <cstdint>
#include <span>

namespace qex {

// The segments of a sheet of more than 50 items: 25 items against all.
inline constexpr int PACKED_BLOCK_ROWS = 25;

// The 1-based packed position of the symmetric element (i, j), i and j from 1.
inline int32_t packed_position(int i, int j) {
  if (i < j) {
    const int t = i;
    i = j;
    j = t;
  }
  return static_cast<int32_t>(int64_t{i} * (i - 1) / 2 + j);
}

// Every element (i, j) of the packed n x n matrix into (i, j) and (j, i) of
// the full single-precision matrix (element (i, j) at (j-1) * leading + i-1).
void expand_packed_matrix(std::span<const double> packed, int n, std::span<float> full, int leading);

// Rows r0 .. r0 + c - 1 (c at most 25) of the symmetric matrix against its
// items 1 .. m: block index (k-1) + 25 (j-1) holds element (r0 + k - 1, j).
void extract_packed_block(int r0, std::span<const double> packed, int c, std::span<float> block, int m);

// Before a sheet shows a result matrix (element (i, j) at (j-1) * leading +
// i-1): VALUE_NOT_SHOWN becomes the pattern 0xFFFFFFFD, a cell the sheet
// leaves empty, and CORRELATION_MISSING the missing-data pattern.  Unlike the
// cluster tables' replacement, the two markers stay apart.
inline constexpr uint32_t EMPTY_CELL_BITS = 0xFFFFFFFDu;
void convert_missing_markers(std::span<float> matrix, int leading, int rows, int columns);

// 1 when the output goes to a disk file or the printer and the printing mode
// of ReliabilityOptions is batch printing of all results, else 0.
int16_t is_batch_printing();

// "..." or three blanks at (row, column) in the highlight colour, by turns;
// then the normal colour.
void toggle_busy_dots(int row, int column);
// The character n times from (row, column) in the normal colour.
void fill_columns_at(int row, int column, int n, uint8_t character);

}  // namespace qex
