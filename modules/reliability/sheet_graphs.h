#pragma once
// The quick graphs of the reliability results sheets: a scatterplot of the
// two items of a correlation cell, a histogram of the item of a row, each
// from one reading of the raw data file.  The sheets call the two graph
// gates, which the main program hands on.
#include <cstdint>
#include <span>

#include "services/results_sheet.h"

namespace qex {

inline constexpr int32_t MAX_SCATTER_POINTS = 3500;
inline constexpr int32_t MAX_HISTOGRAM_VALUES = 7000;

// What the graphs need of the sheet shown: the item of its first row minus
// 1 (segmented correlation sheets), and which list its rows are items of (0
// the item list, 1 the first half list, 2 the second).
struct SheetRowMapRecord {
  int16_t row_offset = 0;
  int16_t row_list = 0;
};
extern SheetRowMapRecord SheetRowMap;

// The sheet graph procedures: a scatterplot of the cursor cell's two items,
// a histogram of the cursor row's item.  They take only the row and column.
void run_sheet_scatterplot(std::span<uint8_t> values, int16_t leading, int16_t second, int16_t row, int16_t column,
                           int16_t series, int16_t last);
void run_sheet_histogram(std::span<uint8_t> values, int16_t leading, int16_t second, int16_t row, int16_t column,
                         int16_t series, int16_t last);

// The two gates the main program passes to the analysis and its results.
struct GraphGateCellsRecord {
  SheetGraphProc scatterplot = run_sheet_scatterplot;
  SheetGraphProc histogram = run_sheet_histogram;
};
extern GraphGateCellsRecord GraphGateCells;

void graph_scatterplot(int16_t row, int16_t column, int16_t last);
void graph_histogram(int16_t row, int16_t column, int16_t last);

// Reads the data file once and collects the values of variable 1 (item 1),
// or with variable 2 not 0 the (x, y) pairs with variable 2 (item 2), as
// single-precision values: a case of weight w >= 2 ceil(w) times; a missing
// value (the codes as they lie in the file) drops the case with casewise
// deletion and is the item's mean with mean substitution.  count: in, the
// most to collect; out, those collected (the first ones, after a notice, when
// there are more).  0 done, 1 the reading was interrupted or failed.
int16_t collect_graph_values(int16_t variable_1, int16_t item_1, std::span<float> values, int16_t variable_2,
                             int16_t item_2, int32_t& count, uint64_t missing_1, uint64_t missing_2);

}  // namespace qex
