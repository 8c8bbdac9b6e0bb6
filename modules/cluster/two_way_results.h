#pragma once
// The results browser of two-way joining: the printed results header, the
// results screen with its menu, the statistics of the cases and of the
// variables, the reordered data matrix in pages of 50 rows, and the two-way
// joining graph, a shaded picture of the reordered matrix (shown, scrolled
// and printed).  In batch printing all four are printed without a key.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "modules/cluster/work_array.h"

namespace qex {

inline constexpr int32_t MATRIX_PAGE_ROWS = 50;
inline constexpr int32_t GRAPH_VISIBLE_ROWS = 14;
inline constexpr int TWO_WAY_ROW_TEXT_LENGTH = 60;
inline constexpr int TWO_WAY_ROW_LABEL_LENGTH = 10;
inline constexpr int TWO_WAY_LEVELS = 6;
// The graph's column names stand on screen rows 2 to 9.
inline constexpr int TWO_WAY_NAME_ROWS = 8;
inline constexpr int TWO_WAY_PRINT_FRAME_LENGTH = 79;

// Each value level as it is shown and as the plain print set prints it.
struct TwoWayShade {
  uint8_t screen;
  uint8_t print;
};
inline constexpr std::array<TwoWayShade, TWO_WAY_LEVELS> TWO_WAY_SHADES = {{
    {' ', ' '},
    {0xFA, '.'},
    {0xB0, 'o'},
    {0xB1, '0'},
    {0xB2, 'O'},
    {0xDB, 'D'},
}};

inline constexpr std::array<std::string_view, 4> TWO_WAY_MENU_ITEMS = {
    "c - descriptive statistics for Cases (rows)",
    "v - descriptive statistics for Variables (columns)",
    "d - reordered Data matrix",
    "g - two-way joining Graph",
};
inline constexpr std::string_view TWO_WAY_MENU_STATUS = " Select output (c, v, d) or <esc> ";
inline constexpr std::string_view TWO_WAY_RESULTS_TITLE = "Two-Way Joining Results";

// The lower limit of level 1 (the minimum) and the upper limits of the six
// levels: each the one before plus (maximum - minimum + 1) / 6, kept as a
// 32-bit real.
using TwoWayLimits = std::array<float, TWO_WAY_LEVELS + 1>;
TwoWayLimits two_way_level_limits(float minimum, float maximum);
// The first level whose upper limit the value does not pass.  A value above
// the last limit (its 32-bit sums can fall short of the maximum when the
// values are large) is in the top level.
int two_way_shade_level(float x, const TwoWayLimits& limits);

// The state of one call of the results.
struct TwoWayResultsRecord {
  int32_t cases = 0;      // n
  int32_t variables = 0;  // p
  int16_t blocks = 0;
  uint8_t case_names = 0;
  uint8_t batch = 0;
  int16_t batch_pass = 0;
  int16_t menu_item = 1;
  // Item d: the first row of the page and its rows.
  int32_t page_first = 1;
  int32_t page_rows = 0;
  // Item g: built on its first use in the call.
  uint8_t graph_built = 0;
  int32_t graph_top = 1;
  TwoWayLimits limits{};
  std::array<std::array<uint8_t, TWO_WAY_ROW_TEXT_LENGTH>, TWO_WAY_CASE_SLOTS> row_texts{};
  std::array<std::array<uint8_t, TWO_WAY_MATRIX_ROWS>, TWO_WAY_NAME_ROWS> name_chars{};
  // Top, empty, separator and bottom line of the printed frame, in the print
  // character set, closed at the graph's printed width.
  std::array<std::array<uint8_t, TWO_WAY_PRINT_FRAME_LENGTH>, 4> frame_lines{};
};
extern TwoWayResultsRecord TwoWayResults;

inline constexpr int TWO_WAY_FRAME_TOP = 0;
inline constexpr int TWO_WAY_FRAME_EMPTY = 1;
inline constexpr int TWO_WAY_FRAME_SEPARATOR = 2;
inline constexpr int TWO_WAY_FRAME_BOTTOM = 3;

// Called once after the joining with the number of blocks found.
void show_two_way_results(int16_t& blocks);

// page (i, j) = source (first + i - 1, j) for i = 1..rows, j = 1..columns:
// the source with 100 rows reserved per column, the page (32-bit reals,
// column after column) with 50.
void copy_matrix_page(int32_t first, const WorkVector<float>& source, int32_t rows, std::span<uint8_t> page,
                      int32_t columns);

// The label of the case at its position among the cases read: its name when
// the file has case names, else "C:" and the position.
std::string two_way_case_label(int32_t position);

// Item g: the graph until Esc (in a batch pass printed once and left).
void show_two_way_graph();
// The graph on the output channel.
void print_two_way_graph();

}  // namespace qex
