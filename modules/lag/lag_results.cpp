/*
 * Shows the fitted lag model and lets the user browse its tables. estimate_lag_model runs the
 * loop: it computes R, redraws the summary, waits in the menu and hands the chosen key to
 * show_lag_table, until Esc in the menu ends it. build_lag_table fills the one shared
 * LagResultsBuffer, which the sheet then reads, so each table replaces the one before. The figures
 * come from LagSpec and LagArrays, so the data pass and the sweep must be complete beforehand.
 * Session.panel_cursor_row carries the status row from draw_summary to show_status_text.
 */
#include "modules/lag/lag_results.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/key_codes.h"
#include "frame/key_reader.h"
#include "frame/menu_driver.h"
#include "frame/option_flags.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "modules/reliability/packed_matrix.h"
#include "platform/bytes.h"
#include "services/analysis_helpers.h"
#include "services/data_file.h"
#include "services/data_file_dialogs.h"
#include "services/number_format.h"
#include "services/output_channel.h"

namespace qex {

LagResultsBufferRecord LagResultsBuffer;

namespace {

constexpr int MENU_ROW = 13;
constexpr int MENU_COLUMN = 6;
constexpr int STATUS_COLUMN = 6;
constexpr int FILE_LINE_ROW = 20;
constexpr std::string_view RAW_DATA_KEYWORD = "RAW DATA ";
constexpr std::string_view TEXT_COMPUTING = " Computing ... ";
constexpr std::string_view TEXT_PRINTING = " WAIT:  Printing... ";
// R, the superscript two of the screen's code page, and a colon.
constexpr std::string_view R_SQUARE_LABEL = "R\xFD:";

constexpr std::string_view ITEM_DESCRIPTIVE = "d - Descriptive statistics";
constexpr std::string_view ITEM_WEIGHTS = "r - Regression weights";
constexpr std::string_view ITEM_ANOVA = "v - analysis of Variance";
constexpr std::string_view ITEM_ALPHA = "a - Alpha weights";

bool almon() {
  return LagSpec.method == METHOD_ALMON;
}

// Fills one field of an area divided into fields of n bytes, padding the text with blanks or
// cutting it at n. With n = 8, index 2 covers bytes 16 to 23. An entry that would not fit wholly
// in the area is dropped without notice.
void put_entry(std::span<uint8_t> area, size_t index, size_t n, std::string_view text) {
  if ((index + 1) * n > area.size()) return;
  uint8_t* p = area.data() + index * n;
  std::fill_n(p, n, static_cast<uint8_t>(' '));
  std::copy_n(text.begin(), std::min(text.size(), n), p);
}

void set_headings(std::initializer_list<std::pair<std::string_view, std::string_view>> columns) {
  size_t c = 0;
  for (auto [upper, lower] : columns) {
    put_entry(LagResultsBuffer.headings1, c, LAG_HEADING_LENGTH, upper);
    put_entry(LagResultsBuffer.headings2, c, LAG_HEADING_LENGTH, lower);
    ++c;
  }
}

// r counts from 1, as the table rows do, and must not be 0, because r - 1 becomes an unsigned
// index.
void set_row_label(int r, std::string_view text) {
  put_entry(LagResultsBuffer.row_labels, static_cast<size_t>(r - 1), LAG_HEADING_LENGTH, text);
}

// The row labels of numbered rows 0..n-1: the number in 5 columns.
void set_number_labels(int n) {
  for (int i = 0; i < n; ++i) {
    char text[16];
    // The number takes 5 of the 8 label columns and put_entry adds the rest, so 12 becomes three
    // blanks, 12 and three more blanks.
    std::snprintf(text, sizeof text, "%5d", i);
    set_row_label(i + 1, text);
  }
}

// The sheet shows the first text above the labels, the printed table the
// first or the second by the session's choice: both get the upper line.
void set_label_heading(std::string_view upper, std::string_view lower) {
  Session.matrix_type_texts[0].assign(upper);
  Session.matrix_type_texts[1].assign(upper);
  Session.matrix_type_texts[2].assign(lower);
}

// Tables differ in size, so without this the labels of a larger one would remain behind a smaller
// one, such as 2 descriptive rows after 49 weight rows. cell_texts is not reset here.
void clear_buffer() {
  LagResultsBufferRecord& b = LagResultsBuffer;
  b.values.fill(0);
  b.headings1.fill(' ');
  b.headings2.fill(' ');
  b.row_labels.fill(' ');
  b.titles.fill(' ');
  b.format_codes.fill(0);
}

// The doubles of a table into the cells; a cell to leave empty becomes the
// pattern the sheet shows blank.
void store_double_table(const std::vector<double>& table) {
  const double empty = widen_single_value(std::bit_cast<float>(EMPTY_CELL_BITS));
  for (size_t k = 0; k < table.size(); ++k) {
    // An exact comparison is enough, because the statistics store this very constant in a cell and
    // do no arithmetic on it.
    const double v = table[k] == VALUE_NOT_SHOWN_WIDE ? empty : table[k];
    // The table was computed with its own row count as the leading dimension, so a straight copy
    // keeps the column-after-column order.
    set_f64(LagResultsBuffer.values.data(), k * 8, v);
  }
}

// The cells are packed as 4-byte floats, so the sheet must be shown without SHEET_DOUBLE_CELLS for
// such a table. The markers are converted in the caller's table itself before the copy.
void store_single_table(std::vector<float>& table, int rows, int columns) {
  convert_missing_markers(table, rows, rows, columns);
  for (size_t k = 0; k < table.size(); ++k) set_f32(LagResultsBuffer.values.data(), k * 4, table[k]);
}

// Session.panel_cursor_row must already hold the status row. The row is blanked first because a
// shorter text would leave the tail of a longer one: the computing text has 15 characters, the
// menu prompt 24.
void show_status_text(std::string_view text) {
  const int row = Session.panel_cursor_row;
  blank_columns_at(row, STATUS_COLUMN, 72);
  set_attr_highlight();
  write_text_at(row, STATUS_COLUMN, static_cast<int>(text.size()), text);
  set_attr_normal();
}

void write_label(int row, int column, std::string_view text) {
  set_attr_normal();
  write_text_at(row, column, static_cast<int>(text.size()), text);
}

void write_value(int row, int column, int width, std::string_view text) {
  set_attr_bright();
  write_text_at(row, column, width, text);
  set_attr_normal();
}

// The width is a minimum: 12 in width 3 gives one blank and 12, while a number with more digits
// than the width makes the text longer.
std::string integer_text(int64_t value, int width) {
  char text[24];
  std::snprintf(text, sizeof text, "%*lld", width, static_cast<long long>(value));
  return text;
}

// A single value in a field of the width, as the sheet's numbers show.
std::string real_text(float value, int width) {
  std::vector<uint8_t> text(static_cast<size_t>(width), ' ');
  int16_t column = 1;
  // Two places are kept back for one leading digit and the point: width 8 starts from 6 decimals,
  // as in 0.812345. The next call fits the decimals to larger values.
  int16_t decimals = static_cast<int16_t>(width - 2);
  limit_decimals_to_width(value, width, decimals);
  // The format has to be set first, because format_real_text receives only the value and relies on
  // the text area and column given here.
  set_number_format(0, width, decimals, text, column, 7);
  format_real_text(static_cast<double>(value));
  return std::string(text.begin(), text.end());
}

void draw_summary(float r, float r_square) {
  reset_screen();
  const int height = almon() ? 19 : 18;
  draw_sectioned_window(1, 1, 80, height, 2, height - 10, FRAME_DOUBLE);
  const std::string_view title =
      almon() ? "Almon Polynomial Distributed Lags; Results" : "Polynomial Distributed Lags; Results";
  write_value(2, 4, static_cast<int>(title.size()), title);
  write_label(5, 5, "Dependent Variable: ");
  write_value(5, 25, 8, LagArrays.names[0].view());
  write_label(6, 3, "Independent Variable: ");
  write_value(6, 25, 8, LagArrays.names[1].view());
  write_label(6, 37, "Lag Length: ");
  write_value(6, 49, 3, integer_text(LagSpec.lag_length, 3));
  if (almon()) {
    write_label(6, 56, "Polynomial Order: ");
    write_value(6, 74, 3, integer_text(LagSpec.polynomial_order, 3));
  }
  write_label(8, 12, " Multiple R: ");
  write_value(8, 25, 8, real_text(r, 8));
  write_label(8, 45, R_SQUARE_LABEL);
  write_value(8, 48, 8, real_text(r_square, 8));
  write_label(9, 8, "Number of cases: ");
  write_value(9, 25, 7, integer_text(LagSpec.regression_cases, 7));
  show_file_header_line(FILE_LINE_ROW, RAW_DATA_KEYWORD, Session.input_file_name.view(),
                        Session.data_file_header.view());
  // This is the status row for show_status_text. With one item per row from row 13, the four Almon
  // items end at 16 and the status goes to 18; three items end at 15 and it goes to 17.
  Session.panel_cursor_row = almon() ? 18 : 17;
}

void print_text(int column, std::string_view text) {
  put_print_text(column, static_cast<int>(text.size()), text);
}

void print_real(int column, int width, float value) {
  print_text(column, real_text(value, width));
}

// Each line is composed between clear_print_line and print_line, so a text put before the clearing
// would be lost. The two variable labels are 20 and 22 characters long and start in columns 3 and
// 1, so both names line up in column 23.
void print_summary(float r, float r_square) {
  show_status_text(TEXT_PRINTING);
  const FixedText<VARIABLE_NAME_SIZE>& dependent = LagArrays.names[0];
  const FixedText<VARIABLE_NAME_SIZE>& independent = LagArrays.names[1];
  skip_print_lines(1);
  clear_print_line();
  print_text(1, almon() ? "ALMON POLYNOMIAL DISTRIBUTED LAGS" : "UNCONSTRAINED POLYNOMIAL DISTRIBUTED LAGS");
  print_line();
  skip_print_lines(1);
  clear_print_line();
  print_text(3, "Dependent Variable: ");
  print_text(23, dependent.view());
  print_line();
  clear_print_line();
  print_text(1, "Independent Variable: ");
  print_text(23, independent.view());
  print_text(38, "Lag Length: ");
  print_text(50, integer_text(LagSpec.lag_length, 3));
  if (almon()) {
    print_text(56, "Polynomial Order: ");
    print_text(74, integer_text(LagSpec.polynomial_order, 2));
  }
  print_line();
  skip_print_lines(1);
  clear_print_line();
  print_text(1, "Multiple R: ");
  print_real(13, 7, r);
  print_line();
  clear_print_line();
  print_text(1, "  R-Square: ");
  print_real(13, 7, r_square);
  print_line();
  clear_print_line();
  print_text(1, "Number of cases:");
  print_text(18, integer_text(LagSpec.regression_cases, 6));
  print_line();
  skip_print_lines(2);
}

// The alpha weights are offered for the Almon method only, since no polynomial is fitted
// otherwise. The order of the items must match MENU_KEYS, and the count must match the one in
// choose_table.
std::vector<uint8_t> menu_template() {
  if (almon())
    return build_menu_template(MENU_ROW, 1,
                               {{MENU_COLUMN, {ITEM_DESCRIPTIVE, ITEM_WEIGHTS, ITEM_ANOVA, ITEM_ALPHA}}});
  return build_menu_template(MENU_ROW, 1, {{MENU_COLUMN, {ITEM_DESCRIPTIVE, ITEM_WEIGHTS, ITEM_ANOVA}}});
}

// Item number k of the menu stands for the key at index k - 1. The alpha key comes last so that
// the three-item menu can use the same array.
constexpr std::array<char, 4> MENU_KEYS = {LAG_TABLE_DESCRIPTIVE, LAG_TABLE_WEIGHTS, LAG_TABLE_ANOVA,
                                           LAG_TABLE_ALPHA};

// The menu until a table is chosen (its key) or Esc (0).
char choose_table(int& item_row) {
  const std::vector<uint8_t> menu = menu_template();
  const int items = almon() ? 4 : 3;
  std::vector<uint8_t> grid;
  for (int k = 1; k <= items; ++k) grid.push_back(static_cast<uint8_t>(k));
  int col = 1, exit_code = 0;
  uint32_t marks = 0;
  // The row belongs to the caller and is kept between calls, so it is brought into the menu's
  // range before use.
  item_row = std::clamp(item_row, 1, items);
  uint8_t item = static_cast<uint8_t>(item_row);
  int16_t key = 0;
  // This first call is made before a key is read, with key 0, so that the menu is on the screen
  // when the loop starts waiting.
  run_menu(MENU_SINGLE, 1, 0, key, item_row, col, items, 1, 0, menu, grid, marks, item, exit_code);
  for (;;) {
    show_status_text(TEXT_SELECT_OUTPUT);
    show_scroll_arrows(MENU_ROW, 1, 1);
    int16_t code = 0;
    const int kind = read_key_code(code);
    if (kind == 2) return 0;
    key = code;
    if (kind == 1) {
      // A key of this kind goes to the menu but never selects a table: exit_code is not looked at
      // and the loop reads on.
      run_menu(MENU_SINGLE, 0, 1, key, item_row, col, items, 1, 0, menu, grid, marks, item, exit_code);
      continue;
    }
    // Space and Enter take the current item; item counts from 1, the key array from 0.
    if (code == ' ' || code == '\r') return MENU_KEYS[static_cast<size_t>(item - 1)];
    // Capital letters are accepted by turning them into the small letters that the items use, so D
    // acts as d.
    key = code >= 'A' && code <= 'Z' ? static_cast<int16_t>(code + ('a' - 'A')) : code;
    run_menu(MENU_SINGLE, 0, 0, key, item_row, col, items, 1, 0, menu, grid, marks, item, exit_code);
    // A letter that belongs to an item selects it at once, without Enter. Other keys leave
    // MENU_NOT_MINE and the loop goes on.
    if (exit_code != MENU_NOT_MINE) return MENU_KEYS[static_cast<size_t>(item - 1)];
  }
}

// The sheet of the table until the user leaves it with Esc.
void show_lag_table(char key) {
  show_status_text(TEXT_COMPUTING);
  // The table is computed once, before the loop. Changing the number width only shows the same
  // buffer again.
  const LagTableShape shape = build_lag_table(key);
  LagResultsBufferRecord& b = LagResultsBuffer;
  // The width must not exceed LAG_WIDE_NUMBERS, because cell_texts reserves just that many bytes
  // for each cell.
  int number_width = shape.number_width;
  // The position is declared outside the loop so that it is handed back to the sheet when the
  // sheet is shown again.
  int16_t row = 1, column = 1;
  for (;;) {
    int16_t key_out = 0;
    const int16_t left =
        show_results_sheet(b.values, b.cell_texts, b.format_codes, b.headings1, b.headings2, b.row_labels,
                           b.titles, static_cast<int16_t>(shape.rows), static_cast<int16_t>(shape.columns),
                           static_cast<int16_t>(shape.rows), static_cast<int16_t>(shape.columns), 16,
                           static_cast<int16_t>(shape.columns), 10, static_cast<int16_t>(number_width + 2),
                           static_cast<int16_t>(shape.title.size()), 1, Session.output_mode,
                           LAG_HEADING_LENGTH, static_cast<int16_t>(number_width), LAG_HEADING_LENGTH,
                           shape.options, 0, nullptr, nullptr, nullptr, key_out, row, column);
    if (left == 1) return;
    // F8 switches between widths 16 and 8; the column width follows as the number width plus 2, so
    // 18 or 10. After another key that returns here, the sheet reappears with the width unchanged.
    if (key_out == SCAN_F8)
      number_width = number_width == LAG_WIDE_NUMBERS ? LAG_NARROW_NUMBERS : LAG_WIDE_NUMBERS;
  }
}

}  // namespace

// Up to 99999 the text fills exactly the 8 columns of a heading: 2 for "t(", 5 for the number and
// 1 for ")". With six digits it has 9 characters and put_entry cuts off the closing bracket.
std::string lag_t_heading(int32_t df) {
  return "t(" + integer_text(df, 5) + ")";
}

// The shape starts with the settings of the two weight tables, four columns of doubles, and the
// other cases override them. A key that has no case of its own gives the regression weights. The
// titles are literals, so the view in the returned shape stays valid.
LagTableShape build_lag_table(char key) {
  clear_buffer();
  LagResultsBufferRecord& b = LagResultsBuffer;
  LagTableShape shape;
  shape.columns = LAG_WEIGHT_COLUMNS;
  shape.options = SHEET_DOUBLE_CELLS;
  const std::string t_heading = lag_t_heading(lag_residual_df());
  switch (key) {
    case LAG_TABLE_DESCRIPTIVE: {
      shape.title = "Means and Standard Deviations";
      shape.rows = LAG_DESCRIPTIVE_ROWS;
      shape.columns = LAG_DESCRIPTIVE_COLUMNS;
      shape.options = SHEET_DOUBLE_CELLS | SHEET_COLUMN_FORMATS;
      // The first width follows the precision of the data file: 8-byte values start wide, others
      // narrow.
      shape.number_width = DataFileLayout.value_size == 8 ? LAG_WIDE_NUMBERS : LAG_NARROW_NUMBERS;
      std::vector<double> table(LAG_DESCRIPTIVE_ROWS * LAG_DESCRIPTIVE_COLUMNS);
      compute_lag_descriptives(table, LAG_DESCRIPTIVE_ROWS);
      store_double_table(table);
      set_headings({{"", "  Mean  "}, {"", " St.Dv. "}, {"", "Minimum "}, {"", "Maximum "}});
      set_label_heading("", "Variable");
      set_row_label(1, LagArrays.names[0].view());
      set_row_label(2, LagArrays.names[1].view());
      break;
    }
    case LAG_TABLE_ANOVA: {
      shape.title = "Analysis of Variance";
      shape.rows = LAG_ANOVA_ROWS;
      shape.columns = LAG_ANOVA_COLUMNS;
      // This replaces the options set above instead of adding to them, because the analysis of
      // variance is stored as floats and must not carry SHEET_DOUBLE_CELLS.
      shape.options = SHEET_COLUMN_FORMATS;
      shape.number_width = LAG_NARROW_NUMBERS;
      std::vector<float> table(LAG_ANOVA_ROWS * LAG_ANOVA_COLUMNS);
      compute_lag_anova(table, LAG_ANOVA_ROWS);
      store_single_table(table, LAG_ANOVA_ROWS, LAG_ANOVA_COLUMNS);
      // The degrees of freedom are whole numbers.
      b.format_codes[1] = -LAG_NARROW_NUMBERS;
      set_headings({{"Sums of ", "Squares "},
                    {"", "  df    "},
                    {"  Mean  ", " Square "},
                    {"", "   F    "},
                    {"", "   p    "}});
      set_label_heading("", "Effect ");
      set_row_label(1, "Regress.");
      set_row_label(2, "Residual");
      set_row_label(3, " Total  ");
      break;
    }
    case LAG_TABLE_ALPHA: {
      shape.title = "Alpha Weights";
      // One row for each degree from 0, so order 2 gives the rows 0, 1 and 2.
      shape.rows = LagSpec.polynomial_order + 1;
      std::vector<double> table(static_cast<size_t>(shape.rows * LAG_WEIGHT_COLUMNS));
      compute_alpha_weights(table, shape.rows);
      store_double_table(table);
      set_headings({{"  Alpha ", " Weight "}, {"Standard", " Error  "}, {"", t_heading}, {"", "  p     "}});
      set_label_heading("poly-   ", "nomial  ");
      set_number_labels(shape.rows);
      break;
    }
    default: {
      shape.title = "Regression Weights";
      // Lag 0 has a row too: length 4 gives 5 rows, and the longest lag, 48, gives 49, which is
      // exactly LAG_TABLE_ROWS.
      shape.rows = LagSpec.lag_length + 1;
      std::vector<double> table(static_cast<size_t>(shape.rows * LAG_WEIGHT_COLUMNS));
      compute_regression_weights(table, shape.rows);
      store_double_table(table);
      set_headings({{"Regressn", " Weight "}, {"Standard", " Error  "}, {"", t_heading}, {"", "  p     "}});
      set_label_heading("", "Lag     ");
      set_number_labels(shape.rows);
      break;
    }
  }
  put_entry(b.titles, 0, SHEET_TITLE_LENGTH, shape.title);
  return shape;
}

// Each round redraws the whole summary, because the sheet has used the screen in between. item_row
// lives outside the loop to keep the menu position.
int16_t estimate_lag_model() {
  HelpSelector.page = 2;
  bool printed = false;
  int item_row = 1;
  for (;;) {
    show_status_text(TEXT_COMPUTING);
    float r = 0, r_square = 0;
    compute_multiple_r(r, r_square);
    Session.panel_cursor_row = 11;
    draw_summary(r, r_square);
    if (!printed && Session.output_mode != 1 && Session.report_style > 1) print_summary(r, r_square);
    // Set after the first round whether or not anything was printed, so going back from a table
    // never prints the summary later.
    printed = true;
    const char key = choose_table(item_row);
    if (key == 0) return 1;
    show_lag_table(key);
  }
}

}  // namespace qex
