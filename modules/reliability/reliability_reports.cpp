/*
 * Prints the three blocks of the reliability report: the item list with the settings, the
 * statistics of the scale, and the split half. Nothing is calculated into shared state here. The
 * numbers are read from the ReliabilitySpec and ScaleStatistics records, which must be filled
 * before the result blocks are printed. Each line is built the same way: the line buffer is
 * cleared, texts and numbers are put at fixed columns, and the line is printed.
 * Session.report_style 1 suppresses the first two blocks, while the split half leaves that
 * decision to its caller.
 */
#include "modules/reliability/reliability_reports.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

#include "frame/session.h"
#include "modules/reliability/item_data_pass.h"
#include "modules/reliability/reliability_panel.h"
#include "modules/reliability/reliability_spec.h"
#include "modules/reliability/scale_statistics.h"
#include "services/analysis_helpers.h"
#include "services/case_weight.h"
#include "services/output_channel.h"
#include "services/report_headings.h"
#include "services/work_markers.h"

namespace qex {

namespace {

// A split-half block that would start within this many lines of the page
// end starts on a new page.
constexpr int SPLIT_HALF_LINES = 25;

// The field width is the text's own length, so the text is neither padded nor cut.
void text_at(int column, std::string_view text) {
  put_print_text(column, static_cast<int>(text.size()), text);
}

// Clears the buffer before placing the text, so it must not be used to add to a line already
// begun.
void line_of(int column, std::string_view text) {
  clear_print_line();
  text_at(column, text);
  print_line();
}

// The format must hold exactly one conversion for a long long, such as "%7lld". snprintf keeps the
// result within the 32 bytes.
void number_at(int column, const char* format, long long value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  text_at(column, text);
}

// A label with "'" over its second blank so that it reads Cronbach's.
void cronbach_label(int column, std::string_view label, int apostrophe) {
  text_at(column, label);
  // Goes in after the label, whose blank would otherwise cover it. With a label at column 5 the
  // eight letters of Cronbach end at column 12, so the apostrophe belongs at 13.
  text_at(apostrophe, "'");
}

// True when the raw data were read for this analysis rather than reused. The count of cases with
// missing data, skewness, kurtosis, minimum and maximum are printed under this condition alone.
bool raw_fresh_pass() {
  return ReliabilitySpec.input_kind == INPUT_RAW_DATA && ReliabilityOptions.reuse_flag == REUSE_NONE;
}

}  // namespace

void print_item_list_settings() {
  if (Session.output_mode < 2 || Session.report_style == 1) return;
  const ReliabilitySpecRecord& s = ReliabilitySpec;
  const bool data_open = Session.input_file_state == INPUT_OPEN;
  print_input_files(s.input_kind, s.matrix_cases, s.matrix_variables);
  skip_print_lines(1);
  if (data_open) {
    line_of(1, "VARIABLE  LIST and missing data values:");
    skip_print_lines(1);
    // The clamp keeps the copy below inside the item array. A count of 0 gives an empty list.
    const int16_t n = std::clamp<int16_t>(s.item_count, 0, MAX_ITEMS);
    // Items are stored from index 1, while the copy starts at 0: with n = 3, items[1] to items[3]
    // become numbers[0] to numbers[2].
    const std::vector<int16_t> numbers(ReliabilityArrays.items.begin() + 1, ReliabilityArrays.items.begin() + 1 + n);
    print_variable_list(n, numbers, ReliabilityPanel.data.names, ReliabilityPanel.data.missing);
    skip_print_lines(1);
  }
  print_selection_and_weight();
  if (data_open) {
    clear_print_line();
    text_at(1, "missing data");
    text_at(14, s.missing_data == MISSING_CASEWISE ? "casewise deleted" : "substituted by means");
    print_line();
    skip_print_lines(1);
  }
  // Each note is put down in two pieces. The first text here is 51 characters long from column 1,
  // so the second continues at 52; in the other note 58 characters lead to column 59.
  if (s.correlation_kind == CORR_TETRACHORIC_COSPI) {
    clear_print_line();
    text_at(1, "Item analysis is based on tetrachoric correlations ");
    text_at(52, "(cos pi formula)");
    print_line();
  } else if (s.correlation_kind == CORR_TETRACHORIC_ITERATIVE) {
    clear_print_line();
    text_at(1, "Item analysis is based on tetrachoric corrs. (Gauss 8-pt. ");
    text_at(59, "Quadrature & Iters.)");
    print_line();
  }
  skip_print_lines(1);
}

void print_reliability_results(const int16_t& zero_variance_count, const double& average_correlation) {
  if (Session.report_style == 1) return;
  const ReliabilitySpecRecord& s = ReliabilitySpec;
  const ScaleStatisticsRecord& t = ScaleStatistics;
  const bool no_matrix = s.correlation_kind == CORR_NO_MATRIX;
  print_data_file_info();
  skip_print_lines(2);
  line_of(29, "RELIABILITY RESULTS");
  skip_print_lines(1);
  clear_print_line();
  text_at(3, "Number of items in scale:");
  put_print_int(30, 3, s.item_count);
  print_line();
  if (no_matrix) {
    clear_print_line();
    text_at(3, "Number of items with zero variances:");
    put_print_int(39, 3, zero_variance_count);
    print_line();
  } else {
    // The zero-variance count is shown without a matrix only. This blank line takes its place, so
    // the lines below stay at the same height in both layouts.
    skip_print_lines(1);
  }
  clear_print_line();
  text_at(3, "Number of valid cases:");
  number_at(26, "%8lld", static_cast<long long>(s.valid_cases));
  if (WeightSpec.on != 0) {
    int16_t column = 34;
    put_unweighted_count(s.distinct_valid_cases, column);
  }
  print_line();
  if (raw_fresh_pass()) {
    clear_print_line();
    text_at(3, "Number of cases with missing data:");
    // Under casewise deletion the count is a difference: 120 cases read and 110 valid print 10.
    // Under the other treatment cases_read is printed as it stands.
    const int64_t missing = s.missing_data == MISSING_CASEWISE ? s.cases_read - s.valid_cases : s.cases_read;
    number_at(38, "%7lld", static_cast<long long>(missing));
    print_line();
  }
  skip_print_lines(1);
  line_of(21, "Summary statistics for scale:");
  skip_print_lines(1);
  // One text carries both captions, with a gap for the left number. The start columns differ so
  // that the left captions all end at column 21, just before the number at 23.
  auto pair_line = [](int column, std::string_view text, double left, double right) {
    clear_print_line();
    text_at(column, text);
    put_print_double(left, 23);
    put_print_double(right, 59);
    print_line();
  };
  pair_line(17, "Mean:                                Sum:", t.scale_mean, t.scale_sum);
  pair_line(3, "Standard Deviation:                           Variance:", t.scale_sd, t.scale_variance);
  if (raw_fresh_pass()) {
    pair_line(13, "Skewness:                           Kurtosis:", t.skewness, t.kurtosis);
    pair_line(14, "Minimum:                            Maximum:", t.minimum, t.maximum);
  }
  clear_print_line();
  cronbach_label(5, "Cronbach s alpha:", 13);
  put_print_double(t.alpha, 23);
  // Standardized alpha and the average correlation are derived from the correlations, so both are
  // left out when no matrix was computed.
  if (!no_matrix) {
    text_at(39, "Standardized alpha:");
    put_print_double(t.standardized_alpha, 59);
  }
  print_line();
  if (!no_matrix) {
    clear_print_line();
    text_at(27, "Average Inter-Item Correlation:");
    put_print_double(average_correlation, 59);
    print_line();
  }
  skip_print_lines(2);
}

void print_split_half(const double& alpha_1, const double& alpha_2) {
  const ScaleStatisticsRecord& t = ScaleStatistics;
  const int n1 = HalfListsAndCodes.first_half_count, n2 = HalfListsAndCodes.second_half_count;
  const double cases = static_cast<double>(ReliabilitySpec.valid_cases);
  // Compares counts, not the items themselves. With 10 items, halves of 5 and 5 cover the scale,
  // while 4 and 5 lead to the note instead of the Guttman coefficient.
  const bool cover = n1 + n2 >= ReliabilitySpec.item_count;
  // With 60 lines to a page the limit is 35: after 35 lines the block still starts on this page,
  // after 36 a new heading comes first.
  if (PrintLayout.page_length - SPLIT_HALF_LINES < PrintLayout.lines_on_page) print_data_file_info();
  skip_print_lines(1);
  line_of(28, "SPLIT HALF RELIABILITY");
  skip_print_lines(1);
  line_of(32, "First Half                 Second Half");
  clear_print_line();
  text_at(3, "Number of Items:");
  put_print_int(35, 3, static_cast<int16_t>(n1));
  put_print_int(62, 3, static_cast<int16_t>(n2));
  print_line();
  auto halves = [](std::string_view label, double first, double second, int apostrophe = 0) {
    clear_print_line();
    text_at(3, label);
    // 0 means a label without an apostrophe. Cronbach starts at column 3 here, which puts the
    // blank to be replaced at column 11.
    if (apostrophe > 0) text_at(apostrophe, "'");
    put_print_double(first, 31);
    put_print_double(second, 58);
    print_line();
  };
  halves("Mean:", t.half1_mean, t.half2_mean);
  halves("Sum:", t.half1_sum, t.half2_sum);
  halves("Standard Deviation:", t.half1_sd, t.half2_sd);
  halves("Variance:", t.half1_variance, t.half2_variance);
  halves("Cronbach s alpha:", alpha_1, alpha_2, 11);
  skip_print_lines(1);
  auto value_line = [](int column, std::string_view label, double value) {
    clear_print_line();
    text_at(column, label);
    put_print_double(value, 47);
    print_line();
  };
  const double r = t.half_correlation;
  value_line(3, "Correlation between first and second half:", r);
  value_line(7, "Correlation corrected for attenuation:", corrected_half_correlation(r, alpha_1, alpha_2));
  value_line(22, "Split half reliability:", spearman_brown(r));
  if (cover) {
    // The Guttman coefficient divides by the variance of the whole scale. With no variance or no
    // cases the missing marker is printed instead of a quotient.
    const double v = t.scale_variance;
    value_line(14, "Guttman split-half reliability:",
               v * cases > 0.0 ? guttman_split_half(v, t.half1_variance, t.half2_variance)
                               : CORRELATION_MISSING_WIDE);
  } else {
    line_of(1, "NOTE:  The two halves do not cover all items in the scale.");
  }
  skip_print_lines(2);
}

}  // namespace qex
