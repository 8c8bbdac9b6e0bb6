/*
 * Turns a cell or row of a results sheet into a scatterplot or histogram of the raw data behind
 * it. The row and column are first mapped to items through SheetRowMap, then collect_graph_values
 * reads the cases and the shared graph builders draw them. Titles and names travel in a graph
 * request that is shared with other code, so both graph functions save what they overwrite and put
 * it back after building, also when collecting or building fails. The run_sheet functions only
 * adapt the sheet's call to these two.
 */
#include "modules/reliability/sheet_graphs.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/key_reader.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "modules/reliability/reliability_spec.h"
#include "services/analysis_helpers.h"
#include "services/case_weight.h"
#include "services/file_units.h"
#include "services/graph_builders.h"
#include "services/graph_records.h"
#include "services/weighted_cases.h"

namespace qex {

// Has to describe the sheet on the screen when a graph is asked for; a stale offset or list would
// graph a different item without any error.
SheetRowMapRecord SheetRowMap;
GraphGateCellsRecord GraphGateCells;

namespace {

constexpr std::string_view TEXT_SCATTER = " Preparing scatterplot ... ";
constexpr std::string_view TEXT_HISTOGRAM = " Preparing histogram ... ";
constexpr std::string_view TEXT_SHEET = " Preparing scrollsheet ... ";
constexpr std::string_view TEXT_TOO_FEW = " Less than two valid cases in data file ";
constexpr std::string_view TEXT_NOT_LOADED = " QEX Quillscope not loaded       ";
constexpr int GRAPH_PANEL_ROW = 16;
constexpr int COLLECT_PANEL_ROW = 15;
// Entry 11 of each name table keeps entry 1 while a histogram shows.
constexpr int KEPT_NAME_ENTRY = 11;

void wait_note(std::string_view text) {
  show_wait_with_name(1, 1, static_cast<int>(text.size()), text);
}

void refuse(std::string_view text) {
  beep_times(1);
  show_error_and_wait(text, static_cast<int>(text.size()));
}

// A negative index would wrap to a huge size_t, so items and rows that come from a sheet are
// clamped or range-checked before they get here.
size_t u(int i) {
  return static_cast<size_t>(i);
}

// Item i's missing-data code as the file holds it.
uint64_t item_code(int item) {
  // An item outside 1 to MAX_ITEMS gets code 0 instead of a read beyond the array.
  return item >= 1 && item <= MAX_ITEMS ? ReliabilityArrays.missing[u(item)] : 0;
}

// The sign of the stored number is dropped: an entry of -12 gives variable 12.
int16_t item_variable(int item) {
  return static_cast<int16_t>(std::abs(ReliabilityArrays.items[u(std::clamp(item, 0, int{MAX_ITEMS}))]));
}

// Longer text is cut to the field and shorter text is padded with blanks; no terminating NUL is
// written.
void set_text(std::span<uint8_t> field, std::string_view text) {
  std::fill(field.begin(), field.end(), static_cast<uint8_t>(' '));
  std::copy_n(text.begin(), std::min(text.size(), field.size()), field.begin());
}

// A name table entry that the graphs leave out: NUL and 7 blanks.
void set_unnamed(std::span<uint8_t, 8> entry) {
  std::fill(entry.begin(), entry.end(), static_cast<uint8_t>(' '));
  entry[0] = 0;
}

// Trailing blanks and NULs are removed so that " vs. " follows the name directly in the title.
std::string trimmed_name(int item) {
  std::string name(item_name(item).view());
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  return name;
}

}  // namespace

int16_t collect_graph_values(int16_t variable_1, int16_t item_1, std::span<float> values, int16_t variable_2,
                             int16_t item_2, int32_t& count, uint64_t missing_1, uint64_t missing_2) {
  // count is both limit and result, so the limit is kept here before count is set to 0.
  const int32_t most = count;
  const bool pairs = variable_2 != 0;
  const bool substitute = ReliabilitySpec.missing_data == MISSING_MEANS;
  count = 0;
  Session.panel_cursor_row = COLLECT_PANEL_ROW;
  bool full = false;
  CaseVector vector;
  // False means that the case must be dropped. With mean substitution a missing value never drops
  // it: x becomes the mean, which is looked up by item position and not by variable number.
  auto value_of = [&](int16_t variable, int16_t item, uint64_t code, double& x) {
    if (!is_missing_case_value(vector, variable, code, MISSING_MAGNITUDE_SINGLE, x)) return true;
    if (!substitute) return false;
    x = ReliabilityArrays.means[u(std::clamp<int>(item, 0, MAX_ITEMS))];
    return true;
  };
  const int read = read_weighted_cases(vector, [&](const CaseUse&) {
    if (full) return CASE_DROPPED;
    double x = 0.0, y = 0.0;
    if (!value_of(variable_1, item_1, missing_1, x)) return CASE_DROPPED;
    if (pairs && !value_of(variable_2, item_2, missing_2, y)) return CASE_DROPPED;
    // full is set only when one more usable value turns up, so exactly 3500 pairs with a limit of
    // 3500 give no notice, and the next one does.
    if (count >= most) {
      full = true;
      return CASE_DROPPED;
    }
    // count is raised first, so pair 3 goes to positions 4 and 5 and single value 3 to position 2.
    // For pairs the caller's buffer needs twice the limit.
    ++count;
    if (pairs) {
      values[u(2 * count - 2)] = static_cast<float>(x);
      values[u(2 * count - 1)] = static_cast<float>(y);
    } else {
      values[u(count - 1)] = static_cast<float>(x);
    }
    return CASE_NEXT_USE;
  });
  // count may hold a part of the data here, so callers must not use the values after a 1.
  if (read != CASES_DONE) return 1;
  if (full) {
    const int last = get_row_from_bottom(0);
    clear_to_bottom(last);
    char text[96];
    std::snprintf(text, sizeof text, " Only the first %5d cases will be included.  Press any key... ", most);
    std::string line(text);
    // Padded to the full 80 columns that the write below takes from it.
    line.resize(80, ' ');
    set_attr_highlight();
    write_text_at(last, 1, 80, line);
    set_attr_normal();
    beep_times(1);
    wait_for_key();
  }
  return 0;
}

void graph_scatterplot(int16_t row, int16_t column, int16_t) {
  Session.panel_cursor_row = GRAPH_PANEL_ROW;
  wait_note(TEXT_SCATTER);
  const GraphRequest request = graph_request();
  // Nothing has been changed yet, so there is nothing to put back.
  if (!request.valid()) return;
  std::array<uint8_t, 186> titles{};
  std::copy(request.titles().begin(), request.titles().end(), titles.begin());
  std::array<std::array<uint8_t, 8>, 4> names{};
  // The names are saved only once enough pairs are collected. Without this flag the early failures
  // would write the zero-filled array over the real names.
  bool names_saved = false;
  // Only the row is shifted: with a row_offset of 20, row 3 and column 5 give items 23 and 5.
  const int item_1 = row + SheetRowMap.row_offset, item_2 = column;
  std::vector<float> pairs(u(2 * MAX_SCATTER_POINTS));
  int32_t n = MAX_SCATTER_POINTS;
  if (collect_graph_values(item_variable(item_1), static_cast<int16_t>(item_1), pairs, item_variable(item_2),
                           static_cast<int16_t>(item_2), n, item_code(item_1), item_code(item_2)) == 0) {
    if (n < 3) {
      refuse(TEXT_TOO_FEW);
    } else {
      set_text(request.title(1), trimmed_name(item_1) + " vs. " + trimmed_name(item_2));
      // Entries 0 and 1 of names keep the first names, 2 and 3 the second names. The restoring
      // loop at the end relies on the same layout.
      for (int k = 0; k < 2; ++k) {
        std::copy_n(request.first_name(k + 1).begin(), 8, names[u(k)].begin());
        std::copy_n(request.second_name(k + 1).begin(), 8, names[u(k + 2)].begin());
        set_unnamed(request.first_name(k + 1));
        set_unnamed(request.second_name(k + 1));
      }
      names_saved = true;
      wait_note(TEXT_SCATTER);
      const uint32_t area = graph_point_area();
      const SeriesPointBlock points = point_block_at(area, n);
      points.reset(static_cast<int16_t>(n));
      for (int32_t i = 1; i <= n; ++i) points.set_point(i, pairs[u(2 * i - 2)], pairs[u(2 * i - 1)]);
      // The band blocks start after room for MAX_SCATTER_POINTS, not after the n points in use, so
      // their place does not depend on n.
      const uint32_t band = area + SeriesPointBlock::bytes_for(MAX_SCATTER_POINTS);
      const SeriesPointBlock upper = point_block_at(band, BAND_BLOCK_POINTS);
      const SeriesPointBlock lower =
          point_block_at(band + SeriesPointBlock::bytes_for(BAND_BLOCK_POINTS), BAND_BLOCK_POINTS);
      // The pairs were collected with the row's item first, so that item is x and the column's
      // item is y.
      const std::string y_name(item_name(item_2).view()), x_name(item_name(item_1).view());
      if (build_scatterplot(points, n, true, true, false, y_name, x_name, request.titles(), upper, lower) == 1)
        refuse(TEXT_NOT_LOADED);
      else
        wait_note(TEXT_SHEET);
    }
  }
  // Reached after a failed reading, too few pairs or a failed build as well, since none of these
  // returns early.
  std::copy(titles.begin(), titles.end(), request.titles().begin());
  if (names_saved)
    for (int k = 0; k < 2; ++k) {
      std::copy_n(names[u(k)].begin(), 8, request.first_name(k + 1).begin());
      std::copy_n(names[u(k + 2)].begin(), 8, request.second_name(k + 1).begin());
    }
}

void graph_histogram(int16_t row, int16_t, int16_t) {
  Session.panel_cursor_row = GRAPH_PANEL_ROW;
  wait_note(TEXT_HISTOGRAM);
  const GraphRequest request = graph_request();
  if (!request.valid()) return;
  std::array<uint8_t, 186> titles{};
  std::copy(request.titles().begin(), request.titles().end(), titles.begin());
  int item = row;
  // The half list must hold item positions at this point, because the result is used as an item:
  // row 2 with half1[2] equal to 5 graphs item 5.
  if (SheetRowMap.row_list == 1) item = ReliabilityArrays.half1[u(std::clamp<int>(row, 0, MAX_ITEMS))];
  if (SheetRowMap.row_list == 2) item = ReliabilityArrays.half2[u(std::clamp<int>(row, 0, MAX_ITEMS))];
  set_text(request.title(1), "Frequency Distribution: " + std::string(item_name(item).view()));
  // Unlike the titles, the names are kept inside the request itself. They must be copied before
  // entry 1 is overwritten below.
  std::copy_n(request.first_name(1).begin(), 8, request.first_name(KEPT_NAME_ENTRY).begin());
  std::copy_n(request.second_name(1).begin(), 8, request.second_name(KEPT_NAME_ENTRY).begin());
  set_text(request.first_name(1), item_name(item).view());
  set_unnamed(request.second_name(1));
  std::vector<float> values(u(MAX_HISTOGRAM_VALUES));
  int32_t n = MAX_HISTOGRAM_VALUES;
  const int16_t variable = item_variable(item);
  // The 0 for the second variable selects single values, so the second item and its missing code
  // are not used.
  if (collect_graph_values(variable, static_cast<int16_t>(item), values, 0, 0, n, item_code(item), 0) == 0) {
    if (n < 3) {
      refuse(TEXT_TOO_FEW);
    } else {
      int16_t status = 0;
      if (build_histogram(values, n, variable, request.titles(), graph_point_area(), status) == 1)
        refuse(TEXT_NOT_LOADED);
      else
        wait_note(TEXT_SHEET);
    }
  }
  std::copy(titles.begin(), titles.end(), request.titles().begin());
  // Runs on every path after the copy to KEPT_NAME_ENTRY, so entry 1 has its old names again
  // whether or not a graph was built.
  std::copy_n(request.first_name(KEPT_NAME_ENTRY).begin(), 8, request.first_name(1).begin());
  std::copy_n(request.second_name(KEPT_NAME_ENTRY).begin(), 8, request.second_name(1).begin());
}

// The sheet's own values are ignored, because the graph is made from the data file and needs only
// the cell's position.
void run_sheet_scatterplot(std::span<uint8_t>, int16_t, int16_t, int16_t row, int16_t column, int16_t,
                           int16_t last) {
  graph_scatterplot(row, column, last);
}

void run_sheet_histogram(std::span<uint8_t>, int16_t, int16_t, int16_t row, int16_t column, int16_t,
                         int16_t last) {
  graph_histogram(row, column, last);
}

}  // namespace qex
