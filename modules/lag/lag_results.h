#pragma once
// The results of the distributed lag module: the summary of the fitted model
// (variables, lag length, polynomial order, multiple R, R^2, cases), printed
// once when output is on, and the menu of its tables (descriptive
// statistics, regression weights, analysis of variance and, for the Almon
// method, the alpha weights) shown in the results sheet.
#include <array>
#include <cstdint>
#include <string_view>

#include "modules/lag/lag_spec.h"
#include "modules/lag/lag_statistics.h"
#include "services/results_sheet.h"

namespace qex {

inline constexpr int LAG_TABLE_ROWS = MAX_LAG + 1;
inline constexpr int LAG_TABLE_COLUMNS = 5;
inline constexpr int LAG_HEADING_LENGTH = 8;
inline constexpr int LAG_WIDE_NUMBERS = 16;
inline constexpr int LAG_NARROW_NUMBERS = 8;

// The tables' keys.
inline constexpr char LAG_TABLE_DESCRIPTIVE = 'd';
inline constexpr char LAG_TABLE_WEIGHTS = 'r';
inline constexpr char LAG_TABLE_ANOVA = 'v';
inline constexpr char LAG_TABLE_ALPHA = 'a';

inline constexpr std::string_view TEXT_SELECT_OUTPUT = " Select output or <esc> ";

// The table handed to the sheet, rebuilt each time one is chosen.
struct LagResultsBufferRecord {
  std::array<uint8_t, LAG_TABLE_ROWS * LAG_TABLE_COLUMNS * 8> values{};
  std::array<uint8_t, LAG_TABLE_ROWS * LAG_TABLE_COLUMNS * LAG_WIDE_NUMBERS> cell_texts{};
  std::array<int8_t, LAG_TABLE_COLUMNS> format_codes{};
  std::array<uint8_t, LAG_TABLE_COLUMNS * LAG_HEADING_LENGTH> headings1{};
  std::array<uint8_t, LAG_TABLE_COLUMNS * LAG_HEADING_LENGTH> headings2{};
  std::array<uint8_t, LAG_TABLE_ROWS * LAG_HEADING_LENGTH> row_labels{};
  std::array<uint8_t, 3 * SHEET_TITLE_LENGTH> titles{};
};
extern LagResultsBufferRecord LagResultsBuffer;

// What a table is: its rows and columns, its number width and the sheet's
// option word.
struct LagTableShape {
  int rows = 0;
  int columns = 0;
  int number_width = LAG_WIDE_NUMBERS;
  uint16_t options = 0;
  std::string_view title;
};

// Computes the table of the key into the buffer, its headings, row labels
// and title set (everything else blank).  The number width is the table's
// first one.
LagTableShape build_lag_table(char key);

// The t column's heading: "t(" + the degrees of freedom in 5 columns + ")".
std::string lag_t_heading(int32_t df);

// The summary screen and its menu; 1 when the user leaves with Esc.
int16_t estimate_lag_model();

}  // namespace qex
