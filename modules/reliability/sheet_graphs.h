#pragma once
// The quick graphs of the reliability results sheets: a scatterplot of the
// two items of a correlation cell, a histogram of the item of a row.  The
// sheets call the two graph gates, which the main program hands on.
#include <cstdint>
#include <span>

#include "services/results_sheet.h"

namespace qex {

// What the graphs need of the sheet shown: the item of its first row minus
// 1 (segmented correlation sheets), and which list its rows are items of (0
// the item list, 1 the first half list, 2 the second).
struct SheetRowMapRecord {
  int16_t row_offset = 0;
  int16_t row_list = 0;
};
extern SheetRowMapRecord SheetRowMap;

// The sheet graph procedures: a scatterplot of the cursor cell's two items,
// a histogram of the cursor row's item.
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

}  // namespace qex
