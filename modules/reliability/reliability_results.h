#pragma once
// The results side of qex_rel: the statistics of the sum scale completed
// once per analysis, the report printed once, and the "Reliability Results"
// screen with its menu of tables and tools; with batch printing a fixed set
// of reports without a key.
#include <cstdint>
#include <span>
#include <string_view>

#include "services/results_sheet.h"

namespace qex {

// The results of the analysis the item-analysis driver left.  Returns to the
// start panel (with the half lists holding variable numbers again).
void show_reliability_results();

// The double-precision twin of convert_missing_markers: VALUE_NOT_SHOWN
// (compared in single precision) becomes the empty-cell pattern widened,
// CORRELATION_MISSING the double missing-data value.
void convert_missing_markers_double(std::span<double> matrix, int leading, int rows, int columns);

// The sheets of the results and the split half share one work area.
struct ReliabilitySheetRequest {
  int16_t leading = 0;
  int16_t second = 0;
  int16_t rows = 0;
  int16_t columns = 0;
  int16_t title_width = 0;
  uint16_t options = 0;
  int16_t graph_request = 0;
  SheetGraphProc graph = nullptr;
  int16_t row_name_length = 8;
  int16_t number_width = 8;
};
// The work area's parts the callers fill before a sheet is shown.
std::span<uint8_t> sheet_cells();
std::span<int8_t> sheet_formats();
std::span<uint8_t> sheet_headings(int line);  // 1 or 2, 8 characters a column
std::span<uint8_t> sheet_row_names();
// The names, headings and formats blank, the titles given.
void clear_sheet_texts(std::string_view t1, std::string_view t2, std::string_view t3);
void put_sheet_text(std::span<uint8_t> area, int index, int length, std::string_view text);
// The sheet; with batch printing it prints itself and returns.  The key with
// which it was left goes to key.
int16_t show_reliability_sheet(const ReliabilitySheetRequest& request, int16_t& key);
// A table of n rows by 2 double columns (leading dimension 300): the means
// and standard deviations of the given items (positions from 1), shown with
// the divisor chosen, until Esc (F8 switches the number width).
void show_item_means_sheet(std::span<const int16_t> positions, std::string_view t1, std::string_view t2,
                           std::string_view t3, bool batch);

}  // namespace qex
