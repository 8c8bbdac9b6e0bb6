/*
 * Shows the summary of a canonical analysis and runs the menu of its reports, score saving and
 * plots. show_canonical_results turns a failed status into an error screen; otherwise it fills
 * g_state from CanonicalModel and CanonicalResults, and the drawing, printing and menu functions
 * read it from there. Each chosen code goes to run_item, whose result decides whether the summary
 * is drawn again before the next choice. In batch printing the same loop takes its codes from a
 * fixed list instead of the keyboard.
 */
#include "modules/canonical/canonical_results.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "frame/key_reader.h"
#include "frame/menu_driver.h"
#include "frame/option_flags.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "modules/canonical/canonical_analysis.h"
#include "modules/canonical/canonical_scores_save.h"
#include "modules/canonical/canonical_spec.h"
#include "modules/canonical/canonical_tables.h"
#include "services/analysis_helpers.h"
#include "services/case_weight.h"
#include "services/data_file_dialogs.h"
#include "services/number_format.h"
#include "services/output_channel.h"
#include "services/results_sheet.h"
#include "services/work_markers.h"

namespace qex {

// The plots are reached through these pointers, not called directly; while one is null, its menu
// items show the "not available" message.
CanonicalResultSlotsRecord CanonicalResultSlots;

namespace {

constexpr int MENU_ROW = 16;
constexpr int HINT_ROW = 13;
constexpr std::string_view TEXT_TITLE = "Canonical Analysis Results";
constexpr std::string_view TEXT_PRINT_TITLE = "CANONICAL ANALYSIS RESULTS";
// The digits only hold places for the values. Written at column 3, the first group starts at
// column 16 and the second at 39, where the numbers are put over them. The text is 47 characters
// long, so TEXT_DF follows at column 50.
constexpr std::string_view TEXT_R_LINE = "Canonical R: 12345678   Chi-Square: 12345678   ";
// From column 50 the group 1234 falls on columns 56 to 59, the bracket on 60 and the p value on
// 68. A changed text needs new columns in both print_summary and draw_summary.
constexpr std::string_view TEXT_DF = "df = (1234)   p = ";
constexpr std::string_view TEXT_CASES = "Number of valid cases: ";
constexpr std::string_view TEXT_HEADING_1 = "No. of    Variance         Total redundancy";
constexpr std::string_view TEXT_HEADING_2 = "vars.     extracted        given the other set";
constexpr std::string_view TEXT_HINT = " Select output; <esc> - previous ";
constexpr std::string_view TEXT_PRINTING = " Printing; please wait ... ";
constexpr std::string_view TEXT_ERROR = " ERROR; see explanation below for details ";
constexpr std::string_view TEXT_ILL_1 = "The correlation matrix of selected variables is ill ";
constexpr std::string_view TEXT_ILL_2 = "conditioned and cannot";
constexpr std::string_view TEXT_ILL_3 = "be inverted.   ";
constexpr std::string_view TEXT_NEGATIVE = "be inverted.   A negative Eigenvalue was encountered.";
constexpr std::string_view TEXT_INTERRUPTED = "Data processing interrupted...";
constexpr std::string_view TEXT_ONLY_RAW = "Only for raw data file input; current input file is ";
constexpr std::string_view TEXT_A_MATRIX = "a correlation matrix";
constexpr std::string_view TEXT_ONE_ROOT = "Nothing to plot; there is only one canonical root ";
constexpr std::string_view TEXT_MATRIX_PLOT = "Nothing to plot; input file is a correlation matrix ";

// The order of the items matters: these six answer to codes 1 to 6 in run_item, and the three on
// the right to 7 to 9.
const std::vector<std::string_view> LEFT_ITEMS{
    "r - coRRelations within and between sets", "e - Eigenvalues",
    "w - canonical Weights for left and right set", "f - Factor structures and redundancies",
    "c - Chi square tests/successive roots", "s - Save canonical scores"};
const std::vector<std::string_view> RIGHT_ITEMS{"1 - plot of eigenvalues", "2 - plot of canonical corrs",
                                                "3 - scatterplot of can.corr."};

// What the functions of one visit share. All but row and col is set anew at each visit, so the
// menu opens again at the item where the cursor was left.
struct ResultsState {
  int larger = 0;
  int roots = 0;
  bool left_first = false;
  bool first_print = true;
  bool auto_print = false;
  // Index of the next report in the unattended sequence.
  int auto_step = 0;
  int row = 1;
  int col = 1;
  // Single-precision copies of the first root's results, for the screen and the printed summary.
  float r1 = 0.0f;
  float chi1 = 0.0f;
};
ResultsState g_state;

void write_at(int row, int column, std::string_view text) {
  write_text_at(row, column, static_cast<int>(text.size()), text);
}

// The place comes from set_text_pos, so the position argument is a mere dummy here; print_real_at,
// which fills the print line, passes its real column in it.
void show_real(int row, int column, float value) {
  set_text_pos(row, column);
  set_attr_bright();
  int16_t at = 1;
  put_print_real_auto(value, 8, at, FMT_SCREEN);
  set_attr_normal();
}

void show_int(int row, int column, int32_t value, int width) {
  set_text_pos(row, column);
  set_attr_bright();
  int16_t length = 0, at = 1;
  emit_long_field(value, width, length, at, FMT_SCREEN);
  set_attr_normal();
}

// The column is 0 because the value goes to the screen position just set; print_set_line gives a
// real print column instead.
void show_double(int row, int column, double value) {
  set_text_pos(row, column);
  set_attr_bright();
  put_print_double(value, 0);
  set_attr_normal();
}

bool matrix_input() { return CanonicalSpec.input_kind == INPUT_MATRIX; }

// The degrees of freedom of the test of all roots together, the product of the set sizes: 3 left
// and 5 right variables give 15.
int16_t first_df() { return static_cast<int16_t>(CanonicalModel.left_count * CanonicalModel.right_count); }

// p of the first root's test: 0 when its chi-square is not computed.
float first_p() {
  // An exact comparison is right here, since show_canonical_results assigns this very constant
  // when the test is missing.
  return g_state.chi1 == CORRELATION_MISSING ? 0.0f : chi_square_pvalue(g_state.chi1, first_df());
}

void print_real_at(int column, float value) {
  int16_t at = static_cast<int16_t>(column);
  put_print_real_auto(value, 8, at, FMT_LINE);
}

// variance and redundancy come as fractions and are printed as percentages: 0.42 appears as 42.
// The columns match those of the two heading lines.
void print_set_line(int column, std::string_view name, int count, double variance, double redundancy) {
  put_print_text(column, static_cast<int>(name.size()), name);
  put_print_int(16, 3, static_cast<int16_t>(count));
  put_print_double(100.0 * variance, 25);
  put_print_text(37, 1, "%");
  put_print_double(100.0 * redundancy, 43);
  put_print_text(55, 1, "%");
  print_line();
}

void print_summary() {
  set_attr_highlight();
  write_at(HINT_ROW, 6, TEXT_PRINTING);
  set_attr_normal();
  output_page_break();
  skip_print_lines(2);
  put_print_text(3, static_cast<int>(TEXT_PRINT_TITLE.size()), TEXT_PRINT_TITLE);
  print_line();
  skip_print_lines(2);
  // The texts go into the print line first and the values after them, so that the numbers replace
  // the placeholder digits; print_line then sends the finished line.
  put_print_text(3, static_cast<int>(TEXT_R_LINE.size()), TEXT_R_LINE);
  put_print_text(50, static_cast<int>(TEXT_DF.size()), TEXT_DF);
  print_real_at(16, g_state.r1);
  print_real_at(39, g_state.chi1);
  put_print_int(56, 4, first_df());
  put_print_text(60, 1, ")");
  print_real_at(68, first_p());
  print_line();
  skip_print_lines(1);
  put_print_text(3, static_cast<int>(TEXT_CASES.size()), TEXT_CASES);
  {
    // TEXT_CASES is 23 characters long from column 3, which puts the count at column 26.
    int16_t at = 26, length = 0;
    emit_long_field(static_cast<int32_t>(CanonicalSpec.valid_cases), 6, length, at, FMT_LINE);
  }
  // With weighting on, the number of valid cases is a weighted one, so the count of distinct cases
  // is added beside it.
  if (WeightSpec.on != 0) {
    int16_t at = 34;
    put_unweighted_count(CanonicalSpec.distinct_valid_cases, at);
  }
  print_line();
  skip_print_lines(1);
  put_print_text(16, static_cast<int>(TEXT_HEADING_1.size()), TEXT_HEADING_1);
  print_line();
  put_print_text(16, static_cast<int>(TEXT_HEADING_2.size()), TEXT_HEADING_2);
  print_line();
  const RedundancyTotalsRecord& t = RedundancyTotals;
  print_set_line(4, "Left set: ", CanonicalModel.left_count, t.left_variance, t.left_redundancy);
  print_set_line(3, "Right set:", CanonicalModel.right_count, t.right_variance, t.right_redundancy);
  skip_print_lines(2);
}

void draw_summary() {
  clear_print_line();
  // Set back at every redraw, and a redraw follows each item that ran, so what one report leaves
  // in these shared texts does not reach the next.
  Session.matrix_type_texts[0].assign("        ");
  Session.matrix_type_texts[1].assign("        ");
  Session.matrix_type_texts[2].assign("variable");
  reset_screen();
  const bool matrix = matrix_input();
  show_file_header_line(23, matrix ? " MATRIX " : "RAW DATA ",
                        matrix ? Session.matrix_file_name.view() : Session.input_file_name.view(),
                        matrix ? Session.matrix_file_header.view() : Session.data_file_header.view());
  set_attr_normal();
  write_at(2, 6, TEXT_TITLE);
  write_at(5, 3, TEXT_R_LINE);
  write_at(5, 50, TEXT_DF);
  show_real(5, 16, g_state.r1);
  show_real(5, 39, g_state.chi1);
  show_int(5, 56, first_df(), 4);
  write_at(5, 60, ")");
  show_real(5, 68, first_p());
  write_at(6, 3, TEXT_CASES);
  show_int(6, 26, static_cast<int32_t>(CanonicalSpec.valid_cases), 6);
  write_at(8, 16, TEXT_HEADING_1);
  write_at(9, 16, TEXT_HEADING_2);
  const RedundancyTotalsRecord& t = RedundancyTotals;
  write_at(10, 4, "Left set: ");
  show_int(10, 16, CanonicalModel.left_count, 3);
  show_double(10, 25, 100.0 * t.left_variance);
  write_at(10, 37, "%");
  show_double(10, 43, 100.0 * t.left_redundancy);
  write_at(10, 55, "%");
  write_at(11, 3, "Right set:");
  show_int(11, 16, CanonicalModel.right_count, 3);
  show_double(11, 25, 100.0 * t.right_variance);
  write_at(11, 37, "%");
  show_double(11, 43, 100.0 * t.right_redundancy);
  write_at(11, 55, "%");
  // Rules under the title and above the menu (row 14, whose ends become the
  // corners when the scores clear the lower part).
  set_attr_frame();
  draw_sectioned_window(1, 1, 80, 22, 2, 9, FRAME_DOUBLE);
  set_attr_normal();
  // Redraws come after every item, but first_print lets the summary be printed only once in a
  // visit.
  if (Session.output_mode > 1 && g_state.first_print && Session.report_style > 1) {
    print_summary();
    g_state.first_print = false;
  }
  // print_summary leaves its waiting message in this row, so the row is blanked before the hint is
  // written.
  blank_columns_at(HINT_ROW, 6, 72);
  set_attr_highlight();
  write_at(HINT_ROW, 6, TEXT_HINT);
  set_attr_normal();
}

void show_error_screen(int16_t status) {
  set_attr_highlight();
  write_at(12, 6, TEXT_ERROR);
  set_attr_normal();
  clear_rows(18, 7);
  // An interrupted run is reported on the screen only; the matrix errors also go to the report
  // when output is on.
  if (status == ANALYSIS_INTERRUPTED) {
    write_at(18, 1, TEXT_INTERRUPTED);
  } else {
    write_at(18, 1, TEXT_ILL_1);
    // TEXT_ILL_1 fills columns 1 to 52 with its closing blank, so the sentence goes on at 53, on
    // the screen and in print.
    write_at(18, 53, TEXT_ILL_2);
    const std::string_view second = status == ANALYSIS_NEGATIVE_EIGENVALUE ? TEXT_NEGATIVE : TEXT_ILL_3;
    write_at(19, 1, second);
    if (Session.output_mode > 1) {
      output_page_break();
      skip_print_lines(2);
      put_print_text(1, static_cast<int>(TEXT_ILL_1.size()), TEXT_ILL_1);
      put_print_text(53, static_cast<int>(TEXT_ILL_2.size()), TEXT_ILL_2);
      print_line();
      put_print_text(1, static_cast<int>(second.size()), second);
      print_line();
      skip_print_lines(2);
    }
  }
  beep_times(1);
  wait_key_at(25, 1);
}

// A refusal on the bottom rows with one beep; the menu stays.
void refuse(int row, std::string_view first, std::string_view second) {
  // Clears from the given row through row 25: 3 rows from row 23, 2 rows from row 24.
  clear_rows(row, 26 - row);
  write_at(row, 1, first);
  if (!second.empty()) write_at(row, 1 + static_cast<int>(first.size()), second);
  beep_times(1);
}

// Runs item code; false when it refused (the summary is not rebuilt).
bool run_item(int code) {
  // Passed on to the tables so that they print without waiting for the user.
  const uint16_t options = g_state.auto_print ? SHEET_AUTO_PRINT : 0;
  if (code != 6) {
    blank_columns_at(HINT_ROW, 6, 72);
    show_output_wait(HINT_ROW, 6, Session.output_mode);
  }
  switch (code) {
    case 1:
      show_correlation_tables(g_state.left_first, options);
      return true;
    case 2:
      show_eigenvalue_table(options);
      return true;
    case 3:
      show_weight_tables(g_state.left_first, options);
      return true;
    case 4:
      show_structure_tables(g_state.left_first, options);
      return true;
    case 5:
      show_successive_roots_table(g_state.left_first, options);
      return true;
    case 6:
      // Scores need the values of single cases, which a correlation matrix does not hold.
      if (matrix_input()) {
        refuse(23, TEXT_ONLY_RAW, TEXT_A_MATRIX);
        return false;
      }
      clear_rows(15, 11);
      set_attr_frame();
      // The lower left and lower right corners of the PC character set; they close the frame at
      // row 14 after the rows below it were cleared.
      write_char_at(14, 1, 0xC0);
      write_char_at(14, 80, 0xD9);
      set_attr_normal();
      save_canonical_scores(g_state.left_first ? 1 : 0, static_cast<int16_t>(g_state.larger),
                            static_cast<int16_t>(g_state.roots));
      return true;
    case 7:
    case 8:
      // One variable in either set is enough to bring this about: 1 left and 6 right variables
      // have a single root.
      if (g_state.roots < 2) {
        refuse(24, TEXT_ONE_ROOT, "");
        return false;
      }
      if (CanonicalResultSlots.root_plot == nullptr) {
        show_numbered_message(MESSAGE_NOT_AVAILABLE);
      } else {
        // Code 7 becomes 1, PLOT_EIGENVALUES, and code 8 becomes 2, PLOT_CORRELATIONS.
        CanonicalResultSlots.root_plot(static_cast<int16_t>(code - 6));
      }
      return true;
    case 9:
      if (matrix_input()) {
        refuse(24, TEXT_MATRIX_PLOT, "");
        return false;
      }
      if (CanonicalResultSlots.variable_plot == nullptr) {
        show_numbered_message(MESSAGE_NOT_AVAILABLE);
      } else {
        CanonicalResultSlots.variable_plot();
      }
      return true;
    default:
      return false;
  }
}

}  // namespace

// Returns after the error screen, on Esc, or when the unattended reports are done.
void show_canonical_results(int16_t status) {
  HelpSelector.page = 3;
  InterruptGuard.on = 1;
  const int n1 = CanonicalModel.left_count;
  const int n2 = CanonicalModel.right_count;
  // Stands before the status check, so the matrix of both sets is converted after a failed
  // analysis too.
  convert_canonical_matrix(n1 + n2);
  if (status != ANALYSIS_OK) {
    show_error_screen(status);
    return;
  }
  ResultsState& st = g_state;
  st.larger = std::max(n1, n2);
  st.roots = std::min(n1, n2);
  // With sets of equal size this is false, and the right set counts as the larger.
  st.left_first = n1 > n2;
  // Batch mode alone is not enough: without printed output the menu waits for keys as usual.
  st.auto_print = CanonicalModel.printing_mode == CANONICAL_PRINTING_BATCH && Session.output_mode > 1 &&
                  Session.report_style > 1;
  st.auto_step = 0;
  st.first_print = true;
  st.r1 = static_cast<float>(CanonicalResults.canonical_r[0]);
  // The missing mark is exchanged for its single-precision counterpart instead of being cast, so
  // that the equality test in first_p finds it.
  st.chi1 = CanonicalResults.chi_square[0] == CORRELATION_MISSING_WIDE
                ? CORRELATION_MISSING
                : static_cast<float>(CanonicalResults.chi_square[0]);

  const std::vector<uint8_t> menu = build_menu_template(MENU_ROW, 1, {{4, LEFT_ITEMS}, {51, RIGHT_ITEMS}});
  int rows = 0, cols = 0;
  const std::vector<uint8_t> grid = build_menu_grid(menu, rows, cols);
  bool rebuild = true;
  for (;;) {
    if (rebuild) draw_summary();
    uint32_t marks = 0;
    uint8_t item = 0;
    int exit_code = MENU_STAY;
    int16_t key = 0;
    // This call shows the menu at the remembered row and column; the one in the key loop, with 0
    // as its second argument, handles a single key.
    run_menu(MENU_SINGLE, 1, 0, key, st.row, st.col, rows, cols, 0, menu, grid, marks, item, exit_code);
    show_scroll_arrows(MENU_ROW, 1, 1);
    int chosen = 0;
    if (st.auto_print) {
      // Unattended: the four reports in turn, then back as with Esc.
      constexpr int steps[] = {2, 3, 4, 5};
      // The fifth pass ends the visit, after eigenvalues, weights, structures and successive
      // roots. No key is read in this branch.
      if (st.auto_step >= 4) return;
      chosen = steps[st.auto_step++];
    } else {
      for (;;) {
        const int kind = read_key_code(key);
        // Any key wipes a refusal left in these rows.
        clear_rows(23, 2);
        if (kind == 2) return;
        if (kind == 0 && (key == ' ' || key == '\r')) {
          // The grid is stored column by column: with 6 rows, the top item of the second column
          // has index (2 - 1) * 6 + 1 - 1 = 6.
          chosen = grid[static_cast<size_t>((st.col - 1) * rows + st.row - 1)];
          break;
        }
        // Item letters work in either case.
        if (kind == 0) key = static_cast<int16_t>(std::tolower(static_cast<unsigned char>(key)));
        // Cleared before each key, so that an item reported for an earlier key is not taken as a
        // new choice.
        item = 0;
        run_menu(MENU_SINGLE, 0, kind == 1 ? 1 : 0, key, st.row, st.col, rows, cols, 0, menu, grid, marks, item,
                 exit_code);
        // Only an ordinary character can choose an item here; keys of kind 1 just go to the menu
        // driver.
        if (kind == 0 && exit_code == MENU_STAY && item != 0) {
          chosen = item;
          break;
        }
      }
    }
    // After a refusal the screen is left as it is, so the message stays readable until the next
    // key.
    rebuild = run_item(chosen);
  }
}

}  // namespace qex
