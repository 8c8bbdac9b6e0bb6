/*
 * Builds the distance matrix and the descriptive statistics as tables in the shared results buffer
 * and hands them to the table viewer. Both outputs set titles, headings and row labels first, then
 * fill the cells, then call show_table. A matrix that is too large for one table is cut into
 * segments of rows that reuse the same buffer. The labels come from object_label, and the
 * JoiningResults record supplies the object count, the batch flag and the choice of case names.
 * The distance table relies on the matrix being filled in both halves beforehand.
 */
#include "modules/cluster/joining_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/key_reader.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "modules/cluster/cluster_results_buffer.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/element_accessors.h"
#include "modules/cluster/joining_results.h"
#include "modules/cluster/work_array.h"
#include "platform/bytes.h"
#include "services/analysis_helpers.h"
#include "services/data_file.h"
#include "services/line_buffer.h"
#include "services/matrix_file.h"
#include "services/number_format.h"
#include "services/output_channel.h"
#include "services/results_sheet.h"

namespace qex {

namespace {

constexpr int NOTE_ROW = 12;
constexpr int16_t DISTANCE_TITLE_WIDTH = 38;
constexpr int16_t STATISTICS_TITLE_WIDTH = 29;

bool cases_joined() {
  return ClusterChoice.objects == OBJECTS_CASES;
}

bool with_case_names() {
  return JoiningResults.case_names != 0;
}

// The same length must be used when a row label is stored and when the table is shown, so both
// take it from here.
int row_label_length() {
  return with_case_names() ? RESULT_LABEL_LENGTH : RESULT_HEADING_LENGTH;
}

void show_note(std::string_view text) {
  blank_columns_at(NOTE_ROW, 6, 73);
  set_attr_highlight();
  write_text_at(NOTE_ROW, 6, static_cast<int>(text.size()), text);
  show_busy_dots();
  set_attr_normal();
}

void set_objects_heading_text() {
  Session.matrix_type_texts[2].assign(cases_joined() ? "Case No." : "Variable");
}

// Object i is a position among the joined objects, not a case number, so the number is looked up
// first.
std::string case_name_of(int32_t i) {
  FixedText<MAX_CASE_NAME_LENGTH> name;
  read_case_name(WA_OBJECT_CASES.get(i), name);
  return name.str();
}

// The two heading lines of object i's column: a case name in two halves, or
// the object's label in the second line.
void set_object_headings(int32_t i) {
  // The first line is blanked for every object, so a plain label in the second line has no old
  // text above it.
  set_result_heading(1, i, "");
  if (with_case_names()) {
    const std::string name = case_name_of(i);
    set_result_heading(1, i, std::string_view(name).substr(0, 8));
    set_result_heading(2, i, std::string_view(name).substr(8, 8));
  } else {
    set_result_heading(2, i, object_label(i));
  }
}

// A table of the results area in the viewer; its result.
int16_t show_table(int32_t allocated_rows, int32_t allocated_columns, int32_t rows, int32_t columns,
                   int16_t title_width) {
  JoiningResultsRecord& r = JoiningResults;
  const bool names = with_case_names();
  // Case names get two columns more than their length, so names of 20 characters give a width of
  // 22; other labels have a fixed width of 10.
  const int16_t label_width =
      names ? static_cast<int16_t>(DataFileLayout.case_name_length + 2) : static_cast<int16_t>(10);
  const uint16_t options = r.batch_running != 0 ? SHEET_AUTO_PRINT : 0;
  return show_result_table(allocated_rows, allocated_columns, rows, columns, names ? 4 : 6, label_width,
                           title_width, static_cast<int16_t>(row_label_length()), options, r.key_out);
}

int show_whole_distance_table(int32_t n) {
  for (int32_t i = 1; i <= n; ++i) {
    set_object_headings(i);
    set_result_row_label(i, row_label_length(), object_label(i));
  }
  // The allocated row count given here must match the one given to show_table, as it sets the
  // distance between columns in the buffer, however few rows are used.
  copy_distance_block(1, n, ClusterResultsBuffer.values, n, DISTANCE_TABLE_OBJECTS, n);
  const int16_t result =
      show_table(DISTANCE_TABLE_OBJECTS, DISTANCE_TABLE_OBJECTS, n, n, DISTANCE_TITLE_WIDTH);
  return result == 1 ? RESULTS_SCREEN : RESULTS_MENU;
}

// Above 50 objects the matrix is shown a few rows at a time, each segment
// with all the columns; after the last one the first comes again.
int show_distance_segments(int32_t n) {
  // If 60 objects were shown 25 rows at a time, the segments would start at rows 1, 26 and 51 and
  // hold 25, 25 and 10 rows. The column headings are the same for all of them and are set once.
  const JoiningResultsRecord& r = JoiningResults;
  for (int32_t i = 1; i <= n; ++i) set_object_headings(i);
  const int32_t k = distance_segment_rows(n);
  for (;;) {
    int32_t segment = 1;
    int32_t first = 1;
    int32_t rows = k;
    for (;;) {
      // The column spacing stays at k even for a shorter last segment; only the number of rows
      // shown changes.
      copy_distance_block(first, rows, ClusterResultsBuffer.values, n, k, n);
      set_result_title(2, "Segment " + std::to_string(segment));
      // Clears the labels of the previous segment, which would otherwise remain below a shorter
      // last one.
      ClusterResultsBuffer.row_labels.fill(' ');
      for (int32_t q = 1; q <= rows; ++q)
        set_result_row_label(q, row_label_length(), object_label(first + q - 1));
      show_table(k, n, rows, n, DISTANCE_TITLE_WIDTH);

      if (ask_for_next_block(r.batch_running != 0) != 0) return RESULTS_SCREEN;
      first += k;
      if (first > n) break;
      rows = std::min(k, n - first + 1);
      ++segment;
    }
    // A batch run shows each segment once and leaves; otherwise the outer loop starts again at
    // segment 1 until the user stops it.
    if (r.batch_running != 0) return RESULTS_SCREEN;
  }
}

}  // namespace

int32_t distance_segment_rows(int32_t n) {
  // The division rounds down, so rows times n stays within the cell limit, and the test for n < 1
  // avoids dividing by zero. The caller advances by this number, so n must not exceed
  // RESULT_CELL_LIMIT, or it would be 0 and the segments would never end.
  return n < 1 ? SEGMENT_ROWS_MAX : std::min<int32_t>(SEGMENT_ROWS_MAX, RESULT_CELL_LIMIT / n);
}

void copy_distance_block(int32_t first_row, int32_t row_count, std::span<uint8_t> table, int32_t n,
                         int32_t allocated_rows, int32_t column_count) {
  // The table is stored column by column: with 50 allocated rows, row 3 of column 2 is cell 52
  // counted from 0, at byte 208. Cells that would fall outside the allocated rows or the table are
  // skipped. Full rows are read, on both sides of the diagonal.
  for (int32_t q = 1; q <= column_count; ++q) {
    for (int32_t r = 1; r <= row_count; ++r) {
      const int64_t at = ((int64_t{q} - 1) * allocated_rows + (r - 1)) * 4;
      if (r > allocated_rows || at + 4 > static_cast<int64_t>(table.size())) continue;
      const uint32_t bits = get_element_bits(WA_DISTANCES, first_row + r - 1, q, n, distance_array());
      set_u32(table.data(), static_cast<size_t>(at), bits);
    }
  }
}

FixedText<8> case_number_label(std::string_view prefix, int32_t case_number) {
  // The number goes through the print line as every number does; the line is
  // put back as it was.
  const LineBufferRecord kept = LineBuffer;
  fill_print_columns(1, 8, ' ');
  put_print_text(1, static_cast<int>(prefix.size()), prefix);
  int16_t length = 0;
  // With the prefix "C:" the number starts in column 3, and its field of 6 just fills the 8
  // columns of the label.
  int16_t column = static_cast<int16_t>(prefix.size() + 1);
  emit_long_field(case_number, 6, length, column, FMT_LINE | FMT_LEFT);
  FixedText<8> label(LineBuffer.text(1, 8));
  LineBuffer = kept;
  return label;
}

// Variables go by their names; cases go by their names when these are in use, else by a numbered
// label such as "C:12".
std::string object_label(int32_t i) {
  if (!cases_joined()) return WA_OBJECT_NAMES.get(i).str();
  if (JoiningResults.case_names != 0) return case_name_of(i);
  return case_number_label("C:", WA_OBJECT_CASES.get(i)).str();
}

// Returns 0 to go on and 1 to stop. A batch run goes on without asking, after the row is blanked.
int ask_for_next_block(bool batch) {
  const int last_row = get_row_from_bottom(0);
  blank_columns_at(last_row, 1, 80);
  if (batch) return 0;
  set_attr_highlight();
  write_text_at(last_row, 1, 6, "MORE? ");
  set_attr_normal();
  if (read_yes_no() != 0) return 1;
  set_attr_highlight();
  write_text_at(last_row, 1, 13, "  Wait ...   ");
  set_attr_normal();
  return 0;
}

int show_distance_matrix() {
  const int32_t n = JoiningResults.objects;
  show_note(" Preparing matrix ");
  clear_result_names();
  set_result_title(1, distance_measure_name(ClusterChoice.distance_measure));
  Session.matrix_type_texts[0].assign("");
  set_objects_heading_text();
  if (n <= DISTANCE_TABLE_OBJECTS) return show_whole_distance_table(n);
  return show_distance_segments(n);
}

int show_object_statistics() {
  const JoiningResultsRecord& r = JoiningResults;
  // Matrix types beyond MATRIX_CROSSPRODUCT have no statistics to show. Returning to the menu
  // alone avoids a redraw of the results screen after the message.
  if (ClusterSpec.input_kind == INPUT_MATRIX && ClusterPanelState.matrix_type > MATRIX_CROSSPRODUCT) {
    clear_rows(24, 2);
    set_attr_normal();
    write_text_at(24, 1, 57, "Descriptive Stats not available; input was dissimilarity ");
    put_text(7, "matrix ");
    beep_times(1);
    return RESULTS_MENU;
  }
  show_note(" Please wait ");
  set_objects_heading_text();
  clear_result_names();
  const int32_t n = r.objects;
  const int32_t values = r.values;
  for (int32_t i = 1; i <= n; ++i) {
    set_result_row_label(i, row_label_length(), object_label(i));
    set_result_cell(i, 1, STATISTICS_ROWS, static_cast<float>(WA_OBJECT_MEANS.get(i)));
    // The deviations were computed with divisor n; the table shows them with
    // n - 1, which needs two values at least.
    if (values >= 2) {
      // With 5 values the factor is the square root of 5 / 4, about 1.118, so a stored deviation
      // of 2.0 is shown as 2.236. A single value would divide by zero, so its cell is marked
      // missing instead.
      const double corrected = WA_OBJECT_DEVIATIONS.get(i) *
                               std::sqrt(static_cast<double>(values) / static_cast<double>(values - 1));
      set_result_cell(i, 2, STATISTICS_ROWS, static_cast<float>(corrected));
    } else {
      set_result_cell_bits(i, 2, STATISTICS_ROWS, MISSING_SINGLE_BITS);
    }
  }
  set_result_heading(2, 1, "  mean  ");
  set_result_heading(2, 2, "st. dev.");
  set_result_title(1, "Means and Standard Deviations");
  const int16_t result = show_table(STATISTICS_ROWS, STATISTICS_COLUMNS, n, 2, STATISTICS_TITLE_WIDTH);
  // For any result other than 1 a key is awaited first, because the results screen is drawn again
  // on return.
  if (result != 1) wait_for_key();
  return RESULTS_SCREEN;
}

}  // namespace qex
