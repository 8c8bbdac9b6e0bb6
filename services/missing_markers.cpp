// Work markers of result matrices turned into the missing-data pattern
// before the matrices are shown or saved.
#include <bit>

#include "services/analysis_helpers.h"
#include "services/number_format.h"
#include "services/work_markers.h"

namespace qex {

void replace_missing_markers(std::span<float> matrix, int leading, int rows, int columns) {
  if (leading < 1 || rows < 1 || columns < 1) return;
  const float missing = std::bit_cast<float>(MISSING_SINGLE_BITS);
  for (int j = 0; j < columns; ++j) {
    for (int i = 0; i < rows; ++i) {
      const size_t k = static_cast<size_t>(j) * static_cast<size_t>(leading) + static_cast<size_t>(i);
      if (k >= matrix.size()) return;
      // Compared as the 32-bit values they were stored as.
      if (matrix[k] == CORRELATION_MISSING || matrix[k] == VALUE_NOT_SHOWN) matrix[k] = missing;
    }
  }
}

}  // namespace qex
