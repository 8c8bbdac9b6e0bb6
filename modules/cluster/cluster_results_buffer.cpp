/*
 * Fills one shared record, ClusterResultsBuffer, with the numbers and texts of a table and passes
 * it to the results viewer. A table starts with clear_result_names, then gets its cells, headings,
 * labels and titles in any order, and show_result_table comes last. The setters drop an entry that
 * falls outside its array. There is only one record, so a new table overwrites the previous one.
 */
#include "modules/cluster/cluster_results_buffer.h"

#include <algorithm>
#include <bit>

#include "frame/session.h"
#include "platform/bytes.h"

namespace qex {

ClusterResultsBufferRecord ClusterResultsBuffer;

namespace {

// The text in n bytes from offset, blank-padded; nothing when it does not fit.
void put_entry(std::span<uint8_t> area, int64_t offset, int n, std::string_view text) {
  // An entry that would run past the end is dropped whole, not cut. Index 0 is caught here too:
  // heading 0 gives offset -8.
  if (offset < 0 || n <= 0 || offset + n > static_cast<int64_t>(area.size())) return;
  uint8_t* p = area.data() + offset;
  std::fill_n(p, n, static_cast<uint8_t>(' '));
  std::copy_n(text.begin(), std::min<size_t>(text.size(), static_cast<size_t>(n)), p);
}

}  // namespace

// The values and cell texts are left as they were, so a table must set each cell it shows.
void clear_result_names() {
  ClusterResultsBufferRecord& b = ClusterResultsBuffer;
  b.headings1.fill(' ');
  b.headings2.fill(' ');
  b.row_labels.fill(' ');
  b.titles.fill(' ');
  b.format_codes.fill(0);
}

void set_result_cell_bits(int32_t r, int32_t c, int32_t rows, uint32_t bits) {
  if (r < 1 || c < 1 || r > rows) return;
  // With 10 rows, cell (2, 3) has index 2 x 10 + 1 = 21, at byte 84. The product is taken in 64
  // bits so that a large column cannot wrap into range.
  const int64_t index = (int64_t{c} - 1) * rows + (r - 1);
  if (index >= RESULT_VALUE_BYTES / 4) return;
  set_u32(ClusterResultsBuffer.values.data(), static_cast<size_t>(index) * 4, bits);
}

void set_result_cell(int32_t r, int32_t c, int32_t rows, float value) {
  set_result_cell_bits(r, c, rows, std::bit_cast<uint32_t>(value));
}

void set_result_heading(int line, int32_t i, std::string_view text) {
  std::span<uint8_t> area = line == 1 ? std::span<uint8_t>(ClusterResultsBuffer.headings1)
                                      : std::span<uint8_t>(ClusterResultsBuffer.headings2);
  put_entry(area, (int64_t{i} - 1) * RESULT_HEADING_LENGTH, RESULT_HEADING_LENGTH, text);
}

void set_result_row_label(int32_t i, int length, std::string_view text) {
  // The length is also the stride, so the labels of one table must share it: label 3 starts at
  // byte 40 with length 20, at 16 with length 8.
  put_entry(ClusterResultsBuffer.row_labels, (int64_t{i} - 1) * length, length, text);
}

void set_result_title(int line, std::string_view text) {
  if (line < 1 || line > 3) return;
  put_entry(ClusterResultsBuffer.titles, int64_t{line - 1} * SHEET_TITLE_LENGTH, SHEET_TITLE_LENGTH, text);
}

int16_t show_result_table(int32_t leading, int32_t second, int32_t rows, int32_t columns,
                          int16_t columns_wanted, int16_t label_width, int16_t title_width,
                          int16_t label_length, uint16_t options, int16_t& key_out) {
  ClusterResultsBufferRecord& b = ClusterResultsBuffer;
  int16_t row = 1, column = 1;
  return show_results_sheet(b.values, b.cell_texts, b.format_codes, b.headings1, b.headings2, b.row_labels,
                            b.titles, static_cast<int16_t>(leading), static_cast<int16_t>(second),
                            static_cast<int16_t>(rows), static_cast<int16_t>(columns), 16, columns_wanted,
                            label_width, 10, title_width, 1, Session.output_mode, label_length,
                            RESULT_TEXT_WIDTH, RESULT_HEADING_LENGTH, options, 0, nullptr, nullptr, nullptr,
                            key_out, row, column);
}

}  // namespace qex
