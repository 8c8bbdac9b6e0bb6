// Short plot series made up to the 10 points the graph programs expect.
#include <algorithm>

#include "platform/bytes.h"
#include "services/analysis_helpers.h"

namespace qex {

namespace {

constexpr size_t COUNT_OFFSET = 4;
constexpr size_t CAPACITY_OFFSET = 6;

}  // namespace

std::span<uint8_t> pad_plot_series(std::span<uint8_t> series, std::span<uint8_t, PLOT_BLOCK_BYTES> buffer) {
  const int count = series.size() >= PLOT_BLOCK_HEAD_BYTES ? get_i16(series.data(), COUNT_OFFSET) : 0;
  if (count >= PLOT_MIN_POINTS) return series;

  std::fill(buffer.begin(), buffer.end(), uint8_t{0});
  std::copy_n(series.begin(), std::min(series.size(), PLOT_BLOCK_HEAD_BYTES), buffer.begin());
  // Only the points the series holds are copied; the rest are missing
  // (every bit of x and y set).
  const size_t held =
      series.size() > PLOT_BLOCK_HEAD_BYTES ? (series.size() - PLOT_BLOCK_HEAD_BYTES) / PLOT_POINT_BYTES : 0;
  const size_t points = std::min(static_cast<size_t>(std::max(count, 0)), held);
  const auto from = series.begin() + static_cast<std::ptrdiff_t>(PLOT_BLOCK_HEAD_BYTES);
  const auto to = buffer.begin() + static_cast<std::ptrdiff_t>(PLOT_BLOCK_HEAD_BYTES);
  std::copy_n(from, points * PLOT_POINT_BYTES, to);
  std::fill(to + static_cast<std::ptrdiff_t>(points * PLOT_POINT_BYTES), buffer.end(), uint8_t{0xFF});
  set_u16(buffer.data(), COUNT_OFFSET, PLOT_MIN_POINTS);
  set_u16(buffer.data(), CAPACITY_OFFSET, PLOT_MIN_POINTS);
  return buffer;
}

}  // namespace qex
