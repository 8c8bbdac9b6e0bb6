/*
 * Runs the results menu of an analysis and holds the work area from which its result sheets are
 * shown. On entry the scale statistics are computed once, then a loop draws the screen, prints the
 * results block if output is wanted, takes a choice and runs it, until Esc or the end of the batch
 * steps. The sheets built here share one buffer and follow one order: clear the texts, put in
 * headings and labels, fill the cells, convert the missing markers, and hand the buffer to the
 * sheet viewer. Other sources reach the same buffer through the sheet_ accessors, so a new sheet
 * overwrites the one before it.
 */
#include "modules/reliability/reliability_results.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/key_reader.h"
#include "frame/menu_driver.h"
#include "frame/option_flags.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/text_helpers.h"
#include "frame/video.h"
#include "modules/reliability/item_data_pass.h"
#include "modules/reliability/item_sheets.h"
#include "modules/reliability/packed_matrix.h"
#include "modules/reliability/reliability_reports.h"
#include "modules/reliability/reliability_spec.h"
#include "modules/reliability/scale_statistics.h"
#include "modules/reliability/scale_tools.h"
#include "modules/reliability/sheet_graphs.h"
#include "modules/reliability/split_half.h"
#include "platform/bytes.h"
#include "services/analysis_helpers.h"
#include "services/case_weight.h"
#include "services/data_file_dialogs.h"
#include "services/graph_records.h"
#include "services/number_format.h"
#include "services/output_channel.h"
#include "services/report_headings.h"
#include "services/work_markers.h"

namespace qex {

namespace {

constexpr int NAME_LENGTH = 8;
constexpr int TITLE_LENGTH = SHEET_TITLE_LENGTH;
// The stride of tables with one row per item. Tables are stored by column, so row r of column c
// (from 0) is at c * 300 + r, however few items are in use.
constexpr int ITEM_LEADING = MAX_ITEMS;
// The largest table of the results: 50 x 50 correlations, 25 items against
// 300, or 300 items by 6 columns.
constexpr int32_t SHEET_CELLS = std::max({WHOLE_MATRIX_ITEMS * WHOLE_MATRIX_ITEMS, PACKED_BLOCK_ROWS * MAX_ITEMS,
                                          MAX_ITEMS * 6});
// Characters reserved for each cell's text. A number width passed to the sheet must not exceed it;
// the means sheet goes up to exactly 16.
constexpr int MAX_NUMBER_WIDTH = 16;
constexpr int GRAPH_REQUEST_NAMES = 50;
// The key value with which the means sheet asks for the other number width.
constexpr int16_t KEY_F8_SHEET = 0x42;
constexpr int MENU_ROW = 19;
constexpr int HINT_ROW = 22;
constexpr int HINT_COLUMN = 62;
constexpr std::string_view TEXT_ZERO_VARIANCE = "The VARIANCE OF THE SUM SCALE IS ZERO; cannot compute alpha";
constexpr std::string_view TEXT_TETRACHORIC_NOTE_1 = "NOTE: Scale variance was calculated from matrix of ";
constexpr std::string_view TEXT_TETRACHORIC_NOTE_2 = "tetrachoric correlations";
constexpr std::string_view TEXT_NO_ALPHA = " Coefficient \xE0\xF3 0.  This option not available.";
constexpr std::string_view TEXT_COMPUTING = " Computing ...  ";
constexpr std::string_view TEXT_PRINTING = " printing ... ";
constexpr std::string_view TEXT_PREVIOUS = " <esc>-previous ";

// Working storage for one sheet at a time. A cell has 8 bytes so that the same area serves
// single-precision tables, which use the first 4 bytes per cell, and the double-precision table of
// means. Row names have 16 bytes per item to make room for the long labels of the analysis of
// variance; item names use slots of 8.
struct SheetAreaRecord {
  std::array<uint8_t, 8 * SHEET_CELLS> values{};
  std::array<uint8_t, MAX_NUMBER_WIDTH * SHEET_CELLS> texts{};
  std::array<int8_t, MAX_ITEMS> formats{};
  std::array<uint8_t, NAME_LENGTH * MAX_ITEMS> headings1{};
  std::array<uint8_t, NAME_LENGTH * MAX_ITEMS> headings2{};
  std::array<uint8_t, 2 * NAME_LENGTH * MAX_ITEMS> row_names{};
  std::array<uint8_t, 3 * TITLE_LENGTH> titles{};
};
// Static because of its size, and shared by every sheet, so nothing in it may be relied on once
// another sheet has been prepared.
SheetAreaRecord g_area;

// Menu codes of the results menu.
enum ResultsItem {
  // The codes run down the columns of the menu as it is built in show_reliability_results: 1 to 3
  // on the left, 4 to 6 in the middle, 7 and 8 on the right. A change in the menu's order must be
  // made here too.
  ITEM_CORRELATIONS = 1,
  ITEM_ANOVA = 2,
  ITEM_ATTENUATION = 3,
  ITEM_MEANS = 4,
  ITEM_WHAT_IF = 5,
  ITEM_SPLIT_HALF = 6,
  ITEM_ITEM_TOTAL = 7,
  ITEM_HOW_MANY = 8,
};

// Lives for one call of show_reliability_results, so the menu position survives from one sheet to
// the next but not into the next analysis.
struct ResultsCallState {
  bool batch = false;
  // 2 with a split half, else 1. It is also the number of sheets a batch run shows.
  int split = 1;
  // True while the results block is still to be printed. It is cleared after printing, so a return
  // to the menu does not print it again.
  bool compute_print = true;
  bool computed = false;
  bool correlations = true;
  // The batch steps already taken. It stays 0 when a user is at the menu.
  int step = 0;
  int row = 1, col = 1;
  uint8_t item = 1;
};

// Converts an index without a check. A negative value would become a huge one, so callers clamp or
// count from 0 first.
size_t u(int i) {
  return static_cast<size_t>(i);
}

void write_at(int row, int column, std::string_view text) {
  write_text_at(row, column, static_cast<int>(text.size()), text);
}

void highlight_at(int row, int column, std::string_view text) {
  set_attr_highlight();
  write_at(row, column, text);
  set_attr_normal();
}

// The format must take a long long; int arguments are widened by the parameter, so "%3lld" is
// right for them too.
void bright_number(int row, int column, const char* format, long long value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  set_attr_bright();
  write_at(row, column, text);
  set_attr_normal();
}

// The position has to be set first, since put_print_double gets column 0 here and not a column of
// its own as in the report blocks.
void bright_double(int row, int column, double value) {
  set_attr_bright();
  set_text_pos(row, column);
  put_print_double(value, 0);
  set_attr_normal();
}

// The title has a fixed length without a terminator. Blanks go in first so that a short title
// leaves no rest of a longer one, and a text that is too long is cut.
void set_quick_graph_title(std::string_view text) {
  const std::span<uint8_t, QUICK_GRAPH_TITLE_LENGTH> title = quick_graph_title();
  std::fill(title.begin(), title.end(), static_cast<uint8_t>(' '));
  std::copy_n(text.begin(), std::min(text.size(), title.size()), title.begin());
}

// The name tables of the graphs of the sheets start blank.
void blank_graph_names() {
  const GraphRequest request = graph_request();
  if (!request.valid()) return;
  for (int i = 1; i <= GRAPH_REQUEST_NAMES; ++i) {
    std::fill(request.first_name(i).begin(), request.first_name(i).end(), static_cast<uint8_t>(' '));
    std::fill(request.second_name(i).begin(), request.second_name(i).end(), static_cast<uint8_t>(' '));
  }
}

// Writes entries 0 and 2 of a table in the session, so the headings stay in force until they are
// set again. Entry 1 is not touched.
void set_row_headings(std::string_view line_1, std::string_view line_2) {
  Session.matrix_type_texts[0].assign(line_1);
  Session.matrix_type_texts[2].assign(line_2);
}

// Returns a view of one static buffer: the next call overwrites it, and changes reach the sheet
// only through store_float_cells. The buffer starts with whatever the sheet area held, so cells
// that are not filled show old bytes unless they are cleared. n must not exceed SHEET_CELLS.
std::span<float> float_cells(size_t n) {
  // The sheet's cells as single-precision values: copied out and back.
  static std::array<float, SHEET_CELLS> cells{};
  for (size_t k = 0; k < n; ++k) cells[k] = std::bit_cast<float>(get_u32(g_area.values.data(), k * 4));
  return std::span<float>(cells).first(n);
}

void store_float_cells(std::span<const float> cells) {
  for (size_t k = 0; k < cells.size(); ++k) set_u32(g_area.values.data(), k * 4, std::bit_cast<uint32_t>(cells[k]));
}

int16_t title_width_of(std::string_view t1, std::string_view t2, std::string_view t3, size_t least = 0) {
  return static_cast<int16_t>(std::max({t1.size(), t2.size(), t3.size(), least}));
}

// Item numbers count from 1 and row slots from 0. For the second segment of the correlations,
// first = 26 puts the name of item 26 into slot 0.
void set_item_labels(int first, int count) {
  FixedText<VARIABLE_NAME_SIZE> name;
  for (int k = 0; k < count; ++k) {
    name = item_name(first + k);
    put_sheet_text(g_area.row_names, k, NAME_LENGTH, name.view());
  }
}

// The statistics of the sum scale, once per call.  1 when the scale has no
// variance (reported; back to the panel).
int compute_statistics(ResultsCallState& st) {
  ScaleStatisticsRecord& s = ScaleStatistics;
  const int16_t kind = ReliabilitySpec.correlation_kind;
  const bool tetrachoric = kind == CORR_TETRACHORIC_COSPI || kind == CORR_TETRACHORIC_ITERATIVE;
  // The message of a scale without variance goes to the report under the same condition as the
  // results block itself.
  const bool report = output_on() && Session.report_style > 1;
  if (compute_scale_alpha() != 0) {
    write_at(23, 1, TEXT_ZERO_VARIANCE);
    if (report) {
      print_data_file_info();
      skip_print_lines(2);
      clear_print_line();
      put_print_text(1, static_cast<int>(TEXT_ZERO_VARIANCE.size()), TEXT_ZERO_VARIANCE);
      print_line();
    }
    if (tetrachoric) {
      write_at(24, 1, TEXT_TETRACHORIC_NOTE_1);
      write_at(24, 52, TEXT_TETRACHORIC_NOTE_2);
    }
    beep_times(1);
    if (report && tetrachoric) {
      skip_print_lines(1);
      clear_print_line();
      put_print_text(1, static_cast<int>(TEXT_TETRACHORIC_NOTE_1.size()), TEXT_TETRACHORIC_NOTE_1);
      put_print_text(52, static_cast<int>(TEXT_TETRACHORIC_NOTE_2.size()), TEXT_TETRACHORIC_NOTE_2);
      print_line();
    }
    // The key is awaited on the row below the last message: 25 when the tetrachoric note fills row
    // 24, otherwise 24. A batch run goes on without waiting.
    if (!st.batch) wait_key_at(tetrachoric ? 25 : 24, 1);
    return 1;
  }
  const bool halves = ReliabilityOptions.split_half == OPTION_YES;
  // Without a matrix the halves come from what the data pass has gathered. The item-total pass,
  // the regression and the standardized alpha belong to the matrix branch.
  if (kind == CORR_NO_MATRIX) {
    Session.heading_text_choice = 0;
    if (halves) compute_halves_from_pass();
  } else {
    Session.heading_text_choice = 1;
    // Has to precede the sweeps, which work on the matrix in ItemTotalResults and change it in
    // place.
    compute_item_total_pass();
    if (halves) {
      draw_line_in_attr(0xCD, 0xCD, 0xCD, 17, 33, 40, ScreenAttributes.roles[3]);
      highlight_at(17, 33, "Computing split-half reliability");
      compute_halves_from_matrix();
    }
    if (ReliabilityOptions.multiple_regression == OPTION_YES) {
      const int n = std::clamp<int>(ReliabilitySpec.item_count, 0, MAX_CORRELATION_ITEMS);
      draw_line_in_attr(0xCD, 0xCD, 0xCD, 17, 33, 40, ScreenAttributes.roles[7]);
      highlight_at(17, 33, "Inverting corr. matrix; variable ");
      // Sweeping each variable once turns a correlation matrix into its inverse, apart from sign,
      // which is the basis for squared multiple correlations. After the first sweep that fails the
      // flag stops the others, though the counter on the screen runs on to n. The item-total sheet
      // reports the flag in its title.
      for (int k = 1; k <= n; ++k) {
        bright_number(17, 66, "%3lld", k);
        if (ReliabilityResults.ill_conditioned == 0 &&
            sweep_packed_matrix(ItemTotalResults.swept, k, n) != 0)
          ReliabilityResults.ill_conditioned = 1;
      }
    }
    ReliabilityResults.mean_correlation = average_correlation_from_z(ReliabilityResults.fisher_mean);
    // The field is both input and result: it holds an intermediate value before this line and the
    // coefficient after it. A second run would transform the finished coefficient, which is one
    // reason why the statistics are computed once per call.
    s.standardized_alpha = standardized_alpha_from_sum(ReliabilitySpec.item_count, s.standardized_alpha);
  }
  // With output off or report style 1 the block is dropped for the whole call, even if a later
  // pass through the menu finds other settings.
  if (!output_on() || Session.report_style == 1) st.compute_print = false;
  return 0;
}

// Screen counterpart of print_reliability_results, with the same conditions for the optional
// lines. A change to what is shown usually has to be made in both. The rows are fixed, so a line
// left out leaves its row blank.
void draw_screen_texts() {
  const ReliabilitySpecRecord& r = ReliabilitySpec;
  const ScaleStatisticsRecord& s = ScaleStatistics;
  const bool raw_fresh = r.input_kind == INPUT_RAW_DATA && ReliabilityOptions.reuse_flag == REUSE_NONE;
  const bool no_matrix = r.correlation_kind == CORR_NO_MATRIX;
  set_attr_normal();
  write_at(2, 6, "Reliability Results");
  write_at(5, 3, "Number of items in scale:");
  bright_number(5, 29, "%3lld", r.item_count);
  if (no_matrix) {
    write_at(6, 3, "Number of items with zero variance:");
    bright_number(6, 39, "%3lld", ReliabilityResults.zero_variance_count);
  }
  write_at(7, 3, "Number of valid cases:");
  bright_number(7, 26, "%7lld", static_cast<long long>(r.valid_cases));
  if (WeightSpec.on != 0) {
    set_text_pos(7, 33);
    show_unweighted_count(r.distinct_valid_cases);
  }
  if (raw_fresh) {
    write_at(8, 3, "Number of cases with missing data:");
    bright_number(8, 38, "%6lld",
                  static_cast<long long>(r.missing_data == MISSING_CASEWISE ? r.cases_read - r.valid_cases
                                                                            : r.cases_read));
  }
  // The order of the tests matters. Matrix input wins over any treatment of missing data, and the
  // casewise text needs a fresh pass, so reused raw data with casewise deletion leave row 9 empty.
  if (r.input_kind == INPUT_MATRIX)
    write_at(9, 3, "Correlation matrix input");
  else if (r.missing_data == MISSING_MEANS)
    write_at(9, 3, "Missing data were substituted by means");
  else if (raw_fresh)
    write_at(9, 3, "Missing data were deleted casewise ");
  write_at(11, 21, "Summary statistics for scale:");
  write_at(12, 17, "Mean:                                Sum:");
  bright_double(12, 23, s.scale_mean);
  bright_double(12, 59, s.scale_sum);
  write_at(13, 3, "Standard Deviation:                           Variance:");
  bright_double(13, 23, s.scale_sd);
  bright_double(13, 59, s.scale_variance);
  if (raw_fresh) {
    write_at(14, 13, "Skewness:                           Kurtosis:");
    bright_double(14, 23, s.skewness);
    bright_double(14, 59, s.kurtosis);
    write_at(15, 14, "Minimum:                            Maximum:");
    bright_double(15, 23, s.minimum);
    bright_double(15, 59, s.maximum);
  }
  write_at(16, 9, "Cronbach s a:");
  // Both characters go over the label just written. Starting at column 9, its blank after Cronbach
  // is at 17 and its letter a at 20; in the label at column 43 the letter a is at 56.
  write_char_at(16, 20, 0xE0);
  write_char_at(16, 17, '\'');
  bright_double(16, 23, s.alpha);
  if (!no_matrix) {
    write_at(16, 43, "Standardized a:");
    write_char_at(16, 56, 0xE0);
    bright_double(16, 59, s.standardized_alpha);
    write_at(17, 27, "Average Inter-Item Correlation:");
    bright_double(17, 59, ReliabilityResults.mean_correlation);
  }
}

void draw_file_line() {
  if (ReliabilitySpec.input_kind == INPUT_MATRIX)
    show_file_header_line(23, " MATRIX ", Session.matrix_file_name.view(), Session.matrix_file_header.view());
  else
    show_file_header_line(23, "RAW DATA ", Session.input_file_name.view(), Session.data_file_header.view());
}

// The correlation sheet: the whole matrix, or segments of 25 items against all.
void show_correlation_sheets(const ResultsCallState& st) {
  // The clamp keeps the item count within what the packed matrix can hold, whatever the record
  // says.
  const int n = std::clamp<int>(ReliabilitySpec.item_count, 0, MAX_CORRELATION_ITEMS);
  const int16_t kind = ReliabilitySpec.correlation_kind;
  show_output_wait(22, 1, Session.output_mode);
  std::string_view t2, t3;
  if (kind == CORR_TETRACHORIC_COSPI) t2 = "Tetrachoric Correlations", t3 = "Cos pi Formula";
  if (kind == CORR_TETRACHORIC_ITERATIVE) t2 = "Tetrachoric Correlations", t3 = "Gauss 8-pt. Quadrature with Iteration";
  const bool raw = ReliabilitySpec.input_kind == INPUT_RAW_DATA;
  // Element 0 of the matrix array is unused, so the packed triangle handed on starts at element 1.
  const std::span<const double> packed = std::span<const double>(ReliabilityArrays.matrix).subspan(1);
  ReliabilitySheetRequest q;
  q.graph = GraphGateCells.scatterplot;
  // Graphs may be requested from this sheet with raw data only, not with a matrix as input.
  q.graph_request = raw ? SHEET_GRAPH_DIRECT : 0;
  int16_t key = 0;
  if (n <= WHOLE_MATRIX_ITEMS) {
    clear_sheet_texts("Correlations", t2, t3);
    // Columns keep the full stride of 50 even for fewer items: with n = 20 the table takes 1000
    // cells, and column 2 starts at cell 50.
    std::span<float> cells = float_cells(u(WHOLE_MATRIX_ITEMS * n));
    expand_packed_matrix(packed, n, cells, WHOLE_MATRIX_ITEMS);
    convert_missing_markers(cells, WHOLE_MATRIX_ITEMS, n, n);
    store_float_cells(cells);
    set_item_labels(1, n);
    for (int j = 1; j <= n; ++j) put_sheet_text(g_area.headings1, j - 1, NAME_LENGTH, item_name(j).view());
    q.leading = WHOLE_MATRIX_ITEMS;
    q.second = WHOLE_MATRIX_ITEMS;
    q.rows = q.columns = static_cast<int16_t>(n);
    // A plain title of 12 characters is raised to 19, while the 37 characters of the Gauss line
    // set the width themselves.
    q.title_width = std::max<int16_t>(title_width_of("Correlations", t2, t3), 19);
    SheetRowMap.row_offset = 0;
    show_reliability_sheet(q, key);
    return;
  }
  // Rounds up, so the last segment may be short. With 60 items there are 84 / 25 = 3 segments,
  // starting at items 1, 26 and 51, with 25, 25 and 10 rows.
  const int segments = (n + PACKED_BLOCK_ROWS - 1) / PACKED_BLOCK_ROWS;
  for (int seg = 1; seg <= segments; ++seg) {
    const int f = PACKED_BLOCK_ROWS * (seg - 1) + 1;
    const int m = std::min(PACKED_BLOCK_ROWS, n - f + 1);
    char t1[32];
    std::snprintf(t1, sizeof t1, "Correlations, segment %2d", seg);
    clear_sheet_texts(t1, t2, t3);
    std::span<float> cells = float_cells(u(PACKED_BLOCK_ROWS * n));
    extract_packed_block(f, packed, m, cells, n);
    convert_missing_markers(cells, PACKED_BLOCK_ROWS, m, n);
    store_float_cells(cells);
    set_item_labels(f, m);
    // A segment's columns carry the item names on the second heading line.
    for (int j = 1; j <= n; ++j) put_sheet_text(g_area.headings2, j - 1, NAME_LENGTH, item_name(j).view());
    // Tells the rest of the module which items the rows stand for: in the second segment the
    // offset is 25, so row 1 is item 26. The record is shared, hence the reset to 0 as soon as the
    // sheet is closed.
    SheetRowMap.row_offset = static_cast<int16_t>(f - 1);
    q.leading = PACKED_BLOCK_ROWS;
    q.second = static_cast<int16_t>(n);
    q.rows = static_cast<int16_t>(m);
    q.columns = static_cast<int16_t>(n);
    q.title_width = std::max<int16_t>(title_width_of(t1, t2, t3), 26);
    show_reliability_sheet(q, key);
    SheetRowMap.row_offset = 0;
    if (st.batch || seg == segments) return;
    const int last = get_row_from_bottom(0);
    clear_rows(last, 1);
    highlight_at(last, 1, " MORE? ");
    // An answer other than 0 ends the series; 0 goes on to the next segment.
    if (read_yes_no() != 0) return;
    highlight_at(last, 1, "  Wait ...   ");
  }
}

// The item-total sheet.
void show_item_total_sheet(const ResultsCallState& st) {
  const int n = std::clamp<int>(ReliabilitySpec.item_count, 0, MAX_ITEMS);
  highlight_at(22, 1, "Please wait ...");
  const int columns = item_total_columns();
  // Five columns mean that the squared multiple correlations are not shown. The title gives the
  // ill-conditioned matrix as the reason only when that flag is set as well.
  const bool stopped = columns == 5 && ReliabilityResults.ill_conditioned != 0;
  const std::string_view t2 = stopped ? "Correlation matrix ill conditioned" : "";
  clear_sheet_texts("Item-Total Statistics", t2, "");
  static constexpr std::string_view LINE_1[] = {"Mean if ", "Var. if ", "StDv. if", "Itm-Totl", "Squared ", "Alpha if"};
  static constexpr std::string_view LINE_2[] = {"deleted ", "deleted ", "deleted ", "Correl. ", "Multp. R", "deleted "};
  for (int c = 0; c < columns; ++c) {
    // The last column is the alpha if deleted in either layout. With 5 columns the headings used
    // are 0, 1, 2, 3 and 5, so the one for the squared multiple correlation is skipped; with 6 all
    // are used in order.
    const int k = c == columns - 1 ? 5 : c;
    put_sheet_text(g_area.headings1, c, NAME_LENGTH, LINE_1[k]);
    put_sheet_text(g_area.headings2, c, NAME_LENGTH, LINE_2[k]);
  }
  highlight_at(22, 1, "Computing item-total stats ...");
  std::span<float> cells = float_cells(u(ITEM_LEADING * 6));
  // The buffer still holds the previous sheet's cells, so the whole 300 by 6 table is zeroed
  // before it is filled.
  std::fill(cells.begin(), cells.end(), 0.0f);
  fill_item_total_table(cells);
  convert_missing_markers(cells, ITEM_LEADING, n, columns);
  store_float_cells(cells);
  set_item_labels(1, n);
  ReliabilitySheetRequest q;
  q.leading = ITEM_LEADING;
  // The table is laid out for six columns even if fewer are shown; q.columns gives the visible
  // number.
  q.second = 6;
  q.rows = static_cast<int16_t>(n);
  q.columns = static_cast<int16_t>(columns);
  // These are the lengths of the longest title line: 34 for the ill-conditioned text, 21 for
  // Item-Total Statistics. Changing either text means changing the number.
  q.title_width = stopped ? 34 : 21;
  int16_t key = 0;
  if (show_reliability_sheet(q, key) != 1 && !st.batch) read_key_with_macros();
}

// Builds a table of 5 effects by 5 columns from the item means, the deviations and the scale
// variance, without reading the data again.
void show_anova_sheet(const ResultsCallState& st) {
  const int n = std::clamp<int>(ReliabilitySpec.item_count, 0, MAX_ITEMS);
  const double cases = static_cast<double>(ReliabilitySpec.valid_cases);
  set_row_headings("", "Effect  ");
  clear_sheet_texts("Analysis of Variance", "", "");
  // Gives the column of the degrees of freedom its own format. It must follow clear_sheet_texts,
  // which sets the formats to 0, and it needs SHEET_COLUMN_FORMATS in the options below.
  g_area.formats[1] = -8;
  static constexpr std::string_view LINE_1[] = {"Sums of ", "", "  Mean  ", "", ""};
  static constexpr std::string_view LINE_2[] = {"Squares ", "  df    ", " Square ", "   F    ", "   p    "};
  static constexpr std::string_view LABELS[] = {"Between Subjects", "Within Subjects ", "Between Items   ",
                                                "Residual        ", "Total           "};
  for (int c = 0; c < 5; ++c) {
    put_sheet_text(g_area.headings1, c, NAME_LENGTH, LINE_1[c]);
    put_sheet_text(g_area.headings2, c, NAME_LENGTH, LINE_2[c]);
    // Labels take 16 characters here, twice the usual length. The slot length must agree with
    // q.row_name_length below, or the rows would show pieces of neighbouring labels.
    put_sheet_text(g_area.row_names, c, 2 * NAME_LENGTH, LABELS[c]);
  }
  std::span<float> cells = float_cells(u(5 * ANOVA_LEADING));
  // Deviations and means are stored from index 1, so both views skip element 0 and cover exactly n
  // items.
  compute_items_anova(n, cases, std::span<const double>(ReliabilityArrays.deviations).subspan(1, u(n)),
                      std::span<const double>(ReliabilityArrays.means).subspan(1, u(n)),
                      ScaleStatistics.scale_variance, ScaleStatistics.scale_mean, cells);
  set_row_headings("", " Effect ");
  convert_missing_markers(cells, ANOVA_LEADING, 5, 5);
  store_float_cells(cells);
  ReliabilitySheetRequest q;
  q.leading = ANOVA_LEADING;
  q.second = 5;
  q.rows = 5;
  q.columns = 5;
  q.title_width = 20;
  q.options = SHEET_COLUMN_FORMATS;
  q.row_name_length = 2 * NAME_LENGTH;
  int16_t key = 0;
  // Waits for a key if the sheet was left with a result other than 1, so that the user can read
  // the screen. A batch run does not stop.
  if (show_reliability_sheet(q, key) != 1 && !st.batch) read_key_with_macros();
}

void show_means_of_items(const ResultsCallState& st) {
  const int n = std::clamp<int>(ReliabilitySpec.item_count, 0, MAX_ITEMS);
  show_output_wait(22, 1, Session.output_mode);
  // The sheet takes a list of item positions, counted from 1. Here it is simply 1 to n, the whole
  // scale.
  std::vector<int16_t> positions(u(n));
  for (int i = 1; i <= n; ++i) positions[u(i - 1)] = static_cast<int16_t>(i);
  // The note appears when deviations are divided by N, since readers would otherwise expect N - 1.
  const std::string_view t2 = Session.sd_divisor == SD_DIVISOR_N_MINUS_1 ? "" : "Note: SD=sqrt(SS/N)";
  show_item_means_sheet(positions, "Means and Standard Deviations", t2, "", st.batch);
}

// The menu until an item is chosen (its code) or Esc (0).
int choose_item(ResultsCallState& st, const std::vector<uint8_t>& menu, const std::vector<uint8_t>& grid,
                int grid_rows, int grid_cols) {
  uint32_t marks = 0;
  int exit_code = 0;
  show_scroll_arrows(MENU_ROW, 1, 2);
  for (;;) {
    int16_t code = 0;
    const int kind = read_key_code(code);
    // Kind 2 leaves the menu. Kind 1 only moves the cursor through run_menu, which updates the
    // row, column and item in st, and the loop goes on. What remains is an ordinary character,
    // which can make a choice.
    if (kind == 2) {
      hide_scroll_arrows_single(MENU_ROW, 1, 2);
      return 0;
    }
    if (kind == 1) {
      hide_scroll_arrows_single(MENU_ROW, 1, 2);
      clear_rows(23, 2);
      int16_t key = code;
      run_menu(MENU_SINGLE, 0, 1, key, st.row, st.col, grid_rows, grid_cols, 0, menu, grid, marks, st.item,
               exit_code);
      show_scroll_arrows(MENU_ROW, 1, 2);
      continue;
    }
    if (code == ' ' || code == 13) {
      clear_rows(23, 2);
      return st.item;
    }
    // The menu letters are lower case, so capitals are folded first: M (77) becomes m (109). Other
    // characters pass unchanged.
    int16_t key = code >= 'A' && code <= 'Z' ? static_cast<int16_t>(code + ('a' - 'A')) : code;
    run_menu(MENU_SINGLE, 0, 0, key, st.row, st.col, grid_rows, grid_cols, 0, menu, grid, marks, st.item,
             exit_code);
    // A key that the menu does not know is ignored and the next one is read. Otherwise run_menu
    // has set st.item to the chosen code.
    if (exit_code != MENU_NOT_MINE) return st.item;
  }
}

// Gate for the options that calculate with alpha. The test is written as greater than 0 so that a
// NaN is refused as well as zero and negative values.
bool alpha_positive() {
  if (ScaleStatistics.alpha > 0.0) return true;
  beep_times(1);
  show_error_and_wait(TEXT_NO_ALPHA, static_cast<int>(TEXT_NO_ALPHA.size()));
  return false;
}

void run_item(ResultsCallState& st, int item) {
  switch (item) {
    case ITEM_CORRELATIONS:
      // The code can be reached although the menu entry is blank, so the existence of a matrix is
      // checked again here.
      if (st.correlations) show_correlation_sheets(st);
      break;
    case ITEM_ANOVA:
      show_anova_sheet(st);
      break;
    case ITEM_ATTENUATION:
      if (alpha_positive()) attenuation_correction(ScaleStatistics.alpha);
      break;
    case ITEM_MEANS:
      show_means_of_items(st);
      break;
    case ITEM_WHAT_IF:
      if (alpha_positive()) what_if_more_items(ScaleStatistics.alpha);
      break;
    case ITEM_SPLIT_HALF:
      // The split is tested first, so without a split half nothing happens and no message about
      // alpha appears. The two half alphas are passed from the results record.
      if (st.split == 2 && alpha_positive())
        compute_split_half(GraphGateCells.histogram, ReliabilityResults.half_alpha_1,
                           ReliabilityResults.half_alpha_2, st.batch);
      break;
    case ITEM_ITEM_TOTAL:
      show_item_total_sheet(st);
      break;
    case ITEM_HOW_MANY:
      if (alpha_positive()) how_many_more_items(ScaleStatistics.alpha);
      break;
    default:
      break;
  }
}

}  // namespace

// A writable view of the shared area for sheets prepared elsewhere. It stays valid as storage, but
// its contents last only until the next sheet is built.
std::span<uint8_t> sheet_cells() {
  return g_area.values;
}
std::span<int8_t> sheet_formats() {
  return g_area.formats;
}
// Any line number other than 1 gives the second heading line.
std::span<uint8_t> sheet_headings(int line) {
  return line == 1 ? std::span<uint8_t>(g_area.headings1) : std::span<uint8_t>(g_area.headings2);
}
std::span<uint8_t> sheet_row_names() {
  return g_area.row_names;
}

// Treats the area as slots of equal length counted from 0: index 2 with length 8 covers bytes 16
// to 23. The slot is padded with blanks, a longer text is cut, and a slot that does not fit wholly
// into the area is skipped without a message. Index and length must not be negative.
void put_sheet_text(std::span<uint8_t> area, int index, int length, std::string_view text) {
  const size_t offset = u(index) * u(length);
  if (offset + u(length) > area.size()) return;
  std::fill_n(area.begin() + static_cast<std::ptrdiff_t>(offset), length, static_cast<uint8_t>(' '));
  std::copy_n(text.begin(), std::min(text.size(), u(length)), area.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Has to come before headings, row names and formats are put in, because it wipes them all. The
// cell values are left as they are.
void clear_sheet_texts(std::string_view t1, std::string_view t2, std::string_view t3) {
  g_area.headings1.fill(' ');
  g_area.headings2.fill(' ');
  g_area.row_names.fill(' ');
  g_area.formats.fill(0);
  put_sheet_text(g_area.titles, 0, TITLE_LENGTH, t1);
  put_sheet_text(g_area.titles, 1, TITLE_LENGTH, t2);
  put_sheet_text(g_area.titles, 2, TITLE_LENGTH, t3);
}

int16_t show_reliability_sheet(const ReliabilitySheetRequest& q, int16_t& key) {
  uint16_t options = q.options;
  // In a batch run each sheet gets the automatic printing option here, so the callers need not set
  // it.
  if (is_batch_printing() != 0) options |= SHEET_AUTO_PRINT;
  int16_t row = 1, column = 1;
  const int16_t watched = Session.output_mode;
  return show_results_sheet(g_area.values, g_area.texts, g_area.formats, g_area.headings1, g_area.headings2,
                            g_area.row_names, g_area.titles, q.leading, q.second, q.rows, q.columns, 16, 6,
                            static_cast<int16_t>(q.row_name_length + 2), 10, q.title_width, 1, watched,
                            q.row_name_length, q.number_width, NAME_LENGTH, options, q.graph_request, q.graph,
                            nullptr, nullptr, key, row, column);
}

void show_item_means_sheet(std::span<const int16_t> positions, std::string_view t1, std::string_view t2,
                           std::string_view t3, bool batch) {
  // Positions beyond the capacity of the area are dropped. Each position must be a valid item
  // number from 1, as it indexes the means and deviations directly.
  const int n = static_cast<int>(std::min(positions.size(), u(MAX_ITEMS)));
  const bool raw = ReliabilitySpec.input_kind == INPUT_RAW_DATA;
  int16_t width = 8;
  // The sheet is rebuilt on every pass, because the user may ask for it again with another number
  // width.
  for (;;) {
    clear_sheet_texts(t1, t2, t3);
    put_sheet_text(g_area.headings2, 0, NAME_LENGTH, "  mean  ");
    put_sheet_text(g_area.headings2, 1, NAME_LENGTH, "st. dev.");
    std::vector<double> table(u(2 * ITEM_LEADING), 0.0);
    for (int k = 0; k < n; ++k) {
      const int p = positions[u(k)];
      put_sheet_text(g_area.row_names, k, NAME_LENGTH, item_name(p).view());
      table[u(k)] = ReliabilityArrays.means[u(p)];
      // The second column starts 300 cells after the first. For k = 0 the mean goes to cell 0 and
      // the deviation to cell 300.
      table[u(ITEM_LEADING + k)] = shown_deviation(ReliabilityArrays.deviations[u(p)], ReliabilitySpec.valid_cases);
    }
    convert_missing_markers_double(table, ITEM_LEADING, n, 2);
    // Cells are written as 8-byte little-endian doubles, unlike the other sheets here.
    // SHEET_DOUBLE_CELLS below must stay in step with this.
    for (size_t k = 0; k < table.size(); ++k) set_le<double>(g_area.values.data(), k * 8, table[k]);
    ReliabilitySheetRequest q;
    q.leading = ITEM_LEADING;
    q.second = 2;
    q.rows = static_cast<int16_t>(n);
    q.columns = 2;
    q.title_width = 29;
    q.options = SHEET_DOUBLE_CELLS;
    q.graph_request = raw ? -1 : 0;
    q.graph = GraphGateCells.histogram;
    q.number_width = width;
    set_quick_graph_title("DISTRIBUTION");
    int16_t key = 0;
    if (show_reliability_sheet(q, key) == 1 || batch) return;
    // Switches between the two widths, as 24 - 8 = 16 and 24 - 16 = 8. After another key the same
    // sheet comes up again at the width it had.
    if (key == KEY_F8_SHEET) width = static_cast<int16_t>(24 - width);
  }
}

void convert_missing_markers_double(std::span<double> matrix, int leading, int rows, int columns) {
  const double empty = static_cast<double>(std::bit_cast<float>(EMPTY_CELL_BITS));
  const double missing = make_missing_double(1);
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < rows; ++r) {
      double& v = matrix[u(c * leading + r)];
      // The markers are single-precision constants, so the value is narrowed before the
      // comparison; a double that came from other arithmetic might miss an exact match. Ordinary
      // values keep their full precision, since only marked cells are replaced.
      const float single = static_cast<float>(v);
      if (single == VALUE_NOT_SHOWN)
        v = empty;
      else if (single == CORRELATION_MISSING)
        v = missing;
    }
}

// Entry point after the data pass or the reading of a matrix. It resets the results record, so the
// statistics must be computed in this call before anything is shown. Both ways out restore the
// half lists.
void show_reliability_results() {
  ResultsCallState st;
  HelpSelector.page = 2;
  LastKey.code = 0;
  InterruptGuard.on = 1;
  st.batch = is_batch_printing() != 0;
  st.split = ReliabilityOptions.split_half == OPTION_YES ? 2 : 1;
  st.correlations = ReliabilitySpec.correlation_kind != CORR_NO_MATRIX;
  ReliabilityResults = ReliabilityResultsRecord{};
  SheetRowMap = SheetRowMapRecord{};
  const bool no_matrix = !st.correlations;
  const bool halves = st.split == 2;
  // An option that is not available gets an empty text instead of being left out, so the others
  // keep their places and codes.
  const std::vector<uint8_t> menu = build_menu_template(
      MENU_ROW, 1,
      {{4, {no_matrix ? "" : "r-coRRelation matrix", "v-analysis of Variance", "a-Attenuation correction"}},
       {31, {"m-Means & std. dev.", "w-What if more items", halves ? "s-Split half rel." : ""}},
       {55, {"i-Item-total statistics", "h-How many more items"}}});
  int grid_rows = 0, grid_cols = 0;
  const std::vector<uint8_t> grid = build_menu_grid(menu, grid_rows, grid_cols);
  // The first entry is empty without a matrix, so the cursor starts one row lower. Row and item
  // code have to be set together.
  if (no_matrix) st.row = 2, st.item = ITEM_ANOVA;
  for (;;) {
    set_attr_normal();
    blank_graph_names();
    // Set anew on every pass, since the analysis of variance leaves its own heading in the
    // session.
    set_row_headings("", "variable");
    if (!st.computed) {
      st.computed = true;
      if (compute_statistics(st) != 0) {
        restore_half_lists();
        return;
      }
    }
    reset_screen();
    set_row_headings("", "variable");
    draw_sectioned_window(1, 1, 80, 22, 2, 5, 1);
    uint32_t marks = 0;
    int exit_code = 0;
    int16_t key = 0;
    // Draws the menu at the remembered position; the key is 0 here, and the calls in choose_item
    // handle the real keys.
    run_menu(MENU_SINGLE, 1, 0, key, st.row, st.col, grid_rows, grid_cols, 0, menu, grid, marks, st.item,
             exit_code);
    draw_screen_texts();
    draw_file_line();
    if (output_on() && st.compute_print && Session.report_style > 1) {
      // Cleared before printing, so the block appears once per call. It is printed here because
      // the statistics and the screen are complete by now.
      st.compute_print = false;
      highlight_at(HINT_ROW, HINT_COLUMN, TEXT_PRINTING);
      print_reliability_results(ReliabilityResults.zero_variance_count, ReliabilityResults.mean_correlation);
    }
    highlight_at(HINT_ROW, HINT_COLUMN, TEXT_PREVIOUS);
    int chosen = 0;
    if (st.batch) {
      // A batch run without a split half shows the item-total sheet and ends. With one, split is
      // 2, so step 1 is the item-total sheet, step 2 the split half, and the third pass leaves the
      // loop.
      if (st.step >= st.split) break;
      ++st.step;
      chosen = st.step == 1 ? ITEM_ITEM_TOTAL : ITEM_SPLIT_HALF;
    } else {
      chosen = choose_item(st, menu, grid, grid_rows, grid_cols);
      if (chosen == 0) break;
      LastKey.code = static_cast<int16_t>(downcase_char(static_cast<uint8_t>(LastKey.code & 0xFF)));
    }
    // Draws the left edge of the window again beside the menu, rows 19 to 21, and its corner on
    // row 22, before the chosen option starts.
    for (int r = MENU_ROW; r < HINT_ROW; ++r) write_char_at(r, 1, 0xB3);
    write_char_at(HINT_ROW, 1, 0xC0);
    highlight_at(HINT_ROW, HINT_COLUMN, TEXT_COMPUTING);
    run_item(st, chosen);
  }
  restore_half_lists();
}

}  // namespace qex
