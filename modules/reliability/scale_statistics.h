#pragma once
// The statistics of the sum scale that the results side completes from what
// the item analysis left: Cronbach's alpha, the standardized alpha and the
// average inter-item correlation, the item-total statistics with the squared
// multiple correlations (the correlation matrix swept in place), the subjects
// x items analysis of variance, the two half scales of the split half, and
// the formulas of the scale-length and attenuation tools.
#include <array>
#include <cstdint>
#include <span>

#include "modules/reliability/reliability_spec.h"

namespace qex {

// A mean Fisher z above this gives no average correlation.
inline constexpr double FISHER_Z_LIMIT = 220.0;
// Correlations beyond this, in absolute value, are limited to it before their
// Fisher z is taken.
inline constexpr float FISHER_R_LIMIT = 0.999999f;
// A pivot below this in absolute value stops the sweep.
inline constexpr float SWEEP_PIVOT_MIN = 1.0E-10f;
// A residual sum of squares of at most this part of the total is a residual
// of rounding only: it is taken as 0.
inline constexpr double RESIDUAL_ROUNDING_PART = 1.0E-12;

// What one results call keeps while its menu runs.
struct ReliabilityResultsRecord {
  int16_t zero_variance_count = 0;
  double variance_sum = 0.0;      // the sum of the item variances
  double mean_correlation = 0.0;  // the average inter-item correlation
  double fisher_mean = 0.0;       // the running mean of the pairs' Fisher z
  int32_t pair_count = 0;
  double half_alpha_1 = 0.0;
  double half_alpha_2 = 0.0;
  uint8_t ill_conditioned = 0;  // the sweep met a pivot too small
  // The half lists hold item positions (their variable numbers are put back
  // when the results are left).
  bool halves_mapped = false;
};
extern ReliabilityResultsRecord ReliabilityResults;

// The item-total statistics, counted from 1: the standard deviation of the
// scale without the item and the item's correlation with the rest, in single
// precision; and the copy of the correlation matrix that the sweep works on.
struct ItemTotalResultsRecord {
  std::array<float, MAX_ITEMS + 1> deleted_deviations{};
  std::array<float, MAX_ITEMS + 1> item_total_correlations{};
  std::array<double, MAX_PACKED_CELLS + 1> swept{};
};
extern ItemTotalResultsRecord ItemTotalResults;

// The statistics step of the results, on the module's records: the sum of the
// item variances, the scale variance from the matrix where the data pass has
// no scale scores (tetrachoric kinds, matrix input), and alpha.  1 when the
// scale variance is not above 0 (nothing more is computed), else 0.
int compute_scale_alpha();

// The item-total pass (every kind with a matrix): the sum of the inter-item
// correlations into standardized_alpha, the pairs' Fisher z mean, the swept
// copy of the matrix, and per item the deviation if deleted and the
// corrected item-total correlation.
void compute_item_total_pass();

// Sweeps the packed symmetric matrix p (position q at index q) on pivot k of
// n; 1 when the pivot is too small (p unchanged), else 0.  After all n pivots
// p holds minus the inverse.
int sweep_packed_matrix(std::span<double> p, int k, int n);

// The average inter-item correlation from the mean Fisher z, and the
// standardized alpha from n and the sum of the inter-item correlations; each
// CORRELATION_MISSING_WIDE where it does not exist.
double average_correlation_from_z(double z_mean);
double standardized_alpha_from_sum(int n, double correlation_sum);

// The columns of the item-total table: 5, or 6 with the squared multiple
// correlations.
int item_total_columns();
// The item-total table of n items into `table` (single precision, column c
// of item i at (c - 1) * 300 + i - 1), with the markers where a value does
// not exist; the column count.
int fill_item_total_table(std::span<float> table);
// Alpha if item i were deleted: the sum of the item variances, the item's
// variance, the deviation of the rest (as stored) and n.
double alpha_if_deleted(double variance_sum, double item_variance, float deleted_deviation, int n);

// The subjects x items analysis of variance of N cases by n items, from the
// item means and standard deviations (divisor N) and the scale's mean and
// variance: a 5 x 5 single-precision table (leading dimension 50; rows
// Between Subjects, Within Subjects, Between Items, Residual, Total; columns
// sum of squares, df, mean square, F, p), VALUE_NOT_SHOWN in the cells that
// are not filled, the missing-data pattern for F and p without a residual.
inline constexpr int ANOVA_LEADING = 50;
void compute_items_anova(int n, double cases, std::span<const double> deviations, std::span<const double> means,
                         double scale_variance, double scale_mean, std::span<float> table);

// The half computations: kind 2 from the data pass's half statistics, the
// others from the item statistics and the matrix.  The half lists take their
// items' positions.
void compute_halves_from_pass();
void compute_halves_from_matrix();
// The half lists back to variable numbers.
void restore_half_lists();

// The values of the split half derived from the halves (CORRELATION_MISSING_WIDE
// where one does not exist).
double corrected_half_correlation(double r, double alpha_1, double alpha_2);
double spearman_brown(double r);
double guttman_split_half(double v, double v1, double v2);

// The tools' formulas.  The alpha of the scale lengthened by k items of n.
double what_if_alpha(double alpha, int n, int k);
// The items to add for the reliability rho.
double how_many_items(double alpha, int n, float rho);
// The correlation corrected for the unreliability of the scale and the other measure.
float attenuation_corrected(float r, double alpha, float other_reliability);

}  // namespace qex
