/*
 * Derives the result tables from the swept packed matrix, the case count and the descriptive
 * values in the shared records, which it only reads. With k regressors, row k + 1 of the matrix
 * holds the weights and its diagonal the residual sum of squares, while the regressor block enters
 * the variances with a minus sign. The sweep must therefore be done, and the deviations must
 * already be standard deviations, before a function here is called. Both weight tables pass
 * through set_weight_row for their errors, t and p.
 */
#include "modules/lag/lag_statistics.h"

#include <cassert>
#include <cmath>
#include <vector>

#include "frame/session.h"
#include "modules/lag/lag_spec.h"
#include "modules/reliability/packed_matrix.h"
#include "services/f_distribution.h"

namespace qex {

namespace {

// The panel's row and the dots of its " Computing ... ".
constexpr int BUSY_COLUMN = 17;

// i and j count from 1, and packed_position does too, hence the - 1 for the span.
double swept(int i, int j) {
  return lag_matrix()[static_cast<size_t>(packed_position(i, j) - 1)];
}

int regressors() {
  return lag_regressor_degree() + 1;
}

double residual_sum_of_squares() {
  const int k = regressors();
  return swept(k + 1, k + 1);
}

double& cell(std::span<double> table, int leading, int r, int c) {
  return table[static_cast<size_t>(c - 1) * static_cast<size_t>(leading) + static_cast<size_t>(r - 1)];
}

// Weight, and from the variance its standard error, t and p with 1 and df
// degrees of freedom.
void set_weight_row(std::span<double> table, int leading, int r, double weight, double variance, int32_t df) {
  cell(table, leading, r, 1) = weight;
  // Written as a negation so that a NaN variance also ends here, before the square root and the
  // division.
  if (!(variance > 0.0)) {
    for (int c = 2; c <= LAG_WEIGHT_COLUMNS; ++c) cell(table, leading, r, c) = VALUE_NOT_SHOWN_WIDE;
    return;
  }
  const double se = std::sqrt(variance);
  const double t = weight / se;
  cell(table, leading, r, 2) = se;
  cell(table, leading, r, 3) = t;
  // The square of t with df degrees of freedom follows F with 1 and df, so this is the two-sided p
  // of t. A weight of 0.6 with variance 0.04 has error 0.2, t = 3 and F = 9.
  const float p = compute_f_pvalue(static_cast<float>(t * t), 1.0f, static_cast<float>(df));
  cell(table, leading, r, 4) = static_cast<double>(p);
}

}  // namespace

// Rebuilds the sum of squares about zero from the summary values. For 1, 2, 3 the mean is 2 and
// the deviation 1, so 3 * 4 + 2 * 1 = 14 = 1 + 4 + 9.
double lag_total_sum_of_squares() {
  const double n = static_cast<double>(LagSpec.regression_cases);
  const double mean = LagArrays.means[0];
  const double sd = LagArrays.deviations[0];
  return n * mean * mean + (n - 1.0) * sd * sd;
}

void compute_multiple_r(float& r, float& r_square) {
  const double q = 1.0 - residual_sum_of_squares() / lag_total_sum_of_squares();
  // A residual sum of 36 out of 100 gives q = 0.64 and R = 0.8. If both sums are 0, q is NaN,
  // fails the comparison and R becomes 0. R squared is then taken from the rounded R, so the two
  // shown values agree.
  r = static_cast<float>(q > 0.0 ? std::sqrt(q) : 0.0);
  r_square = r * r;
}

// With 20 cases and lag length 3 the unconstrained model has 4 regressors and leaves 16.
int32_t lag_residual_df() {
  return LagSpec.regression_cases - regressors();
}

void compute_regression_weights(std::span<double> table, int leading) {
  const int L = LagSpec.lag_length;
  assert(leading >= L + 1 && table.size() >= static_cast<size_t>(leading) * LAG_WEIGHT_COLUMNS);
  const double rss = residual_sum_of_squares();
  const int32_t df = lag_residual_df();
  const int k = regressors();
  if (LagSpec.method != METHOD_ALMON) {
    for (int i = 0; i <= L; ++i) {
      // The minus sign is needed because the sweep leaves the regressor block as the negated
      // inverse; without it the variances would be negative and the rows would lose their errors.
      const double variance = -rss * swept(i + 1, i + 1) / static_cast<double>(df);
      set_weight_row(table, leading, i + 1, swept(k + 1, i + 1), variance, df);
    }
    return;
  }
  const int p = LagSpec.polynomial_order;
  std::vector<double> c(static_cast<size_t>((L + 1) * (L + 1)));
  // The dots lie in column 17 because the status text starts in column 6 and has 11 characters
  // before them.
  compute_almon_covariance(c, L + 1, Session.panel_cursor_row, BUSY_COLUMN);
  for (int i = 0; i <= L; ++i) {
    double weight = 0.0;
    // The lag weight is the fitted polynomial at i. Coefficients 1, 0.5 and -0.1 give lag 2 the
    // weight 1 + 1 - 0.4 = 1.6; at lag 0, pow(0, 0) is 1 and only the first coefficient remains.
    for (int j = 0; j <= p; ++j) weight += swept(k + 1, j + 1) * std::pow(double(i), double(j));
    const double variance = -cell(c, L + 1, i + 1, i + 1) * rss / static_cast<double>(df);
    set_weight_row(table, leading, i + 1, weight, variance, df);
  }
}

// For the Almon method the coefficients are the regressors' own weights, so they and their
// variances are read straight from the matrix, with no polynomial to evaluate.
void compute_alpha_weights(std::span<double> table, int leading) {
  const int p = LagSpec.polynomial_order;
  assert(leading >= p + 1 && table.size() >= static_cast<size_t>(leading) * LAG_WEIGHT_COLUMNS);
  const double rss = residual_sum_of_squares();
  const int32_t df = lag_residual_df();
  const int k = regressors();
  for (int j = 0; j <= p; ++j) {
    const double variance = -rss * swept(j + 1, j + 1) / static_cast<double>(df);
    set_weight_row(table, leading, j + 1, swept(k + 1, j + 1), variance, df);
  }
}

void compute_almon_covariance(std::span<double> c, int leading, int busy_row, int busy_column) {
  const int L = LagSpec.lag_length;
  const int p = LagSpec.polynomial_order;
  const size_t rows = static_cast<size_t>(L + 1), cols = static_cast<size_t>(p + 1);
  assert(leading >= L + 1 && c.size() >= static_cast<size_t>(leading) * rows);
  std::vector<double> h(rows * cols), v(cols * cols), t(rows * cols);
  for (size_t i = 0; i < rows; ++i)
    for (size_t j = 0; j < cols; ++j) h[i * cols + j] = std::pow(double(i), double(j));
  // The packed matrix keeps one triangle; the block is spread into a full square so that the
  // products below can run over plain rows and columns.
  for (size_t i = 0; i < cols; ++i)
    for (size_t j = 0; j < cols; ++j) v[i * cols + j] = swept(int(i) + 1, int(j) + 1);
  for (size_t i = 0; i < rows; ++i) {
    toggle_busy_dots(busy_row, busy_column);
    for (size_t j = 0; j < cols; ++j) {
      double s = 0.0;
      for (size_t q = 0; q < cols; ++q) s += h[i * cols + q] * v[q * cols + j];
      t[i * cols + j] = s;
    }
  }
  for (size_t i = 0; i < rows; ++i) {
    toggle_busy_dots(busy_row, busy_column);
    for (size_t j = 0; j < rows; ++j) {
      double s = 0.0;
      for (size_t q = 0; q < cols; ++q) s += t[i * cols + q] * h[j * cols + q];
      // The block was used with its swept sign, so the result is still negated and not yet scaled;
      // the caller multiplies by -rss / df.
      cell(c, leading, int(i) + 1, int(j) + 1) = s;
    }
  }
}

void compute_lag_anova(std::span<float> table, int leading) {
  assert(leading >= LAG_ANOVA_ROWS && table.size() >= static_cast<size_t>(leading) * LAG_ANOVA_COLUMNS);
  auto at = [&](int r, int c) -> float& {
    return table[static_cast<size_t>(c - 1) * static_cast<size_t>(leading) + static_cast<size_t>(r - 1)];
  };
  // Every cell starts as not shown, so those without a value, such as F and p of the residual,
  // need no further care.
  for (int r = 1; r <= LAG_ANOVA_ROWS; ++r)
    for (int c = 1; c <= LAG_ANOVA_COLUMNS; ++c) at(r, c) = VALUE_NOT_SHOWN;
  const double total = lag_total_sum_of_squares();
  const double rss = residual_sum_of_squares();
  const int32_t k = regressors();
  const int32_t df_residual = LagSpec.regression_cases - k;
  const float ss_regression = static_cast<float>(total - rss);
  const float ss_residual = static_cast<float>(rss);
  const float ms_regression = ss_regression / static_cast<float>(k);
  const float ms_residual = ss_residual / static_cast<float>(df_residual);
  at(1, 1) = ss_regression;
  at(1, 2) = static_cast<float>(k);
  at(1, 3) = ms_regression;
  // Without residual variance there is no F to show.
  if (ms_residual > 0.0f) {
    // With total 100, residual 36, 4 regressors and 20 cases, the mean squares are 16 and 2.25 and
    // F is about 7.11. Rounding can push a regression sum near 0 below it, hence the floor at 0.
    float f = ms_regression / ms_residual;
    if (f < 0.0f) f = 0.0f;
    at(1, 4) = f;
    at(1, 5) = compute_f_pvalue(f, static_cast<float>(k), static_cast<float>(df_residual));
  }
  at(2, 1) = ss_residual;
  at(2, 2) = static_cast<float>(df_residual);
  at(2, 3) = ms_residual;
  at(3, 1) = static_cast<float>(total);
}

void compute_lag_descriptives(std::span<double> table, int leading) {
  assert(leading >= LAG_DESCRIPTIVE_ROWS &&
         table.size() >= static_cast<size_t>(leading) * LAG_DESCRIPTIVE_COLUMNS);
  const LagArraysRecord& a = LagArrays;
  for (size_t v = 0; v < 2; ++v) {
    const int r = static_cast<int>(v) + 1;
    cell(table, leading, r, 1) = a.means[v];
    cell(table, leading, r, 2) = a.deviations[v];
    cell(table, leading, r, 3) = a.minima[v];
    cell(table, leading, r, 4) = a.maxima[v];
  }
}

}  // namespace qex
