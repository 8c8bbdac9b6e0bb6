/*
 * Clips requested columns to the shared line, so text too long for it is cut at column 127.
 */
#include "services/line_buffer.h"

#include <algorithm>

namespace qex {

LineBufferRecord LineBuffer;

std::span<uint8_t> LineBufferRecord::columns(int first, int n) {
  first = std::clamp(first, 0, LINE_COLUMNS);
  // From first = 120 only columns 120 to 127 remain, so n = 20 becomes 8.
  n = std::clamp(n, 0, LINE_COLUMNS + 1 - first);
  return {bytes.data() + first + LINE_COLUMN_OFFSET, static_cast<size_t>(n)};
}

std::string_view LineBufferRecord::text(int first, int n) const {
  first = std::clamp(first, 0, LINE_COLUMNS);
  n = std::clamp(n, 0, LINE_COLUMNS + 1 - first);
  return {reinterpret_cast<const char*>(bytes.data()) + first + LINE_COLUMN_OFFSET, static_cast<size_t>(n)};
}

void LineBufferRecord::put(int first, std::string_view s) {
  auto dst = columns(first, static_cast<int>(s.size()));
  std::copy_n(s.begin(), dst.size(), dst.begin());
}

void LineBufferRecord::blank() {
  // Stops before the second area, so a header line kept there survives.
  std::fill(bytes.begin() + LINE_COLUMN_OFFSET, bytes.begin() + LINE_SECOND_AREA, ' ');
}

}  // namespace qex
