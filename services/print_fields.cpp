// Number output with a fixed layout: integers, reals with given or automatic
// decimals, doubles in 12 columns, and the unweighted case count.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "services/analysis_helpers.h"
#include "services/case_weight.h"
#include "services/line_buffer.h"
#include "services/number_format.h"
#include "services/output_channel.h"
#include "services/work_markers.h"

namespace qex {

namespace {

constexpr std::string_view kBeforeWeighting = "      (before weighting: ";
constexpr int BEFORE_WEIGHTING_LENGTH = 25;
// Wide enough for every 32-bit integer with its sign.
constexpr int COUNT_FIELD = 11;
constexpr int SIGNIFICANT_DIGITS = 8;

// Counts of cases are whole numbers; anything beyond a 32-bit integer is held at its limit.
int32_t count_as_long(double count) {
  if (std::isnan(count)) return 0;
  const double limited = std::clamp(count, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                    static_cast<double>(std::numeric_limits<int32_t>::max()));
  return static_cast<int32_t>(limited);
}

int16_t print_column(int column) {
  return static_cast<int16_t>(std::clamp(column, 1, LINE_COLUMNS + 1));
}

}  // namespace

void show_unweighted_count(double count) {
  put_text(BEFORE_WEIGHTING_LENGTH, kBeforeWeighting);
  set_attr_bright();
  int16_t length = 0, column = 1;
  emit_long_field(count_as_long(count), COUNT_FIELD, length, column, FMT_SCREEN | FMT_LEFT);
  set_attr_normal();
  put_text(1, ")");
}

void put_unweighted_count(double count, int16_t& column) {
  put_print_text(column, BEFORE_WEIGHTING_LENGTH, kBeforeWeighting);
  int16_t at = print_column(column + BEFORE_WEIGHTING_LENGTH), length = 0;
  emit_long_field(count_as_long(count), COUNT_FIELD, length, at, FMT_LINE | FMT_LEFT);
  put_print_text(at, 1, ")");
  column = at;
}

namespace {

// A count of 8 columns from column 1 and its text from column 10.
void print_count_line(double count, std::string_view text) {
  char number[32];
  std::snprintf(number, sizeof number, "%8.0f", count);
  clear_print_line();
  put_print_text(1, 8, number);
  put_print_text(10, static_cast<int>(text.size()), text);
}

}  // namespace

void print_case_counts(const CaseCountLines& counts, std::string_view valid_text, int16_t unweighted_column) {
  print_count_line(counts.file_cases, "cases in");
  put_print_text(19, 9, "data file");
  print_line();
  skip_print_lines(1);
  if (Session.selection_active != 0) {
    print_count_line(counts.cases_read, "cases in selected subfile");
    print_line();
    skip_print_lines(1);
  }
  print_count_line(counts.valid_cases, valid_text);
  if (WeightSpec.on != 0) put_unweighted_count(counts.distinct_valid_cases, unweighted_column);
  print_line();
  skip_print_lines(1);
  if (counts.means_substituted) {
    char number[32];
    std::snprintf(number, sizeof number, "%7.0f", counts.substituted);
    clear_print_line();
    put_print_text(2, 7, number);
    put_print_text(10, 46, "cases with missing data (substituted by means)");
    print_line();
    skip_print_lines(1);
  }
}

int put_print_int(int column, int width, int16_t value) {
  int16_t at = print_column(column), length = 0;
  return emit_int_fmt(value, width, length, at, FMT_LINE);
}

int put_print_real(float value, int width, int decimals, int16_t& length_out, int16_t& column,
                   uint8_t flags) {
  FieldFormat.width = static_cast<int16_t>(width);
  FieldFormat.decimals = static_cast<int16_t>(decimals);
  FieldFormat.column = column;
  FieldFormat.flags = flags;
  const int used = emit_single(value);
  length_out = FieldFormat.length_out;
  column = FieldFormat.column;
  return used;
}

int auto_decimals(float value) {
  // A negative value loses a column to its sign, and one below 1 in
  // magnitude is counted as if it had an integer digit.
  const double magnitude = value < 0.0f ? std::max(10.0, -10.0 * value) : static_cast<double>(value);
  // Zero, and the missing-data patterns and infinities, which are written as
  // their fill whatever the decimals.
  if (!(magnitude > 0.0) || !std::isfinite(magnitude)) return SIGNIFICANT_DIGITS - 1;
  const int t = static_cast<int>(std::trunc(std::log10(magnitude)));
  return SIGNIFICANT_DIGITS - std::min(SIGNIFICANT_DIGITS, t + 1);
}

int put_print_real_auto(float value, int width, int16_t& column, uint8_t flags) {
  int16_t length = 0;
  return put_print_real(value, width, auto_decimals(value), length, column, flags);
}

int put_print_double(double value, int column) {
  if (value == CORRELATION_MISSING_WIDE) value = make_missing_double(1);
  int16_t at = print_column(column), length = 0;
  return emit_double_fmt(value, 12, 9, length, at, column < 1 ? FMT_SCREEN : FMT_LINE);
}

int put_print_double_fmt(double value, int width, int decimals, int16_t& length_out, int16_t& column,
                         uint8_t flags) {
  return emit_double_fmt(value, width, decimals, length_out, column, flags);
}

}  // namespace qex
