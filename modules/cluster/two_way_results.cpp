/*
 * Shows the outcome of a finished two-way joining and lets the user pick tables or the graph. The
 * entry function copies the sizes and output settings into TwoWayResults, builds the menu once,
 * and then loops: draw the summary screen, get an item from the menu or from the batch series, run
 * it. The statistics and matrix items copy numbers from the work array into the shared results
 * buffer, set titles and labels, and hand over to the table viewer. The helpers read TwoWayResults
 * instead of taking parameters, so the record must be filled before they run.
 */
#include "modules/cluster/two_way_results.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "frame/key_reader.h"
#include "frame/menu_driver.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "modules/cluster/cluster_results_buffer.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/cluster_status.h"
#include "modules/cluster/joining_tables.h"
#include "modules/cluster/two_way_joining.h"
#include "platform/bytes.h"
#include "services/analysis_helpers.h"
#include "services/data_file.h"
#include "services/data_file_dialogs.h"
#include "services/number_format.h"
#include "services/output_channel.h"
#include "services/report_headings.h"
#include "services/results_sheet.h"

namespace qex {

TwoWayResultsRecord TwoWayResults;

namespace {

constexpr int STATUS_ROW = 13;
// The window's title section: the summary, rows 2 to 11.
constexpr int SUMMARY_ROWS = STATUS_ROW - 2;
constexpr int MENU_ROW = 17;
constexpr int FILE_LINE_ROW = 23;
constexpr int MENU_ITEMS = 4;
// The cell setters and the viewer must be given the same row reserve, or they would disagree about
// where a column starts. 100 rows hold the at most 99 joined cases.
constexpr int16_t STATISTICS_RESERVED_ROWS = 100;
constexpr int16_t STATISTICS_RESERVED_COLUMNS = 25;
// These are the character counts of the two table titles set below and must change with their
// texts.
constexpr int16_t STATISTICS_TITLE_LENGTH = 29;
constexpr int16_t MATRIX_TITLE_LENGTH = 21;
constexpr int SOURCE_ROWS = TWO_WAY_ROW_LENGTH;

// The values are the 1-based positions in TWO_WAY_MENU_ITEMS, because choose_item returns the
// menu's item number unchanged. Reordering the menu means reordering these.
enum Item { ITEM_CASES = 1, ITEM_VARIABLES, ITEM_MATRIX, ITEM_GRAPH };

// An exact comparison of reals: the marker value must reach ClusterChoice.threshold without any
// arithmetic.
bool threshold_from_data() {
  return ClusterChoice.threshold == TWO_WAY_THRESHOLD_FROM_DATA;
}

float overall(int k) {
  return WA_TWO_WAY_STATISTICS.get(k);
}

std::string_view missing_data_text() {
  return ClusterSpec.missing_data_mode == MISSING_CASEWISE ? "Missing data were casewise deleted"
                                                           : "Missing data were substituted by means";
}

// Two lookups, since names are stored by variable number and not by list position: if the third
// selected variable is number 17, position 3 gives name 17.
std::string variable_name(int32_t list_position) {
  return WA_VARIABLE_NAMES.get(WA_SELECTED_VARIABLES.get(list_position)).str();
}

// The same length must go to the row label setter and to the viewer, so both take it from this
// function.
int16_t label_length() {
  return TwoWayResults.case_names != 0 ? RESULT_LABEL_LENGTH : RESULT_HEADING_LENGTH;
}

int16_t label_width() {
  return TwoWayResults.case_names != 0 ? static_cast<int16_t>(DataFileLayout.case_name_length + 2)
                                       : static_cast<int16_t>(10);
}

void show_status(std::string_view text, int blank_count) {
  show_status_at(STATUS_ROW, 6, blank_count, text, false);
}

// The printed report.
void print_text(int column, std::string_view text) {
  put_print_text(column, static_cast<int>(text.size()), text);
}

// The callers choose value_column so that the number follows its label: the text starts at 10, and
// "Number of cases: " has 17 characters, which gives 27.
void print_count_line(std::string_view text, int32_t value, int width, int value_column) {
  clear_print_line();
  print_text(10, text);
  int16_t length = 0;
  int16_t at = static_cast<int16_t>(value_column);
  emit_long_field(value, width, length, at, FMT_LINE);
  print_line();
}

void print_real(float value, int column) {
  int16_t at = static_cast<int16_t>(column);
  put_print_real_auto(value, 8, at, FMT_LINE);
}

void print_results_header() {
  const TwoWayResultsRecord& r = TwoWayResults;
  show_analysis_status(6, 72, " Printing ... ", false);
  print_data_file_info();
  skip_print_lines(1);
  clear_print_line();
  print_text(26, "TWO-WAY CLUSTERING RESULTS");
  print_line();
  skip_print_lines(1);
  print_count_line("Number of variables:  ", r.variables, 3, 32);
  print_count_line("Number of cases: ", r.cases, 6, 27);
  clear_print_line();
  print_text(10, missing_data_text());
  print_line();
  clear_print_line();
  if (threshold_from_data()) {
    print_text(10, "Threshold computed from data = ");
    // The threshold is recomputed from the overall deviation because ClusterChoice.threshold holds
    // just the marker in this case; a deviation of 3 prints as 1.5.
    print_real(overall(TWO_WAY_DEVIATION) / 2.0f, 41);
    print_text(49, "    (StDv/2)");
  } else {
    print_text(10, "User defined threshold = ");
    print_real(ClusterChoice.threshold, 35);
  }
  print_line();
  print_count_line("Number of blocks: ", r.blocks, 4, 28);
  clear_print_line();
  // The label leaves a gap of 13 blanks, columns 28 to 40, into which the 8-wide mean is put at
  // 30. The label therefore has to be placed before the numbers.
  print_text(10, "Total Sample Mean:             Standard Deviation: ");
  print_real(overall(TWO_WAY_MEAN), 30);
  print_real(overall(TWO_WAY_DEVIATION), 61);
  print_line();
  skip_print_lines(2);
}

// Numbers on the screen, right-justified in the bright colour.
void show_count(int row, int column, int32_t value, int width) {
  set_text_pos(row, column);
  set_attr_bright();
  int16_t length = 0, at = 1;
  emit_long_field(value, width, length, at, FMT_SCREEN);
  set_attr_normal();
}

void show_real(int row, int column, float value) {
  set_text_pos(row, column);
  set_attr_bright();
  int16_t at = 1;
  put_print_real_auto(value, 8, at, FMT_SCREEN);
  set_attr_normal();
}

void write_label(int row, int column, std::string_view text) {
  set_attr_normal();
  write_text_at(row, column, static_cast<int>(text.size()), text);
}

// The whole screen is rebuilt on each pass of the main loop, because the items draw over it. The
// heading texts and result names left by the last table are emptied first.
void draw_results_screen() {
  const TwoWayResultsRecord& r = TwoWayResults;
  Session.matrix_type_texts[0].assign("");
  Session.matrix_type_texts[2].assign("");
  clear_result_names();
  reset_screen();
  // The rule under the summary lies on row 12, above the status row: with
  // the rule on row 9 the threshold line would be drawn over it.
  draw_sectioned_window(1, 1, 80, 22, SUMMARY_ROWS, 1, FRAME_DOUBLE);

  write_label(2, 6, TWO_WAY_RESULTS_TITLE);
  write_label(5, 10, "Number of variables:  ");
  show_count(5, 32, r.variables, 3);
  write_label(6, 10, "Number of cases: ");
  show_count(6, 27, r.cases, 6);
  write_label(7, 10, missing_data_text());
  if (threshold_from_data()) {
    write_label(9, 10, "Threshold computed from data =  ");
    show_real(9, 42, overall(TWO_WAY_DEVIATION) / 2.0f);
    write_label(9, 50, "    (StDv/2)");
  } else {
    write_label(9, 10, "User defined threshold = ");
    show_real(9, 35, ClusterChoice.threshold);
  }
  write_label(10, 10, "Number of blocks: ");
  show_count(10, 28, r.blocks, 4);
  write_label(11, 10, "Total Sample Mean:             Standard Deviation: ");
  show_real(11, 30, overall(TWO_WAY_MEAN));
  show_real(11, 61, overall(TWO_WAY_DEVIATION));
  show_file_header_line(FILE_LINE_ROW, "RAW DATA ", Session.input_file_name.view(),
                        Session.data_file_header.view());
}

// A table of the results area in the viewer; its result (1: left with Esc).
int16_t show_table(int16_t reserved_rows, int16_t reserved_columns, int16_t rows, int16_t columns,
                   int16_t columns_wanted, int16_t row_label_width, int16_t title_length,
                   int16_t row_label_length) {
  // In a batch pass the viewer is asked to print by itself; the key it hands back is not used.
  const uint16_t options = TwoWayResults.batch != 0 ? SHEET_AUTO_PRINT : 0;
  int16_t key = 0;
  return show_result_table(reserved_rows, reserved_columns, rows, columns, columns_wanted, row_label_width,
                           title_length, row_label_length, options, key);
}

// The standard deviation with divisor k - 1 from the one with divisor k;
// with a single value there is none.
void set_deviation_cell(int32_t row, float deviation, int32_t k) {
  // A divisor of k - 1 would be zero for k = 1, so the cell gets the missing-value bit pattern
  // instead of a number.
  if (k < 2) {
    set_result_cell_bits(row, 2, STATISTICS_RESERVED_ROWS, MISSING_SINGLE_BITS);
    return;
  }
  // For k = 5 the factor is the root of 5/4, about 1.118, so a deviation of 2 becomes about 2.236.
  const double factor = std::sqrt(static_cast<double>(k) / static_cast<double>(k - 1));
  set_result_cell(row, 2, STATISTICS_RESERVED_ROWS, static_cast<float>(deviation * factor));
}

// The caller must already have filled columns 1 and 2 and the row labels; this adds the headings
// and title and shows the table.
void show_statistics_table(int32_t rows, int16_t row_label_width, int16_t row_label_length) {
  set_result_heading(2, 1, "  mean  ");
  set_result_heading(2, 2, "st. dev.");
  set_result_title(1, "Means and Standard Deviations");
  const int16_t result =
      show_table(STATISTICS_RESERVED_ROWS, STATISTICS_RESERVED_COLUMNS, static_cast<int16_t>(rows), 2, 2,
                 row_label_width, STATISTICS_TITLE_LENGTH, row_label_length);
  if (result != 1) wait_for_key();
}

// Item c: the cases in the order they were read.
void show_case_statistics() {
  const TwoWayResultsRecord& r = TwoWayResults;
  show_status(" Please wait ... ", 73);
  Session.matrix_type_texts[2].assign("Case No.");
  clear_result_names();
  for (int32_t i = 1; i <= r.cases; ++i) {
    set_result_row_label(i, label_length(), two_way_case_label(i));
    // The object tables hold the variables first and the cases after them: with 5 variables, case
    // 1 is entry 6. A case's statistics run over its variables, hence r.variables as the divisor
    // below.
    set_result_cell(i, 1, STATISTICS_RESERVED_ROWS, static_cast<float>(WA_OBJECT_MEANS.get(r.variables + i)));
    set_deviation_cell(i, static_cast<float>(WA_OBJECT_DEVIATIONS.get(r.variables + i)), r.variables);
  }
  show_statistics_table(r.cases, label_width(), label_length());
}

// Item v: the variables in list order.
void show_variable_statistics() {
  const TwoWayResultsRecord& r = TwoWayResults;
  show_status(" Please wait ... ", 73);
  Session.matrix_type_texts[2].assign("Variable");
  clear_result_names();
  for (int32_t j = 1; j <= r.variables; ++j) {
    set_result_row_label(j, RESULT_HEADING_LENGTH, variable_name(j));
    set_result_cell(j, 1, STATISTICS_RESERVED_ROWS, WA_SUM_MEANS.get(j));
    // Despite its name, the table's entry is used as a standard deviation with divisor n, n being
    // the number of cases.
    set_deviation_cell(j, WA_SUM_SQUARES.get(j), r.cases);
  }
  show_statistics_table(r.variables, 10, RESULT_HEADING_LENGTH);
}

// Item d: pages of 50 rows; after the last page the first comes again.
void show_reordered_matrix() {
  TwoWayResultsRecord& r = TwoWayResults;
  show_status(" Preparing matrix ... ", 73);
  clear_result_names();
  set_result_title(1, "Reordered Data Matrix");
  Session.matrix_type_texts[0].assign("Case    ");
  Session.matrix_type_texts[2].assign("Number  ");
  // The column headings are the same for all pages, so they are set once before the page loop.
  for (int32_t j = 1; j <= r.variables; ++j)
    set_result_heading(2, j, variable_name(two_way_column_variable(j)));
  r.page_first = 1;
  r.page_rows = std::min(r.cases, MATRIX_PAGE_ROWS);
  for (;;) {
    copy_matrix_page(r.page_first, WA_TWO_WAY_MATRIX, r.page_rows, ClusterResultsBuffer.values, r.variables);
    // A last page can be shorter than the one before it; without this, old labels would stay
    // behind in the unused rows.
    ClusterResultsBuffer.row_labels.fill(' ');
    // Page row i is matrix position page_first + i - 1, which two_way_row_case turns back into the
    // case's position as read. Row 1 of the second page is thus position 51.
    for (int32_t i = 1; i <= r.page_rows; ++i)
      set_result_row_label(i, label_length(), two_way_case_label(two_way_row_case(r.page_first + i - 1)));
    show_table(MATRIX_PAGE_ROWS, MATRIX_PAGE_ROWS, static_cast<int16_t>(r.page_rows),
               static_cast<int16_t>(r.variables), r.case_names != 0 ? 4 : 6, label_width(),
               MATRIX_TITLE_LENGTH, label_length());
    if (r.cases <= MATRIX_PAGE_ROWS) return;
    const int last = get_row_from_bottom(0);
    blank_columns_at(last, 1, 80);
    if (r.batch == 0) {
      set_attr_highlight();
      write_text_at(last, 1, 6, "MORE? ");
      set_attr_normal();
      if (read_yes_no() != 0) return;
    }
    set_attr_highlight();
    write_text_at(last, 1, 13, "  Wait ...   ");
    set_attr_normal();
    // With 99 cases the pages start at 1 and 51; the next start, 101, is past the end, so a batch
    // pass stops and the browser wraps to 1. The second page has 99 - 51 + 1 = 49 rows.
    r.page_first += MATRIX_PAGE_ROWS;
    if (r.page_first > r.cases) {
      if (r.batch != 0) return;
      r.page_first = 1;
    }
    r.page_rows = std::min(MATRIX_PAGE_ROWS, r.cases - r.page_first + 1);
  }
}

void run_item(int item) {
  switch (item) {
    case ITEM_CASES:
      show_case_statistics();
      break;
    case ITEM_VARIABLES:
      show_variable_statistics();
      break;
    case ITEM_MATRIX:
      show_reordered_matrix();
      break;
    case ITEM_GRAPH:
      show_two_way_graph();
      break;
    default:
      break;
  }
}

// The menu until a choice (1 to 4) or Esc (0).
int choose_item(const std::vector<uint8_t>& menu, const std::vector<uint8_t>& grid) {
  TwoWayResultsRecord& st = TwoWayResults;
  int row = st.menu_item, col = 1, exit_code = 0;
  uint8_t item = static_cast<uint8_t>(st.menu_item);
  uint32_t marks = 0;
  int16_t key = 0;
  show_scroll_arrows(MENU_ROW, 1, 1);
  run_menu(MENU_SINGLE, 1, 0, key, row, col, MENU_ITEMS, 1, 1, menu, grid, marks, item, exit_code);
  show_status(TWO_WAY_MENU_STATUS, 72);
  for (;;) {
    int16_t code = 0;
    const int kind = read_key_code(code);
    if (kind == 2) return 0;
    if (kind == 1) {
      clear_rows(FILE_LINE_ROW, 2);
      key = code;
      run_menu(MENU_SINGLE, 0, 1, key, row, col, MENU_ITEMS, 1, 1, menu, grid, marks, item, exit_code);
      st.menu_item = item;
      continue;
    }
    if (code == ' ' || code == 13) return item;
    // The menu's letters are lower case, so 'G' (71) is passed on as 'g' (103).
    key = code >= 'A' && code <= 'Z' ? static_cast<int16_t>(code + ('a' - 'A')) : code;
    run_menu(MENU_SINGLE, 0, 0, key, row, col, MENU_ITEMS, 1, 1, menu, grid, marks, item, exit_code);
    if (exit_code != MENU_NOT_MINE) {
      st.menu_item = item;
      return item;
    }
  }
}

}  // namespace

TwoWayLimits two_way_level_limits(float minimum, float maximum) {
  // The added 1 keeps the step above zero when all values are equal. For a minimum of 0 and a
  // maximum of 11 the step is 2 and the limits are 0, 2, 4, 6, 8, 10, 12.
  const float step = (maximum - minimum + 1.0f) / static_cast<float>(TWO_WAY_LEVELS);
  TwoWayLimits limits{};
  limits[0] = minimum;
  for (int level = 1; level <= TWO_WAY_LEVELS; ++level)
    limits[static_cast<size_t>(level)] = limits[static_cast<size_t>(level - 1)] + step;
  return limits;
}

// Upper limits are inclusive: with limits 0, 2, 4 and so on, 2 is level 1 and 2.5 is level 2. The
// minimum in limits[0] is not tested, so anything below it is level 1 too.
int two_way_shade_level(float x, const TwoWayLimits& limits) {
  for (int level = 1; level <= TWO_WAY_LEVELS; ++level)
    if (x <= limits[static_cast<size_t>(level)]) return level;
  return TWO_WAY_LEVELS;
}

void copy_matrix_page(int32_t first, const WorkVector<float>& source, int32_t rows, std::span<uint8_t> page,
                      int32_t columns) {
  for (int32_t j = 1; j <= columns; ++j) {
    for (int32_t i = 1; i <= rows; ++i) {
      // The two strides differ: for first = 51, column 2, row 1, the page offset is 50 x 4 = 200
      // bytes and the source element is 100 + 51 = 151.
      const size_t at = (static_cast<size_t>(j - 1) * MATRIX_PAGE_ROWS + static_cast<size_t>(i - 1)) * 4;
      // A row past 50 would land in the next column, so it is skipped, as is a cell beyond the end
      // of the page.
      if (i > MATRIX_PAGE_ROWS || at + 4 > page.size()) continue;
      set_f32(page.data(), at, source.get((j - 1) * SOURCE_ROWS + first + i - 1));
    }
  }
}

std::string two_way_case_label(int32_t position) {
  if (TwoWayResults.case_names != 0) {
    FixedText<MAX_CASE_NAME_LENGTH> name;
    // Names are read by the file's case number, which can differ from the position once cases have
    // been left out.
    read_case_name(WA_TWO_WAY_CASE_NUMBERS.get(position), name);
    return name.str();
  }
  return case_number_label("C:", position).str();
}

void show_two_way_results(int16_t& blocks) {
  TwoWayResultsRecord& r = TwoWayResults;
  r.cases = ClusterSpec.object_count;
  r.variables = ClusterSpec.selected_variable_count;
  r.blocks = blocks;
  const int16_t name_length = DataFileLayout.case_name_length;
  // Names count as present just when their length fits the fixed buffer two_way_case_label reads
  // into; otherwise the numbered labels are used.
  r.case_names =
      DataFileLayout.has_case_names != 0 && name_length >= 1 && name_length <= MAX_CASE_NAME_LENGTH ? 1 : 0;
  r.batch = ClusterChoice.printing == PRINTING_BATCH && output_on()
                ? 1
                : 0;
  r.batch_pass = 0;
  r.menu_item = 1;
  // The graph belongs to one joining, so it has to be built again in each call.
  r.graph_built = 0;
  r.graph_top = 1;
  if (output_on() && Session.report_style >= 2)
    print_results_header();

  const std::vector<uint8_t> menu = build_menu_template(
      MENU_ROW, 1,
      {{6, {TWO_WAY_MENU_ITEMS[0], TWO_WAY_MENU_ITEMS[1], TWO_WAY_MENU_ITEMS[2], TWO_WAY_MENU_ITEMS[3]}}});
  int grid_rows = 0, grid_cols = 0;
  const std::vector<uint8_t> grid = build_menu_grid(menu, grid_rows, grid_cols);

  for (;;) {
    draw_results_screen();
    int choice = 0;
    if (r.batch != 0) {
      static constexpr std::array<int, 4> SERIES = {ITEM_CASES, ITEM_VARIABLES, ITEM_GRAPH, ITEM_MATRIX};
      // The series prints the graph before the matrix, unlike the menu order. The counter is
      // raised before use, so the fifth pass ends the call.
      if (++r.batch_pass > static_cast<int16_t>(SERIES.size())) return;
      choice = SERIES[static_cast<size_t>(r.batch_pass - 1)];
    } else {
      choice = choose_item(menu, grid);
      if (choice == 0) return;
    }
    clear_rows(FILE_LINE_ROW, 2);
    run_item(choice);
  }
}

}  // namespace qex
