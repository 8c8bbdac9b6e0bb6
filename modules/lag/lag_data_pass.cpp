/*
 * Reduces the two chosen variables to a swept cross-product matrix without keeping the cases.
 * read_lag_data() drives the work: accumulate_lag_products() clears the totals in the shared
 * LagArrays, lets a callback slide the window and add each full one, then has check_pass() judge
 * the totals. Only after that are the regressors swept, in ascending order. Failures travel as
 * status codes that read_lag_data() turns into messages. Method, lag length, variable numbers and
 * missing codes must be set beforehand.
 */
#include "modules/lag/lag_data_pass.h"

#include <cassert>
#include <cmath>

#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "modules/lag/lag_spec.h"
#include "modules/reliability/packed_matrix.h"
#include "services/analysis_helpers.h"
#include "services/weighted_cases.h"

namespace qex {

namespace {

// The running extremes start from these single-precision constants.
constexpr float MINIMUM_START = 3.36E36f;
constexpr float MAXIMUM_START = -3.36E38f;

constexpr int PASS_ROW = 12;
constexpr int PASS_TEXT_COLUMN = 6;
// The first dot of TEXT_COMPUTING_ESTIMATES: the text starts at column 6 and its dots stand 21
// characters in, so 6 + 21 = 27.
constexpr int BUSY_COLUMN = 27;
constexpr uint8_t CORNER_BOTTOM_LEFT = 200;
constexpr uint8_t CORNER_BOTTOM_RIGHT = 188;

constexpr std::string_view TEXT_READING = " Reading data file ... ";
constexpr std::string_view TEXT_COMPUTING_ESTIMATES = " Computing estimates ... ";

void start_pass() {
  // One run can hold several analyses, so the totals of the last one must go. Variable numbers and
  // missing codes stay, because the panel has already stored them here.
  LagArraysRecord& a = LagArrays;
  LagSpec.regression_cases = 0;
  a.means.fill(0.0);
  a.deviations.fill(0.0);
  a.minima.fill(static_cast<double>(MINIMUM_START));
  a.maxima.fill(static_cast<double>(MAXIMUM_START));
  a.window.fill(0.0);
  a.almon.fill(0.0);
  a.matrix.fill(0.0);
}

// The value into its running mean, sum of squared deviations and extremes.
void add_descriptive(int v, double x, double n) {
  LagArraysRecord& a = LagArrays;
  const size_t i = static_cast<size_t>(v);
  const double d = x - a.means[i];
  // n already counts x, and the mean moves before the second difference is taken. For 2 then 4 the
  // mean goes 2, 3 and the squares gain 0, then (4 - 3) * 2 = 2.
  a.means[i] += d / n;
  a.deviations[i] += (x - a.means[i]) * d;
  if (x < a.minima[i]) a.minima[i] = x;
  if (x > a.maxima[i]) a.maxima[i] = x;
}

// The full window's regressors R(1..m+1) and the dependent value into P.
void add_cross_products(double y) {
  LagArraysRecord& a = LagArrays;
  const int L = LagSpec.lag_length;
  const int m = lag_regressor_degree();
  std::array<double, LAG_MAX_ORDER + 1> r{};
  if (LagSpec.method == METHOD_ALMON) {
    // pow(0, 0) is 1, so the unlagged value enters the sum of order 0 and no other. A window of 5,
    // 3, 2 gives 10, then 3 + 2 * 2 = 7, then 3 + 4 * 2 = 11.
    for (int j = 0; j <= m; ++j) {
      double z = 0.0;
      for (int k = 1; k <= L + 1; ++k)
        z += a.window[static_cast<size_t>(k)] * std::pow(double(k - 1), double(j));
      a.almon[static_cast<size_t>(j + 1)] = z;
      r[static_cast<size_t>(j + 1)] = z;
    }
  } else {
    for (int i = 1; i <= L + 1; ++i) r[static_cast<size_t>(i)] = a.window[static_cast<size_t>(i)];
  }
  // The unconstrained branch fills L + 1 places, so the degree m has to equal L there for y to
  // follow the last regressor.
  r[static_cast<size_t>(m + 2)] = y;
  size_t position = 1;
  for (int i = 1; i <= m + 2; ++i)
    for (int j = 1; j <= i; ++j)
      a.matrix[position++] += r[static_cast<size_t>(i)] * r[static_cast<size_t>(j)];
}

// The checks after the last case; the sums of squares become standard deviations.
int16_t check_pass() {
  const int32_t n = LagSpec.regression_cases;
  // n counts full windows, not cases: lag 4 needs 7 windows, which takes 11 complete cases.
  if (n <= 3) return LAG_STATUS_TOO_FEW_CASES;
  if (n < LagSpec.lag_length + 3) return LAG_STATUS_NOT_ENOUGH_CASES;
  for (double& s : LagArrays.deviations) {
    s /= static_cast<double>(n - 1);
    if (s <= 0.0) return LAG_STATUS_ZERO_VARIANCE;
    s = std::sqrt(s);
  }
  return LAG_STATUS_DONE;
}

// P(i, j) of the packed matrix, in either order.
double& element(std::span<double> packed, int i, int j) {
  return packed[static_cast<size_t>(packed_position(i, j) - 1)];
}

void show_pass_text(std::string_view text) {
  blank_columns_at(PASS_ROW, PASS_TEXT_COLUMN, 72);
  set_attr_highlight();
  write_text_at(PASS_ROW, PASS_TEXT_COLUMN, static_cast<int>(text.size()), text);
  set_attr_normal();
}

}  // namespace

std::string_view lag_status_text(int16_t status) {
  switch (status) {
    case LAG_STATUS_READ_ERROR:
      return TEXT_LAG_READ_ERROR;
    case LAG_STATUS_TOO_FEW_CASES:
      return TEXT_LAG_TOO_FEW_CASES;
    case LAG_STATUS_NOT_ENOUGH_CASES:
      return TEXT_LAG_NOT_ENOUGH_CASES;
    case LAG_STATUS_ZERO_VARIANCE:
      return TEXT_LAG_ZERO_VARIANCE;
    case LAG_STATUS_SINGULAR:
      return TEXT_LAG_SINGULAR;
    default:
      return {};
  }
}

void shift_lag_window(std::span<double> window, int lag_length) {
  // Counting upwards would copy window[1] into every place.
  for (int k = lag_length + 1; k >= 2; --k)
    window[static_cast<size_t>(k)] = window[static_cast<size_t>(k - 1)];
}

int16_t sweep_lag_matrix(std::span<double> packed, int k, int n, int16_t& status) {
  assert(k >= 1 && k <= n && packed.size() >= static_cast<size_t>(n) * (n + 1) / 2);
  toggle_busy_dots(PASS_ROW, BUSY_COLUMN);
  const double a = element(packed, k, k);
  // Written as a negation so that a NaN pivot is refused too.
  if (!(std::fabs(a) >= LAG_PIVOT_LIMIT)) {
    status = LAG_STATUS_SINGULAR;
    return 1;
  }
  // The pivot's row and column must keep their old values until all other elements are done. For
  // the triangle 4; 2, 3 and k = 1: 3 - 2 * 2 / 4 = 2, then 2 / 4 = 0.5, then -1 / 4 = -0.25.
  for (int i = 1; i <= n; ++i) {
    if (i == k) continue;
    for (int j = 1; j <= i; ++j) {
      if (j == k) continue;
      element(packed, i, j) -= element(packed, i, k) * element(packed, j, k) / a;
    }
  }
  for (int i = 1; i <= n; ++i)
    if (i != k) element(packed, i, k) /= a;
  element(packed, k, k) = -1.0 / a;
  return 0;
}

int16_t accumulate_lag_products(CaseVector& vector, int16_t& status, uint8_t& missing_seen) {
  status = LAG_STATUS_DONE;
  missing_seen = 0;
  start_pass();
  LagArraysRecord& a = LagArrays;
  const int L = LagSpec.lag_length;
  assert(L >= 1 && L <= MAX_LAG);
  int32_t complete = 0;
  double n = 0.0;
  const int read = read_weighted_cases(vector, [&](const CaseUse&) {
    std::array<double, 2> x{};
    for (size_t v = 0; v < 2; ++v) {
      // A dropped case leaves before the window moves, so lags count complete cases and reach
      // across the gap.
      if (is_missing_case_value(vector, a.variables[v], a.missing[v], MISSING_MAGNITUDE_SINGLE, x[v])) {
        missing_seen = 1;
        return CASE_DROPPED;
      }
    }
    ++complete;
    shift_lag_window(a.window, L);
    a.window[1] = x[1];
    // The first L complete cases only fill the window.
    if (complete <= L) return CASE_NEXT_USE;
    ++LagSpec.regression_cases;
    n += 1.0;
    add_descriptive(0, x[0], n);
    add_descriptive(1, x[1], n);
    add_cross_products(x[0]);
    return CASE_NEXT_USE;
  });
  if (read == CASES_FAILED) status = LAG_STATUS_READ_ERROR;
  // This status has no text in lag_status_text(), so the pass fails without a further message.
  if (read == CASES_WEIGHT_TOO_LARGE) status = LAG_STATUS_REPORTED;
  if (status == LAG_STATUS_DONE) status = check_pass();
  return status == LAG_STATUS_DONE ? 0 : 1;
}

int16_t read_lag_data() {
  for (int r = 4; r <= 13; ++r) blank_columns_at(r, 5, 4);
  clear_to_bottom(15);
  set_attr_frame();
  write_char_at(14, 1, CORNER_BOTTOM_LEFT);
  write_char_at(14, 80, CORNER_BOTTOM_RIGHT);
  set_attr_normal();
  set_attr_highlight();
  write_text_at(PASS_ROW, PASS_TEXT_COLUMN, static_cast<int>(TEXT_READING.size()), TEXT_READING);
  set_attr_normal();

  CaseVector vector;
  int16_t status = LAG_STATUS_DONE;
  uint8_t missing_seen = 0;
  if (accumulate_lag_products(vector, status, missing_seen) == 0) {
    if (missing_seen != 0)
      write_text_at(15, 1, static_cast<int>(TEXT_LAG_MISSING_SEEN.size()), TEXT_LAG_MISSING_SEEN);
    show_pass_text(TEXT_COMPUTING_ESTIMATES);
    const int m = lag_regressor_degree();
    bool swept = true;
    // Position m + 2, the dependent variable, is never a pivot: its row ends up holding the
    // coefficients and its diagonal element the residual sum of squares.
    for (int k = 1; k <= m + 1 && swept; ++k) swept = sweep_lag_matrix(lag_matrix(), k, m + 2, status) == 0;
    if (swept) return 0;
  }
  clear_to_bottom(15);
  const std::string_view text = lag_status_text(status);
  if (!text.empty()) {
    beep_times(1);
    show_error_and_wait(text, static_cast<int>(text.size()));
  }
  return 1;
}

}  // namespace qex
