/*
 * Fills the counts in CanonicalSpec and the statistics in CanonicalData from a pass over the raw
 * data or from a stored correlation matrix, and lets the user review them before the analysis goes
 * on. read_canonical_data draws the header, runs the matching reader and, when that succeeds,
 * enters the review loop, which ends with continue or back. The pass and the sheets work through
 * the global item records of the reliability library, so counts are copied from there after the
 * pass and statistics are copied there before they are shown. The statistics arrays are used from
 * element 1 on.
 */
#include "modules/canonical/canonical_data.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/key_reader.h"
#include "frame/menu_driver.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "modules/canonical/canonical_panel.h"
#include "modules/canonical/canonical_spec.h"
#include "modules/reliability/correlation_matrix_file.h"
#include "modules/reliability/item_data_pass.h"
#include "modules/reliability/item_sheets.h"
#include "modules/reliability/reliability_spec.h"
#include "services/analysis_helpers.h"
#include "services/case_weight.h"
#include "services/file_units.h"
#include "services/output_channel.h"

namespace qex {

namespace {

constexpr int REVIEW_MENU_ROW = 10;
constexpr int REVIEW_MENU_COLUMN = 9;
constexpr std::string_view TEXT_TOO_MANY_MISSING = "WARNING: too many missing cases and/or null variances";
constexpr std::string_view TEXT_MORE_INFORMATION =
    "press any key to get more information or <esc> to main menu";
constexpr std::string_view TEXT_NOT_ENOUGH = "NOT ENOUGH VALID CASES (";
constexpr std::string_view TEXT_PRESS_KEY = "press any key to continue ...";
constexpr std::string_view TEXT_READING_ERRORS = "READING ERRORS; start again using another data file";
// The ddd is a placeholder that read_canonical_data overwrites with the count: it stands at offset
// 30, which is column 36 when the text starts at column 6.
constexpr std::string_view TEXT_END_OF_READING = "End of reading; submatrix for ddd variables is extracted";
constexpr std::string_view TEXT_REVIEW_HINT = "<cr> - continue     <esc> - previous";
// The literal is split because a hex escape takes in the hex digits that follow it, and the d
// would otherwise become part of the escape before it.
constexpr std::string_view TEXT_SD_N_MINUS_1 =
    "n - SD=\xFB(\xE4"
    "d\xFD/[N-1])";
// The two trailing blanks make this text as long as the one above, so the menu item keeps its
// width when the divisor is switched.
constexpr std::string_view TEXT_SD_N =
    "n - SD=\xFB(\xE4"
    "d\xFD/[N])  ";

bool matrix_input() {
  return CanonicalSpec.input_kind == INPUT_MATRIX;
}

// The count sizes the subspans and copies below, so it is held within 0 and
// MAX_CANONICAL_VARIABLES; a negative one converted to size_t unclamped would be huge.
size_t p_count() {
  return static_cast<size_t>(std::clamp<int16_t>(CanonicalSpec.selected_count, 0, MAX_CANONICAL_VARIABLES));
}

// Goes back to the normal attribute, so what is written next is not highlighted.
void write_highlight(int row, int column, std::string_view text) {
  set_attr_highlight();
  write_text_at(row, column, static_cast<int>(text.size()), text);
  set_attr_normal();
}

void write_bright(int row, int column, std::string_view text) {
  set_attr_bright();
  write_text_at(row, column, static_cast<int>(text.size()), text);
  set_attr_normal();
}

void print_text_line(std::string_view text) {
  skip_print_lines(1);
  clear_print_line();
  put_print_text(1, static_cast<int>(text.size()), text);
  print_line();
  skip_print_lines(1);
}

void print_counts(float substituted) {
  const CanonicalSpecRecord& s = CanonicalSpec;
  print_case_counts({static_cast<double>(s.file_cases_copy), static_cast<double>(s.cases_read),
                     static_cast<double>(s.valid_cases), s.distinct_valid_cases, s.missing_data == MISSING_MEANS,
                     static_cast<double>(substituted)},
                    "valid cases accepted", 33);
}

// A failed pass: not enough cases, or the warning and, on a key other than
// Esc, the variables' means.
void report_failed_pass(int m) {
  const int64_t n = CanonicalSpec.valid_cases;
  clear_rows(m + 1, 3);
  beep_times(1);
  // The same limit as in prepare_correlation_pass; with more cases than this the pass reported
  // some other problem, and the means sheet is offered to look for it.
  if (n <= 2) {
    const std::string text = std::string(TEXT_NOT_ENOUGH) + std::to_string(n) + ")";
    write_highlight(m, 1, text);
    write_highlight(m + 2, 1, TEXT_PRESS_KEY);
    if (output_on()) print_text_line(text);
    wait_for_key();
    return;
  }
  write_highlight(m, 1, TEXT_TOO_MANY_MISSING);
  write_highlight(m + 2, 1, TEXT_MORE_INFORMATION);
  if (output_on()) print_text_line(TEXT_TOO_MANY_MISSING);
  int16_t code = 0;
  if (read_key_code(code) == 2) return;
  char title[48];
  // The text has 23 characters and the number at most 19 digits, which fits the 48 bytes with the
  // closing null.
  std::snprintf(title, sizeof title, "Number of valid cases: %7lld", static_cast<long long>(n));
  // The means sheet reads the item arrays, so they must hold the numbers of this pass before it
  // opens.
  lend_statistics_to_item_sheets();
  // The stored standard deviations (divisor N) are shown here.
  const int16_t divisor = Session.sd_divisor;
  Session.sd_divisor = SD_DIVISOR_N;
  show_means_sheet(title);
  // Put back so that the divisor chosen in the review menu outlives this sheet.
  Session.sd_divisor = divisor;
}

}  // namespace

std::string canonical_segment_title(bool covariances, int s) {
  return "Segment " + std::to_string(s) + (covariances ? " Covariances" : " Correlations");
}

// Makes copies, so after a new pass or matrix the item arrays are stale until this runs again; the
// item count, valid cases and item names held there before are overwritten.
void lend_statistics_to_item_sheets() {
  const size_t p = p_count();
  const CanonicalDataRecord& d = CanonicalData;
  ReliabilityArraysRecord& a = ReliabilityArrays;
  ReliabilitySpec.item_count = static_cast<int16_t>(p);
  ReliabilitySpec.valid_cases = CanonicalSpec.valid_cases;
  // Copying p + 1 elements takes in the unused element 0 and keeps the subscripts equal on both
  // sides; for p = 3 the matrix needs 3 * 4 / 2 + 1 = 7 elements.
  std::copy_n(d.variables.begin(), p + 1, a.items.begin());
  std::copy_n(d.means.begin(), p + 1, a.means.begin());
  std::copy_n(d.deviations.begin(), p + 1, a.deviations.begin());
  std::copy_n(d.matrix.begin(), p * (p + 1) / 2 + 1, a.matrix.begin());
  for (size_t i = 1; i <= p; ++i)
    set_item_name(static_cast<int>(i),
                  std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(d.names[i].data()), VARIABLE_NAME_SIZE));
}

int show_input_header() {
  const CanonicalSpecRecord& s = CanonicalSpec;
  clear_rows(1, get_row_from_bottom(0));
  const bool selection = Session.selection_active != 0;
  // An active selection moves the lower part of the screen down by four rows: the matrix line at m
  // - 4 is on row 19 instead of 15, and the callers place their messages relative to m.
  const int m = selection ? 23 : 19;
  char line[96];
  if (!matrix_input()) {
    write_text_at(2, 10, 20, "processing data file");
    write_text_at(5, 6, 31, "raw  data  file  name is:      ");
    write_bright(5, 37, Session.input_file_name.trimmed());
  } else {
    write_text_at(2, 10, 26, "reading correlation matrix");
    write_text_at(5, 6, 31, "matrix  file  name is:         ");
    write_bright(5, 37, Session.matrix_file_name.trimmed());
  }
  std::snprintf(line, sizeof line, "%7d", s.file_cases);
  write_bright(7, 6, line);
  write_text_at(7, 13, 6, " cases");
  std::snprintf(line, sizeof line, "%7d", s.file_variables);
  write_bright(8, 6, line);
  write_text_at(8, 13, 10, " variables");
  write_text_at(11, 6, 14, "missing data: ");
  write_text_at(11, 20, 20, s.missing_data == MISSING_MEANS ? "substituted by means" : "casewise deleted");
  write_text_at(13, 6, 7, "select:");
  write_text_at(13, 14, 3, selection ? "on " : "off");
  if (!matrix_input()) {
    std::snprintf(line, sizeof line, "matrix for %3d variables      ", s.selected_count);
    write_text_at(m - 4, 6, static_cast<int>(std::string_view(line).size()), line);
  } else {
    std::snprintf(line, sizeof line, "submatrix will be extracted for %3d variables", s.selected_count);
    write_text_at(m - 4, 6, static_cast<int>(std::string_view(line).size()), line);
  }
  return m;
}

int16_t prepare_correlation_pass(float& substituted) {
  CanonicalSpecRecord& s = CanonicalSpec;
  CanonicalDataRecord& d = CanonicalData;
  const size_t p = p_count();
  // Counts and statistics are zeroed before the pass, so one that ends early does not leave
  // numbers of an earlier variable selection behind.
  s.cases_read = s.valid_cases = 0;
  s.distinct_cases_read = s.distinct_valid_cases = 0.0;
  d.means.fill(0.0);
  d.deviations.fill(0.0);
  d.matrix.fill(0.0);
  substituted = 0.0f;
  ItemPass pass;
  // The pass gets spans that start at its first item while these arrays start at 1, hence the
  // offset; the triangle with its diagonal has p(p + 1) / 2 cells, 6 for p = 3.
  pass.items = std::span<const int16_t>(d.variables).subspan(1, p);
  pass.missing_codes = std::span<const uint64_t>(d.missing).subspan(1, p);
  pass.missing_data = s.missing_data;
  pass.means = std::span<double>(d.means).subspan(1, p);
  pass.deviations = std::span<double>(d.deviations).subspan(1, p);
  pass.matrix = std::span<double>(d.matrix).subspan(1, p * (p + 1) / 2);
  InterruptGuard.on = 0;
  // Rewound before the pass to read from the first case, and again after it, whatever the result,
  // so that a later reader finds the file at its start.
  rewind_data_unit();
  const int result = compute_pearson_correlations(pass);
  rewind_data_unit();
  InterruptGuard.on = 1;
  // The pass counts in the item records; they are this module's counts.
  s.cases_read = ReliabilitySpec.cases_read;
  s.valid_cases = ReliabilitySpec.valid_cases;
  s.distinct_cases_read = ReliabilitySpec.distinct_cases_read;
  s.distinct_valid_cases = ReliabilitySpec.distinct_valid_cases;
  substituted = static_cast<float>(pass.substituted_cases);
  s.substituted_cases = substituted;
  // Tested before the case count, because an interrupted pass may also have few valid cases and
  // must still give 3, on which read_canonical_data leaves without a report.
  if (result == ITEM_PASS_FAILED) return 3;
  if (result == ITEM_PASS_STATUS) return 2;
  // Two valid cases leave no degrees of freedom for the tests of the roots.
  if (s.valid_cases <= 2) return 2;
  return 0;
}

int16_t read_canonical_matrix() {
  const size_t p = p_count();
  CanonicalDataRecord& d = CanonicalData;
  // A file that cannot be taken and one that cannot be read both give 1, so the caller has one
  // message for the two.
  if (take_canonical_matrix(Session.matrix_file_name.view(), true) != 0) return 1;
  const int result = read_correlation_matrix(
      CANONICAL_MATRIX_UNIT, CanonicalSpec.matrix_variables, std::span<const int16_t>(d.variables).subspan(1, p),
      CanonicalPanel.matrix_means, std::span<double>(d.means).subspan(1, p),
      std::span<double>(d.deviations).subspan(1, p), std::span<double>(d.matrix).subspan(1, p * (p + 1) / 2));
  // Comes before the result is tested, so an open data file is rewound after a read error as well.
  if (Session.input_file_state == INPUT_OPEN) rewind_data_unit();
  return result == 0 ? 0 : 1;
}

int16_t review_canonical_statistics(int message_row, float substituted) {
  (void)message_row;
  const CanonicalSpecRecord& s = CanonicalSpec;
  const bool raw = !matrix_input();
  // Static, so the cursor is on the last used item when the review is opened again.
  static int row = 1;
  for (;;) {
    // The window is drawn afresh on each turn, since a sheet may have used the screen and the
    // divisor may have changed.
    clear_rows(1, get_row_from_bottom(0));
    set_attr_frame();
    draw_frame(1, 5, 69, 18, FRAME_SINGLE);
    draw_horizontal_line(0xC3, 0xC4, 0xB4, 3, 5, 69);
    set_attr_normal();
    write_text_at(2, 9, 25, "QEX/3: CANONICAL ANALYSIS");
    write_text_at(5, 9, 38,
                  s.missing_data == MISSING_MEANS ? "missing data were substituted by means"
                                                  : "missing data casewise deleted");
    char line[96];
    if (raw && WeightSpec.on != 0) {
      std::snprintf(line, sizeof line, "%7.0f cases selected before weighting, %7.0f accepted",
                    s.distinct_cases_read, s.distinct_valid_cases);
      write_text_at(6, 9, static_cast<int>(std::string_view(line).size()), line);
    }
    if (raw) {
      // Under casewise deletion 200 cases read and 188 valid give 12 with missing data. Under
      // substitution completed cases count as valid, so the difference would miss them and the
      // count from the pass is shown.
      const double missing = s.missing_data == MISSING_MEANS ? static_cast<double>(substituted)
                                                             : static_cast<double>(s.cases_read - s.valid_cases);
      std::snprintf(line, sizeof line, "%7lld cases selected,  %6.0f with missing data",
                    static_cast<long long>(s.cases_read), missing);
      write_text_at(7, 9, static_cast<int>(std::string_view(line).size()), line);
    }
    std::snprintf(line, sizeof line, "%7lld valid cases accepted%s", static_cast<long long>(s.valid_cases),
                  s.missing_data == MISSING_MEANS && raw ? " (after replacing missing data)" : "");
    write_text_at(8, 9, static_cast<int>(std::string_view(line).size()), line);

    // The menu is built inside the loop because its last item names the divisor now in force.
    const std::string_view sd_item = Session.sd_divisor == SD_DIVISOR_N ? TEXT_SD_N : TEXT_SD_N_MINUS_1;
    const std::vector<uint8_t> menu =
        build_menu_template(REVIEW_MENU_ROW, 1,
                            {{REVIEW_MENU_COLUMN,
                              {"m - Means and standard deviations", "c - Covariances", "r - coRRelations",
                               "s - Save correlations", " ", sd_item}}});
    // The zero stands at the blank fifth entry; the other values are the row numbers that the
    // switch below has as its cases.
    static const std::vector<uint8_t> grid = {1, 2, 3, 4, 0, 6};
    write_highlight(18, 37, TEXT_REVIEW_HINT);
    int col = 1;
    uint8_t item = static_cast<uint8_t>(row);
    uint32_t marks = 0;
    int exit_code = MENU_STAY;
    int16_t key = 0;
    // Called once with no key before the loop; the calls inside it hand over the keys that are not
    // Esc, return or space.
    run_menu(MENU_SINGLE, 1, 0, key, row, col, 6, 1, 0, menu, grid, marks, item, exit_code);
    int chosen = 0;
    for (;;) {
      const int kind = read_key_code(key);
      if (kind == 2) return 1;
      if (kind == 0 && key == '\r') return 0;
      // Space takes the row under the cursor, whereas a key handled by run_menu takes the item
      // that call leaves.
      if (kind == 0 && key == ' ') {
        chosen = row;
        break;
      }
      run_menu(MENU_SINGLE, 0, kind == 1 ? 1 : 0, key, row, col, 6, 1, 0, menu, grid, marks, item, exit_code);
      // A key of kind 1 does not end this loop, so it can move the cursor without choosing an
      // item.
      if (kind == 0 && exit_code == MENU_STAY) {
        chosen = item;
        break;
      }
    }
    // Repeated for each choice, so the sheets show CanonicalData even if the item arrays have been
    // changed since the last one.
    lend_statistics_to_item_sheets();
    switch (chosen) {
      case 1:
        show_means_sheet("");
        break;
      case 2:
        show_matrix_sheets(true, "", "", canonical_segment_title);
        break;
      case 3:
        show_matrix_sheets(false, "", "", canonical_segment_title);
        break;
      case 4: {
        const size_t p = p_count();
        const CanonicalDataRecord& d = CanonicalData;
        CorrelationMatrixContent content;
        content.variables = std::span<const int16_t>(d.variables).subspan(1, p);
        // The names come from the item name table, which lend_statistics_to_item_sheets has just
        // filled; the statistics are views on CanonicalData and must stay in place until the file
        // is saved.
        content.names = item_name_table().first(p * VARIABLE_NAME_SIZE);
        content.means = std::span<const double>(d.means).subspan(1, p);
        content.deviations = std::span<const double>(d.deviations).subspan(1, p);
        content.matrix = std::span<const double>(d.matrix).subspan(1, p * (p + 1) / 2);
        content.cases = s.valid_cases;
        save_correlation_matrix(content, matrix_input());
        break;
      }
      case 6:
        // Switches the setting and leaves the stored deviations alone; the next turn of the loop
        // shows the new label.
        Session.sd_divisor = Session.sd_divisor == SD_DIVISOR_N ? SD_DIVISOR_N_MINUS_1 : SD_DIVISOR_N;
        break;
      default:
        break;
    }
  }
}

int16_t read_canonical_data() {
  const int m = show_input_header();
  CanonicalSpecRecord& s = CanonicalSpec;
  float substituted = 0.0f;
  if (!matrix_input()) {
    Session.panel_cursor_row = static_cast<int16_t>(m - 1);
    const int16_t result = prepare_correlation_pass(substituted);
    if (result == 3) return 1;
    if (result == 2) {
      report_failed_pass(m);
      return 1;
    }
    // Printed before the review opens, so the counts are in the output even when the user then
    // goes back.
    if (output_on() && Session.report_style > 1) print_counts(substituted);
    return review_canonical_statistics(m, substituted) == 1 ? 1 : 0;
  }
  // Stays 0 if the reading fails, so a count from an earlier input is not left standing as the
  // number of cases.
  s.valid_cases = 0;
  if (read_canonical_matrix() != 0) {
    beep_times(1);
    write_highlight(m - 1, 3, TEXT_READING_ERRORS);
    wait_key_at(m + 1, 1);
    return 1;
  }
  // A stored matrix brings one case count, which serves as cases read, valid and unweighted alike;
  // valid_cases is later the N of Bartlett's chi-square.
  s.valid_cases = s.matrix_cases;
  s.cases_read = s.matrix_cases;
  s.distinct_valid_cases = static_cast<double>(s.matrix_cases);
  char count[8];
  std::snprintf(count, sizeof count, "%3d", s.selected_count);
  write_text_at(m - 1, 6, static_cast<int>(TEXT_END_OF_READING.size()), TEXT_END_OF_READING);
  write_text_at(m - 1, 36, 3, count);
  // substituted is still 0 here, because no raw cases are read on this path.
  return review_canonical_statistics(m, substituted) == 1 ? 1 : 0;
}

}  // namespace qex
