#pragma once
// The cluster module's results area: the tables that its result screens
// (joining, two-way joining, k-means) hand to the results viewer, one table at
// a time.  Numbers lie column after column as 32-bit reals (cell (r, c) at
// (c - 1) x allocated rows + r - 1); the viewer formats them into the cell
// texts.  Column headings are one 8-character entry per column in each of the
// two heading lines, row labels one entry per row (8 characters, or the 20 of
// a case name), and three title lines of 62.  Every screen fills what its
// table uses before showing it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "modules/cluster/kmeans_driver.h"
#include "modules/cluster/work_array.h"
#include "services/results_sheet.h"

namespace qex {

// No table shown at once has more cells than this.
inline constexpr int32_t RESULT_CELL_LIMIT = 2500;
inline constexpr int32_t RESULT_VALUE_BYTES = 16000;
inline constexpr int RESULT_TEXT_WIDTH = 8;
inline constexpr int RESULT_HEADING_LENGTH = 8;
inline constexpr int RESULT_LABEL_LENGTH = 20;

// The k-means tables: the analysis of variance covers at most this many
// dimensions (400 x 6 cells); a members table lists at most this many members
// (a column each, 2 x 1000 cells); case names label dimension rows up to this
// many rows.
inline constexpr int32_t MAX_ANOVA_ROWS = 400;
inline constexpr int32_t MAX_LISTED_MEMBERS = 1000;
inline constexpr int32_t MAX_CASE_NAME_ROWS = 400;

// Column entries: one per joined object, or one per listed member.
inline constexpr int32_t RESULT_COLUMN_ENTRIES = std::max(MAX_JOINED_OBJECTS, MAX_LISTED_MEMBERS);
// Row labels: a case name for every joined object or for up to 400 dimension
// rows; that holds the 8 characters of every k-means dimension as well.
inline constexpr int32_t RESULT_LABEL_BYTES =
    std::max(MAX_JOINED_OBJECTS, MAX_CASE_NAME_ROWS) * RESULT_LABEL_LENGTH;
static_assert(MAX_KMEANS_DIMENSIONS * RESULT_HEADING_LENGTH <= RESULT_LABEL_BYTES);
static_assert(MAX_ANOVA_ROWS * 6 <= RESULT_CELL_LIMIT && 2 * MAX_LISTED_MEMBERS <= RESULT_CELL_LIMIT);
static_assert(RESULT_CELL_LIMIT * 4 <= RESULT_VALUE_BYTES);

struct ClusterResultsBufferRecord {
  std::array<uint8_t, RESULT_VALUE_BYTES> values{};
  std::array<uint8_t, RESULT_CELL_LIMIT * RESULT_TEXT_WIDTH> cell_texts{};
  // One per column: the number layout reads them only with
  // SHEET_COLUMN_FORMATS, the viewer's expand keys always.
  std::array<int8_t, MAX_JOINED_OBJECTS> format_codes{};
  std::array<uint8_t, RESULT_COLUMN_ENTRIES * RESULT_HEADING_LENGTH> headings1{};
  std::array<uint8_t, RESULT_COLUMN_ENTRIES * RESULT_HEADING_LENGTH> headings2{};
  std::array<uint8_t, RESULT_LABEL_BYTES> row_labels{};
  std::array<uint8_t, 3 * SHEET_TITLE_LENGTH> titles{};
};
extern ClusterResultsBufferRecord ClusterResultsBuffer;

// Headings, row labels and titles all blank, format codes all 0: what one
// table left does not carry over into the next.
void clear_result_names();
// Cell (r, c) of a table with `rows` allocated rows; outside the area nothing.
void set_result_cell(int32_t r, int32_t c, int32_t rows, float value);
void set_result_cell_bits(int32_t r, int32_t c, int32_t rows, uint32_t bits);
// Entry i (from 1) of a heading line (1 or 2), a row label of `length`
// characters, a title line (1 to 3): the text, blank-padded.
void set_result_heading(int line, int32_t i, std::string_view text);
void set_result_row_label(int32_t i, int length, std::string_view text);
void set_result_title(int line, std::string_view text);

// Hands the table of the area to the results viewer: `leading` x `second`
// cells allocated, `rows` x `columns` used, 16 rows wanted, cells 10 wide with
// numbers of 8, table kind 1, the session's output mode watched.  The
// viewer's result (1: left with Esc); key_out the key it handed back.
int16_t show_result_table(int32_t leading, int32_t second, int32_t rows, int32_t columns,
                          int16_t columns_wanted, int16_t label_width, int16_t title_width,
                          int16_t label_length, uint16_t options, int16_t& key_out);

}  // namespace qex
