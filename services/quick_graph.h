#pragma once
// The quick graph of one column or row of a results table: the dialog that
// asks for the direction and the graph type, the collection of the cells into
// a point series, its axes and its description, and the empty graph.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "services/graph_records.h"

namespace qex {

inline constexpr int16_t QUICK_GRAPH_COLUMNS = 1;
inline constexpr int16_t QUICK_GRAPH_ROWS = -1;
// The dialog's cycle of types: "   BAR", "  LINE", "POINTS", "  STEP".
inline constexpr int QUICK_GRAPH_TYPE_COUNT = 4;
inline constexpr std::array<uint8_t, QUICK_GRAPH_TYPE_COUNT> QUICK_GRAPH_TYPE_CODES = {9, 1, 0, 2};
inline constexpr std::array<std::string_view, QUICK_GRAPH_TYPE_COUNT> QUICK_GRAPH_TYPE_NAMES = {
    "   BAR", "  LINE", "POINTS", "  STEP"};
inline constexpr int QUICK_GRAPH_MAX_LABELS = 36;
// Bits of collect_table_series' cell flags.
inline constexpr int TABLE_DOUBLE_CELLS = 1;
inline constexpr int TABLE_NUMBERED_ROWS = 2;     // rows are numbered points (x = the number)
inline constexpr int TABLE_NUMBERED_COLUMNS = 4;  // columns are numbered cases
// The free memory (in paragraphs) the empty graph needs.
inline constexpr uint16_t EMPTY_GRAPH_PARAGRAPHS = 8125;

// The dialog at (row, column): 1 when the user left with Esc, 0 when the
// choice was accepted; direction (in: the table's own, out: 1 columns, -1
// rows) and the type code of the graph.
int run_quick_graph_dialog(int16_t& direction, int16_t& type, int row, int column);

// Draws the series (the column number, or minus the row number) of the table
// with its names and titles.  Nonzero when the table was changed and must be
// laid out again (never: a graph leaves the table as it was).
int collect_table_series(std::span<const uint8_t> cells, int leading_dim, int rows, int columns,
                         std::span<const uint8_t> row_names, int row_name_length,
                         std::span<const uint8_t> column_names, int column_name_length, int series, int type,
                         int cell_flags, std::span<const uint8_t> titles);

// The cell as a single-precision point value (missing stays missing); a
// present value widens min and max.
float read_table_cell_value(std::span<const uint8_t> cell, float& min, float& max, bool double_cell);

// The scales of a quick graph: the vertical from min to max plus a tenth,
// the step from compute_axis_scale; the horizontal fixed as given.
struct QuickAxes {
  AxisScale vertical, horizontal;
};
QuickAxes set_quick_graph_axes(float xmin, float xmax, float xstep, float ymin, float ymax);

// The optional expected normal curve of a quick graph (mean missing: none).
struct QuickCurve {
  float mean = 0, variance = 0, factor1 = 0, factor2 = 0;
  bool present = false;
  uint32_t block = 0;  // a 50-point block of the caller's
};

// The description of a quick graph of the n points (the block has room for
// at least 10) and its hand-off; show_graph's result.
int build_quick_graph(SeriesPointBlock points, int n, std::span<const char> names,
                      std::span<const uint32_t> keys, int name_count, const QuickAxes& axes,
                      const QuickCurve& curve, uint8_t type, std::span<const uint8_t> titles,
                      std::string_view series_name);
// A graph without points; 1 (message 8) when DOS memory is short.
int show_empty_graph();

}  // namespace qex
