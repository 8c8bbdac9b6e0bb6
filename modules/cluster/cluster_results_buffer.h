#pragma once
// The cluster module's results area: the tables that its result screens hand
// to the results viewer.  Numbers lie column after column as 32-bit reals
// (cell (r, c) at (c - 1) x allocated rows + r - 1); the viewer formats them
// into the cell texts.  Column headings are one 8-character entry per column
// in each of the two heading lines, row labels one entry per row (8
// characters, or the 20 of a case name), and three title lines of 62.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "modules/cluster/work_array.h"
#include "services/results_sheet.h"

namespace qex {

// No table shown at once has more cells than this.
inline constexpr int32_t RESULT_CELL_LIMIT = 2500;
inline constexpr int32_t RESULT_VALUE_BYTES = 16000;
inline constexpr int RESULT_TEXT_WIDTH = 8;
inline constexpr int RESULT_HEADING_LENGTH = 8;
inline constexpr int RESULT_LABEL_LENGTH = 20;

struct ClusterResultsBufferRecord {
  std::array<uint8_t, RESULT_VALUE_BYTES> values{};
  std::array<uint8_t, RESULT_CELL_LIMIT * RESULT_TEXT_WIDTH> cell_texts{};
  std::array<int8_t, MAX_JOINED_OBJECTS> format_codes{};
  std::array<uint8_t, MAX_JOINED_OBJECTS * RESULT_HEADING_LENGTH> headings1{};
  std::array<uint8_t, MAX_JOINED_OBJECTS * RESULT_HEADING_LENGTH> headings2{};
  std::array<uint8_t, MAX_JOINED_OBJECTS * RESULT_LABEL_LENGTH> row_labels{};
  std::array<uint8_t, 3 * SHEET_TITLE_LENGTH> titles{};
};
extern ClusterResultsBufferRecord ClusterResultsBuffer;

// Headings, row labels and titles all blank.
void clear_result_names();
// Cell (r, c) of a table with `rows` allocated rows; outside the area nothing.
void set_result_cell(int32_t r, int32_t c, int32_t rows, float value);
void set_result_cell_bits(int32_t r, int32_t c, int32_t rows, uint32_t bits);
// Entry i (from 1) of a heading line (1 or 2), a row label of `length`
// characters, a title line (1 to 3): the text, blank-padded.
void set_result_heading(int line, int32_t i, std::string_view text);
void set_result_row_label(int32_t i, int length, std::string_view text);
void set_result_title(int line, std::string_view text);

}  // namespace qex
