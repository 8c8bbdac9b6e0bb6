/*
 * Gets means, standard deviations and correlations for the chosen items and lets the user look at
 * them before the results. run_item_analysis steers: raw data go through compute_item_correlations
 * and, if the pass ends without a status, into keep_last_pass. A list that is a subset of the last
 * pass can instead be served by scale_variance_from_matrix, and matrix input goes through
 * read_matrix_input. All three ways leave their numbers in ReliabilityArrays, counted from 1, and
 * the case counts in ReliabilitySpec, where read_and_review_items finds them. With mean
 * substitution cases_read changes its meaning on the way: after the pass it is overwritten with
 * the number of substituted cases.
 */
#include "modules/reliability/item_analysis.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <string>

#include "frame/key_reader.h"
#include "frame/menu_driver.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "frame/window_stack.h"
#include "modules/reliability/correlation_matrix_file.h"
#include "modules/reliability/item_data_pass.h"
#include "modules/reliability/item_sheets.h"
#include "modules/reliability/packed_matrix.h"
#include "modules/reliability/reliability_panel.h"
#include "modules/reliability/reliability_spec.h"
#include "modules/reliability/tetrachoric.h"
#include "services/analysis_helpers.h"
#include "services/case_weight.h"
#include "services/file_units.h"
#include "services/output_channel.h"

namespace qex {

// Filled by keep_last_pass together with the kept arrays of ReliabilityArrays. The two must change
// together, because an item's position in this list is its index in those arrays.
LastPassRecord LastPass;

namespace {

constexpr int STATUS_ROW = 15;
// The review's frame is placed from these two constants, one row above and two columns to the
// left, so the menu and its frame move together.
constexpr int REVIEW_MENU_ROW = 10;
constexpr int REVIEW_MENU_COLUMN = 11;
constexpr std::string_view TEXT_TOO_MANY_MISSING = "WARNING: too many missing cases and/or null variances";
constexpr std::string_view TEXT_MORE_INFORMATION =
    "press any key to get more information or <esc> to main menu";
constexpr std::string_view TEXT_NOT_ENOUGH = "NOT ENOUGH VALID CASES (";
constexpr std::string_view TEXT_PRESS_KEY = "press any key to continue ...";
constexpr std::string_view TEXT_EXTRACTING = "extracting submatrix ...";
constexpr std::string_view TEXT_READING_ERRORS = "READING ERRORS; start again using another data file";
// The ddd is a place holder. Written from column 6, the text has it in columns 36 to 38, where
// run_item_analysis puts the item count; a change of the words before it moves that column.
constexpr std::string_view TEXT_END_OF_READING = "End of reading; submatrix for ddd variables is extracted";
constexpr std::string_view TEXT_PERFORMING = "Performing item analysis; please wait...";
constexpr std::string_view TEXT_REVIEW_HINT = " <cr>-continue       <esc>-previous ";
// The standard deviation's formula in the screen's code page: a root sign,
// a sum sign and a square.
constexpr std::string_view TEXT_SD_N_MINUS_1 =
    "n - SD=\xFB(\xE4"
    "d\xFD/[N-1])";
// The literal is broken before the d because d is a hexadecimal digit: joined, \xE4d would be read
// as a single escape. The two blanks at the end make the text as long as the one for N-1.
constexpr std::string_view TEXT_SD_N =
    "n - SD=\xFB(\xE4"
    "d\xFD/[N])  ";

// Leaves the normal attribute set, whatever was in force before the call.
void write_highlight(int row, int column, std::string_view text) {
  set_attr_highlight();
  write_text_at(row, column, static_cast<int>(text.size()), text);
  set_attr_normal();
}

void print_text_line(std::string_view text) {
  clear_print_line();
  put_print_text(1, static_cast<int>(text.size()), text);
  print_line();
}

// The substituted count comes as a parameter because cases_read holds either the cases read or the
// substituted ones, depending on how far run_item_analysis has come.
void print_counts(int64_t substituted) {
  const ReliabilitySpecRecord& s = ReliabilitySpec;
  print_case_counts({static_cast<double>(s.file_cases), static_cast<double>(s.cases_read),
                     static_cast<double>(s.valid_cases), s.distinct_valid_cases, s.missing_data == MISSING_MEANS,
                     static_cast<double>(substituted)},
                    "valid cases accepted ", 31);
}

// A failed pass: the warning and, on a key other than Esc, the items' means.
void report_failed_pass() {
  // The count chooses the message: from 3 valid cases on, the means can be shown; below that only
  // the count is given. A means pass that stops over an item with fewer than 2 values present
  // leaves the count at 0 and so ends in the second branch.
  const int64_t n = ReliabilitySpec.valid_cases;
  clear_rows(22, 3);
  beep_times(1);
  if (n >= 3) {
    write_highlight(22, 1, TEXT_TOO_MANY_MISSING);
    write_highlight(23, 1, TEXT_MORE_INFORMATION);
    if (output_on()) print_text_line(TEXT_TOO_MANY_MISSING);
    int16_t code = 0;
    if (read_key_code(code) != 2) {
      const std::string title = "Number of valid cases: " + std::to_string(n);
      show_means_sheet(title);
    }
  } else {
    const std::string text = std::string(TEXT_NOT_ENOUGH) + std::to_string(n) + ")";
    write_highlight(22, 1, text);
    write_highlight(23, 1, TEXT_PRESS_KEY);
    if (output_on()) print_text_line(text);
    wait_for_key();
  }
  clear_rows(22, 3);
}

// The statistics of a data pass kept for a later analysis of a subset.
void keep_last_pass() {
  ReliabilityArraysRecord& a = ReliabilityArrays;
  const int16_t m = ReliabilitySpec.item_count;
  LastPass.count = m;
  // A subset needs the correlation of each of its pairs, so a pass without a matrix, or with more
  // items than the matrix takes, is marked as not usable. The copies below are made all the same.
  LastPass.valid = m <= MAX_CORRELATION_ITEMS && ReliabilitySpec.correlation_kind != CORR_NO_MATRIX;
  LastPass.items = a.items;
  // The kept arrays are apart from the working ones, which the next analysis clears or overwrites.
  std::copy_n(a.items.begin(), MAX_ITEMS + 1, a.kept_items.begin());
  a.kept_means = a.means;
  a.kept_deviations = a.deviations;
  a.kept_matrix = a.matrix;
}

int read_matrix_input() {
  const int16_t m = ReliabilitySpec.item_count;
  // The reader starts at the unit's position and closes the unit when it is done, so the file has
  // to be opened again for each analysis.
  if (reopen_correlation_matrix() != 0) return 1;
  // The packed triangle with its diagonal: 4 items take 4 * 5 / 2 = 10 cells. The spans below skip
  // element 0, as the arrays count from 1 and the reader from 0.
  const size_t cells = static_cast<size_t>(m) * (m + 1) / 2;
  const int result = read_correlation_matrix(
      RELIABILITY_MATRIX_UNIT, ReliabilitySpec.matrix_variables,
      std::span<const int16_t>(ReliabilityArrays.items).subspan(1, static_cast<size_t>(m)),
      ReliabilityPanel.matrix_means, std::span(ReliabilityArrays.means).subspan(1, static_cast<size_t>(m)),
      std::span(ReliabilityArrays.deviations).subspan(1, static_cast<size_t>(m)),
      std::span(ReliabilityArrays.matrix).subspan(1, cells));
  return result;
}

}  // namespace

void is_list_subset(std::span<const int16_t> new_list, int16_t new_count, std::span<const int16_t> kept,
                    int16_t kept_count, uint8_t& keep_flag) {
  // The flag is only cleared here, not set, so calls can be chained and it stays on if the list
  // passes each of them. An empty new list leaves it alone. With {1, 3, 5, 7} kept, the list {3,
  // 5} leaves the flag on, while {3, 4} clears it at the 4.
  if (keep_flag == 0) return;
  // A count below 0 or beyond the span is cut to what the span holds, so the search cannot run
  // past its end.
  const auto kept_end =
      kept.begin() + std::clamp<std::ptrdiff_t>(kept_count, 0, static_cast<std::ptrdiff_t>(kept.size()));
  for (int16_t i = 0; i < new_count && static_cast<size_t>(i) < new_list.size(); ++i)
    if (std::find(kept.begin(), kept_end, new_list[static_cast<size_t>(i)]) == kept_end) {
      keep_flag = 0;
      return;
    }
}

int ask_reuse_data_pass() {
  open_window(6, 5, 70, 8, FRAME_SINGLE);
  write_text_at(7, 7, 63, "The variable list (items) that you have selected is a subset of");
  write_text_at(8, 7, 64, "the one that you have just analyzed.  Unless you need to compute");
  write_text_at(9, 7, 66, "the skewness and kurtosis of the new sum scale, the data file does");
  write_text_at(10, 7, 25, "not have to be read again.");
  write_text_at(12, 7, 60, "Do you want to proceed without reading the data file again? ");
  const int answer = read_yes_no();
  pop_screen_window();
  // Any answer other than 0 counts as no, and the caller then reads the data file.
  return answer == 0 ? 0 : 1;
}

// Finds each new item's position in LastPass.items and copies its statistics from the kept arrays
// into the working ones. As source and target are separate arrays, the new list may have any
// order. Each new item must occur in the last pass; is_list_subset has to establish that first.
void scale_variance_from_matrix(int16_t kept_count, int16_t new_count) {
  ReliabilityArraysRecord& a = ReliabilityArrays;
  std::array<int, MAX_CORRELATION_ITEMS + 1> at{};
  const int16_t n = std::min<int16_t>(new_count, MAX_CORRELATION_ITEMS);
  for (int i = 1; i <= n; ++i) {
    const auto begin = LastPass.items.begin() + 1;
    const auto end = begin + std::clamp<int16_t>(kept_count, 0, MAX_ITEMS);
    // For an item that is not found the search gives the end, hence position kept_count + 1, just
    // behind the kept statistics. The assert states that this does not occur after the subset
    // test.
    at[static_cast<size_t>(i)] =
        static_cast<int>(std::find(begin, end, a.items[static_cast<size_t>(i)]) - begin) + 1;
    assert(at[static_cast<size_t>(i)] <= kept_count);
  }
  double mean_sum = 0.0, variance = 0.0;
  for (int i = 1; i <= n; ++i) {
    const size_t k = static_cast<size_t>(at[static_cast<size_t>(i)]);
    a.means[static_cast<size_t>(i)] = a.kept_means[k];
    a.deviations[static_cast<size_t>(i)] = a.kept_deviations[k];
    mean_sum += a.kept_means[k];
  }
  // The variance of a sum is the sum of the variances plus twice each pair's covariance r * si *
  // sj. With deviations 2 and 3 and r = 0.5 this gives 4 + 9 + 2 * 0.5 * 2 * 3 = 19.
  for (int i = 1; i <= n; ++i) {
    const double si = a.deviations[static_cast<size_t>(i)];
    variance += si * si;
    for (int j = 1; j <= i; ++j) {
      // The new list may order the items differently from the pass, so the first of the two kept
      // positions is not necessarily the larger.
      const double r = i == j ? 1.0
                              : a.kept_matrix[static_cast<size_t>(
                                    packed_position(at[static_cast<size_t>(i)], at[static_cast<size_t>(j)]))];
      a.matrix[static_cast<size_t>(packed_position(i, j))] = r;
      if (j < i) variance += 2.0 * r * si * a.deviations[static_cast<size_t>(j)];
    }
  }
  ScaleStatistics.scale_mean = mean_sum;
  // Mean times N gives the sum back: a mean of 12.5 over 200 cases is 2500. This relies on
  // valid_cases still holding the count of the last pass.
  ScaleStatistics.scale_sum = static_cast<double>(ReliabilitySpec.valid_cases) * mean_sum;
  // Rounding can bring the variance of a scale that hardly varies to just below 0, where the root
  // would not be a number.
  ScaleStatistics.scale_variance = variance > 0.0 ? variance : 0.0;
  ScaleStatistics.scale_sd = variance > 0.0 ? std::sqrt(variance) : 0.0;
  ReliabilityOptions.reuse_flag = REUSE_LAST_PASS;
}

int compute_item_correlations(int64_t& substituted) {
  ReliabilityArraysRecord& a = ReliabilityArrays;
  // The whole arrays are cleared, not just the current items, so a short list leaves nothing
  // behind from a longer one before it.
  std::fill(a.means.begin(), a.means.end(), 0.0);
  std::fill(a.deviations.begin(), a.deviations.end(), 0.0);
  if (ReliabilitySpec.correlation_kind != CORR_NO_MATRIX) std::fill(a.matrix.begin(), a.matrix.end(), 0.0);
  ReliabilitySpec.cases_read = 0;
  ReliabilitySpec.valid_cases = 0;
  substituted = 0;
  // The spans of the pass point into the arrays just cleared, so the computation chosen below
  // writes its results straight into ReliabilityArrays.
  ItemPass pass = reliability_item_pass();
  int result = ITEM_PASS_DONE;
  switch (ReliabilitySpec.correlation_kind) {
    case CORR_PEARSON:
      result = compute_pearson_correlations(pass);
      break;
    case CORR_NO_MATRIX:
      result = compute_item_total_statistics(pass);
      break;
    // The remaining kinds are tetrachoric; the kind is handed on so that the function can tell its
    // methods apart.
    default:
      result = compute_tetrachoric_correlations(pass, HalfListsAndCodes.code_1, HalfListsAndCodes.code_2,
                                                ReliabilitySpec.correlation_kind);
      break;
  }
  substituted = pass.substituted_cases;
  // A failed reading becomes 3, which sends the caller straight back to the panel; a pass that
  // ended with a status becomes 2, for which it shows the warning.
  if (result == ITEM_PASS_FAILED) return 3;
  return result == ITEM_PASS_STATUS ? 2 : 0;
}

int read_and_review_items() {
  const ReliabilitySpecRecord& s = ReliabilitySpec;
  const bool raw = s.input_kind == INPUT_RAW_DATA;
  // Each round draws the screen anew after a choice, so the fifth menu text shows the divisor just
  // switched. Only Esc and Enter leave the loop for good.
  for (;;) {
    clear_rows(1, get_row_from_bottom(0));
    write_text_at(2, 9, 7, "Review:");
    write_text_at(2, 18, 24,
                  s.correlation_kind == CORR_PEARSON ? "Standard Correlations" : "Tetrachoric Correlations");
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
      // With mean substitution cases_read already holds the substituted cases and valid_cases
      // stands for the cases selected. Casewise, 200 read and 188 valid give 200 selected and 12
      // with missing data; with substitution, 200 valid and a cases_read of 12 give the same line.
      const long long missing = s.missing_data == MISSING_MEANS
                                    ? static_cast<long long>(s.cases_read)
                                    : static_cast<long long>(s.cases_read - s.valid_cases);
      const long long read = s.missing_data == MISSING_MEANS ? static_cast<long long>(s.valid_cases)
                                                             : static_cast<long long>(s.cases_read);
      std::snprintf(line, sizeof line, "%7lld cases selected,  %6lld with missing data", read, missing);
      write_text_at(7, 9, static_cast<int>(std::string_view(line).size()), line);
    }
    std::snprintf(line, sizeof line, "%7lld valid cases accepted%s", static_cast<long long>(s.valid_cases),
                  s.missing_data == MISSING_MEANS && raw ? " (after replacing missing data)" : "");
    write_text_at(8, 9, static_cast<int>(std::string_view(line).size()), line);
    write_text_at(16, 9, 8, "OUTPUT: ");
    write_text_at(16, 18, 7,
                  Session.output_mode == 2   ? "disk   "
                  : Session.output_mode == 3 ? "printer"
                                             : "display");

    const std::string_view sd_item = Session.sd_divisor == SD_DIVISOR_N ? TEXT_SD_N : TEXT_SD_N_MINUS_1;
    const std::vector<uint8_t> menu =
        build_menu_template(REVIEW_MENU_ROW, 1,
                            {{REVIEW_MENU_COLUMN,
                              {"m - Means and standard deviations", "c - Covariances", "r - coRRelations",
                               "s - Save correlations", sd_item}}});
    static const std::vector<uint8_t> grid = {1, 2, 3, 4, 5};
    set_attr_frame();
    draw_frame(REVIEW_MENU_ROW - 1, REVIEW_MENU_COLUMN - 2, 40, 7, FRAME_SINGLE);
    set_attr_normal();
    write_highlight(17, 37, TEXT_REVIEW_HINT);
    // Static, so the cursor returns to the row last used, in the next round as well as in a later
    // review.
    static int row = 1;
    int col = 1;
    uint8_t item = static_cast<uint8_t>(row);
    uint32_t marks = 0;
    int exit_code = MENU_STAY;
    int16_t key = 0;
    run_menu(MENU_SINGLE, 1, 0, key, row, col, 5, 1, 0, menu, grid, marks, item, exit_code);
    int chosen = 0;
    for (;;) {
      const int kind = read_key_code(key);
      if (kind == 2) return 1;
      if (kind == 0 && key == '\r') {
        write_highlight(17, 33, TEXT_PERFORMING);
        return 0;
      }
      if (kind == 0 && key == ' ') {
        chosen = row;
        break;
      }
      run_menu(MENU_SINGLE, 0, kind == 1 ? 1 : 0, key, row, col, 5, 1, 0, menu, grid, marks, item, exit_code);
      // After a character key for which the menu reports MENU_STAY, the item it has set is the
      // choice. Other keys keep this loop running with the row the menu has updated.
      if (kind == 0 && exit_code == MENU_STAY) {
        chosen = item;
        break;
      }
    }
    const char* tetrachoric = s.correlation_kind == CORR_TETRACHORIC_ITERATIVE
                                  ? "Gauss 8-pt. Quadrature with Iteration"
                                  : "Cos pi Formula";
    const bool pearson = s.correlation_kind == CORR_PEARSON;
    switch (chosen) {
      case 1:
        show_means_sheet("");
        break;
      case 2:
        show_matrix_sheets(true, pearson ? "" : "Based on Tetrachoric Correlations",
                           pearson ? "" : tetrachoric);
        break;
      case 3:
        show_matrix_sheets(false, pearson ? "" : "Tetrachoric Correlations", pearson ? "" : tetrachoric);
        break;
      case 4: {
        const int16_t m = s.item_count;
        // The content only looks at the live arrays, so they must not change until the save has
        // returned. Its spans start at element 1, the first item.
        CorrelationMatrixContent content;
        content.variables =
            std::span<const int16_t>(ReliabilityArrays.items).subspan(1, static_cast<size_t>(m));
        content.names = item_name_table().first(static_cast<size_t>(m) * VARIABLE_NAME_SIZE);
        content.means = std::span<const double>(ReliabilityArrays.means).subspan(1, static_cast<size_t>(m));
        content.deviations =
            std::span<const double>(ReliabilityArrays.deviations).subspan(1, static_cast<size_t>(m));
        content.matrix = std::span<const double>(ReliabilityArrays.matrix)
                             .subspan(1, static_cast<size_t>(m) * (m + 1) / 2);
        content.cases = s.valid_cases;
        save_correlation_matrix(content, s.input_kind == INPUT_MATRIX);
        break;
      }
      case 5:
        // Only the setting changes; the deviations in ReliabilityArrays keep the divisor N with
        // which the pass computed them.
        Session.sd_divisor = Session.sd_divisor == SD_DIVISOR_N ? SD_DIVISOR_N_MINUS_1 : SD_DIVISOR_N;
        break;
      default:
        break;
    }
  }
}

int16_t run_item_analysis() {
  const bool batch = is_batch_printing() != 0;
  InterruptGuard.on = 1;
  ReliabilityOptions.reuse_flag = REUSE_NONE;
  ReliabilitySpecRecord& s = ReliabilitySpec;
  int64_t substituted = 0;
  bool reuse = false;
  if (s.input_kind == INPUT_RAW_DATA) {
    Session.panel_cursor_row = STATUS_ROW;
    // If the last pass cannot be used, the keep flag is still on after this block; the branch for
    // a new reading clears it.
    if (Session.keep_list != 0 && LastPass.valid) {
      is_list_subset(std::span<const int16_t>(ReliabilityArrays.items).subspan(1), s.item_count,
                     std::span<const int16_t>(ReliabilityArrays.kept_items).subspan(1), s.kept_item_count,
                     Session.keep_list);
      // The statistics at hand are those of the last data pass.
      is_list_subset(std::span<const int16_t>(ReliabilityArrays.items).subspan(1), s.item_count,
                     std::span<const int16_t>(LastPass.items).subspan(1), LastPass.count, Session.keep_list);
      if (Session.keep_list != 0) {
        // A batch run has nobody to answer the question, so it takes the reuse without asking.
        reuse = batch || ask_reuse_data_pass() == 0;
        if (!reuse) Session.keep_list = 0;
      }
    }
    if (reuse) {
      write_text_at(STATUS_ROW, 6, static_cast<int>(TEXT_EXTRACTING.size()), TEXT_EXTRACTING);
      scale_variance_from_matrix(LastPass.count, s.item_count);
    } else {
      Session.keep_list = 0;
      // Rewound before the pass so that it starts with the first case, and again afterwards,
      // before the result is looked at, so that the unit is back at its start on failure too.
      rewind_data_unit();
      const int result = compute_item_correlations(substituted);
      rewind_data_unit();
      if (result == 1 || result == 3) return 1;
      if (result == 2) {
        report_failed_pass();
        return 1;
      }
      // Reached only by a pass that ended without a status; after a failed one the statistics kept
      // earlier stay as they are.
      keep_last_pass();
    }
    // This must come before cases_read is overwritten below: after a new pass the cases read and
    // the substituted ones are printed side by side.
    if (output_on() && Session.report_style > 1) print_counts(reuse ? s.cases_read : substituted);
  } else {
    if (read_matrix_input() != 0) {
      beep_times(1);
      write_highlight(23, 1, TEXT_READING_ERRORS);
      wait_key_at(24, 1);
      return 1;
    }
    // The matrix file gives a single N, so the weighted and the distinct count are the same here.
    s.valid_cases = s.matrix_cases;
    s.distinct_valid_cases = static_cast<double>(s.matrix_cases);
    char count[8];
    std::snprintf(count, sizeof count, "%3d", s.item_count);
    write_text_at(STATUS_ROW, 6, static_cast<int>(TEXT_END_OF_READING.size()), TEXT_END_OF_READING);
    write_text_at(STATUS_ROW, 36, 3, count);
  }
  // A reused pass brought its substituted count along in cases_read.
  if (s.missing_data == MISSING_MEANS && !reuse) s.cases_read = substituted;
  // Without a matrix there are no correlations to review, and a batch run cannot wait for keys;
  // both go straight on to the results.
  if (s.correlation_kind == CORR_NO_MATRIX || batch) return 0;
  return static_cast<int16_t>(read_and_review_items());
}

}  // namespace qex
