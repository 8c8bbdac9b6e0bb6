/*
 * Reads symmetric matrices stored as a packed triangle, copying them into full or 25-row
 * single-precision layouts, and replaces result markers with the patterns a sheet displays. Both
 * copying routines fetch through packed_value, which handles either index order and the range
 * check. The remaining functions answer whether batch printing is on and draw small screen items;
 * the busy dots keep their state between calls.
 */
#include "modules/reliability/packed_matrix.h"

#include <algorithm>
#include <bit>

#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "modules/reliability/reliability_spec.h"
#include "services/number_format.h"
#include "services/work_markers.h"

namespace qex {

namespace {

bool dots_shown = false;

// A position outside the span reads as 0. Element (2, 3) is swapped to (3, 2), position 3 + 2 = 5,
// and so read at index 4.
float packed_value(std::span<const double> packed, int i, int j) {
  const auto p = static_cast<size_t>(packed_position(i, j));
  return p >= 1 && p <= packed.size() ? static_cast<float>(packed[p - 1]) : 0.0f;
}

}  // namespace

void expand_packed_matrix(std::span<const double> packed, int n, std::span<float> full, int leading) {
  // With a leading dimension below n the columns would overlap, so full is left untouched.
  if (n < 1 || leading < n) return;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= i; ++j) {
      const float v = packed_value(packed, i, j);
      const size_t ij =
          static_cast<size_t>(j - 1) * static_cast<size_t>(leading) + static_cast<size_t>(i - 1);
      const size_t ji =
          static_cast<size_t>(i - 1) * static_cast<size_t>(leading) + static_cast<size_t>(j - 1);
      if (ij < full.size()) full[ij] = v;
      if (ji < full.size()) full[ji] = v;
    }
  }
}

void extract_packed_block(int r0, std::span<const double> packed, int c, std::span<float> block, int m) {
  // More than 25 rows would run into the next column of the block. With fewer, the remaining rows
  // of each column keep what the caller had there.
  c = std::min(c, PACKED_BLOCK_ROWS);
  for (int k = 1; k <= c; ++k) {
    for (int j = 1; j <= m; ++j) {
      const size_t at =
          static_cast<size_t>(k - 1) + static_cast<size_t>(PACKED_BLOCK_ROWS) * static_cast<size_t>(j - 1);
      if (at < block.size()) block[at] = packed_value(packed, r0 + k - 1, j);
    }
  }
}

void convert_missing_markers(std::span<float> matrix, int leading, int rows, int columns) {
  // Cells between rows and leading are skipped, so a partly filled block can be converted without
  // touching its unused part.
  if (leading < rows || rows < 1 || columns < 1) return;
  for (int j = 0; j < columns; ++j) {
    for (int i = 0; i < rows; ++i) {
      const size_t k = static_cast<size_t>(j) * static_cast<size_t>(leading) + static_cast<size_t>(i);
      if (k >= matrix.size()) return;
      // Compared as the 32-bit patterns they were stored as.
      const uint32_t bits = std::bit_cast<uint32_t>(matrix[k]);
      if (bits == std::bit_cast<uint32_t>(VALUE_NOT_SHOWN))
        matrix[k] = std::bit_cast<float>(EMPTY_CELL_BITS);
      else if (bits == std::bit_cast<uint32_t>(CORRELATION_MISSING))
        matrix[k] = std::bit_cast<float>(MISSING_SINGLE_BITS);
    }
  }
}

int16_t is_batch_printing() {
  const bool output = output_on();
  return output && ReliabilityOptions.printing_mode == PRINTING_BATCH ? 1 : 0;
}

void toggle_busy_dots(int row, int column) {
  // Flipped before drawing, so the first call shows the dots and the second blanks them, even if
  // the two calls name different positions.
  dots_shown = !dots_shown;
  set_attr_highlight();
  write_text_at(row, column, 3, dots_shown ? "..." : "   ");
  set_attr_normal();
}

void fill_columns_at(int row, int column, int n, uint8_t character) {
  set_attr_normal();
  set_text_pos(row, column);
  for (int k = 0; k < n; ++k) put_char(character);
}

}  // namespace qex
