#pragma once
// The cluster module's line graph: up to 10 series over a common x axis of P
// positions with text tick labels, handed to the graph programs.  The graph
// of cluster means and the plot of linkage distances are drawn with it.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace qex {

inline constexpr int LINE_GRAPH_MAX_SERIES = 10;
inline constexpr std::array<uint8_t, LINE_GRAPH_MAX_SERIES> SERIES_COLOURS = {10, 12, 5,  15, 1,
                                                                              13, 14, 11, 7,  2};

// Series s (1..S) of the series data: an 8-byte head, then P points of two
// 32-bit reals (x, y), starting at byte 4 (s - 1)(2P + 2).
inline constexpr uint32_t line_series_offset(int s, int p) {
  return 4u * uint32_t(s - 1) * uint32_t(2 * p + 2);
}
inline constexpr uint32_t line_series_bytes(int series, int p) {
  return line_series_offset(series + 1, p);
}

// The series data (linear address in the arena of line_series_bytes(S, P)),
// the ticks (8-character labels), the fixed y axis, the axis titles, the three
// 62-character title lines, the series names (8 characters per series in two
// lines) and the graph kind (1 lines, 2 steps).  show_graph's result.
struct LineGraphTexts {
  std::string_view x_title;
  int x_length = 0;
  std::string_view y_title;
  int y_length = 0;
  std::span<const uint8_t> titles;  // 3 x 62
  std::span<const char> names1;     // 8 per series
  std::span<const char> names2;
};
int show_line_graph(uint32_t series, int16_t p, int16_t s, std::span<const char> tick_labels,
                    std::span<const float> tick_positions, int16_t tick_count, float ymin, float ymax,
                    float ystep, const LineGraphTexts& texts, uint8_t kind);
int build_line_graph(uint32_t series, int16_t p, float xmin, float xmax, float xstep, float ymin, float ymax,
                     float ystep, int16_t s, std::span<const char> tick_labels,
                     std::span<const float> tick_positions, int16_t tick_count, const LineGraphTexts& texts,
                     uint8_t kind);
// The style number of series s: 0, 1, 3, 4, 5, 6, 0, 1, 2, 3 for series 1 to 10.
uint8_t line_series_style(int s);

}  // namespace qex
