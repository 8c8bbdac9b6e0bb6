/*
 * Turns item means, deviations and correlations into the reliability figures of the sum scale and
 * its two halves, mostly through shared records. compute_scale_alpha comes first: it sets the
 * variance sum and, for matrix-based scales, the scale variance that compute_item_total_pass and
 * the item table need. The item-total pass also copies the correlations for sweeping, and the
 * table reads the swept diagonal. Computing the halves turns their lists from variable numbers
 * into item positions until restore_half_lists turns them back. The functions at the end work on
 * their arguments alone.
 */
#include "modules/reliability/scale_statistics.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <limits>

#include "modules/reliability/item_data_pass.h"
#include "modules/reliability/packed_matrix.h"
#include "services/f_distribution.h"
#include "services/work_markers.h"

namespace qex {

ReliabilityResultsRecord ReliabilityResults;
ItemTotalResultsRecord ItemTotalResults;

namespace {

constexpr int ITEM_TABLE_LEADING = MAX_ITEMS;
// All bits set is a NaN, which compares unequal even to itself, so it has to be recognized by its
// bits.
const float MISSING_SINGLE = std::bit_cast<float>(0xFFFFFFFFu);

size_t u(int i) {
  return static_cast<size_t>(i);
}

double correlation(int i, int j) {
  return ReliabilityArrays.matrix[u(packed_position(i, j))];
}

bool has_matrix_scale() {
  // The tetrachoric kinds and a matrix read in have no scale scores of a data
  // pass: the scale's variance comes from the matrix.
  const int16_t kind = ReliabilitySpec.correlation_kind;
  return kind == CORR_TETRACHORIC_COSPI || kind == CORR_TETRACHORIC_ITERATIVE ||
         ReliabilitySpec.input_kind == INPUT_MATRIX;
}

// Row and column count from 1, and the cells of one column lie next to each other.
void set_cell(std::span<float> table, int row, int column, float v) {
  table[u((column - 1) * ANOVA_LEADING + row - 1)] = v;
}

// The two sums of one half of the matrix form: the variances of its items
// and the covariances of its pairs.
struct HalfSums {
  double variances = 0.0;
  double covariances = 0.0;
};

}  // namespace

// Returns 1 with alpha 0 when the scale has no positive variance, otherwise 0. Unless the scale
// comes from a matrix, scale_variance must already be set, because it is only read here.
int compute_scale_alpha() {
  ScaleStatisticsRecord& s = ScaleStatistics;
  ReliabilityResultsRecord& r = ReliabilityResults;
  const ReliabilityArraysRecord& a = ReliabilityArrays;
  const int n = std::clamp<int>(ReliabilitySpec.item_count, 0, MAX_ITEMS);
  const bool matrix_input = ReliabilitySpec.input_kind == INPUT_MATRIX;
  const bool from_matrix = has_matrix_scale();
  const double cases = static_cast<double>(ReliabilitySpec.valid_cases);
  s.alpha = 0.0;
  r.zero_variance_count = 0;
  double covariances = 0.0;
  if (matrix_input) {
    s.scale_mean = 0.0;
    s.scale_sum = 0.0;
  }
  for (int i = 1; i <= n; ++i) {
    const double si = a.deviations[u(i)];
    if (si == 0.0) ++r.zero_variance_count;
    if (ReliabilitySpec.correlation_kind == CORR_NO_MATRIX) {
      // Without a matrix the data pass has the rest of the scale of each item.
      ItemTotalResults.deleted_deviations[u(i)] = ItemTotalArrays.rest_deviations[u(i)];
      ItemTotalResults.item_total_correlations[u(i)] = ItemTotalArrays.rest_correlations[u(i)];
    }
    if (matrix_input) s.scale_mean += a.means[u(i)];
    if (from_matrix)
      for (int j = 1; j < i; ++j) covariances += correlation(i, j) * si * a.deviations[u(j)];
    // Until the final formula, alpha serves as the running sum of the item variances.
    s.alpha += si * si;
  }
  r.variance_sum = s.alpha;
  if (matrix_input) s.scale_sum = s.scale_mean * cases;
  if (from_matrix) {
    // Each pair was added once, but a variance of a sum holds every covariance twice.
    s.scale_variance = 2.0 * covariances + r.variance_sum;
    s.scale_sd = s.scale_variance > 0.0 ? std::sqrt(s.scale_variance) : 0.0;
  }
  // Written as a negation so that a NaN variance also ends here.
  if (!(s.scale_variance > 0.0)) {
    s.alpha = 0.0;
    return 1;
  }
  const double nn = n;
  // Three items of variance 1 that all correlate 0.5 give a variance sum of 3 and a scale variance
  // of 2 * 1.5 + 3 = 6, so alpha is (1 - 3/6) * 3/2 = 0.75.
  s.alpha = (1.0 - r.variance_sum / s.scale_variance) * nn / (nn - 1.0);
  return 0;
}

// Needs scale_variance from compute_scale_alpha and a packed correlation matrix. One walk over the
// items gives the rest-of-scale figures, the sum of the correlations, their mean Fisher z and the
// working copy for the sweeps.
void compute_item_total_pass() {
  ScaleStatisticsRecord& s = ScaleStatistics;
  ReliabilityResultsRecord& r = ReliabilityResults;
  const ReliabilityArraysRecord& a = ReliabilityArrays;
  ItemTotalResultsRecord& t = ItemTotalResults;
  const int n = std::clamp<int>(ReliabilitySpec.item_count, 0, MAX_CORRELATION_ITEMS);
  const double limit = FISHER_R_LIMIT;
  s.standardized_alpha = 0.0;
  r.pair_count = 0;
  r.fisher_mean = 0.0;
  // Runs through the packed lower triangle in storage order: the pairs of row i with j below i,
  // then its diagonal cell.
  size_t p = 0;
  for (int i = 1; i <= n; ++i) {
    t.deleted_deviations[u(i)] = 0.0f;
    t.item_total_correlations[u(i)] = 0.0f;
    double cov = 0.0;
    const double si = a.deviations[u(i)];
    for (int j = 1; j <= n; ++j) {
      if (j < i) {
        ++p;
        double rij = a.matrix[p];
        t.swept[p] = rij;
        s.standardized_alpha += rij;
        ++r.pair_count;
        // Only the z transform sees the limited value, since a correlation of exactly 1 would
        // divide by zero; the sum and the swept copy have already taken the full one.
        if (std::fabs(rij) > limit) rij = std::copysign(limit, rij);
        const double z = 0.5 * std::log((1.0 + rij) / (1.0 - rij));
        // Running mean: pair_count is raised beforehand, so the first pair sets the mean to its
        // own z.
        r.fisher_mean += (z - r.fisher_mean) / r.pair_count;
      }
      if (j != i) cov += correlation(i, j) * si * a.deviations[u(j)];
    }
    ++p;
    t.swept[p] = a.matrix[p];
    // Taking an item out removes its own variance and twice its covariance with the rest. With
    // three items of variance 1 correlating 0.5, cov is 1 and 6 - 1 - 2 = 3 remains.
    const double v = s.scale_variance - si * si - 2.0 * cov;
    t.deleted_deviations[u(i)] = v > 0.0 ? static_cast<float>(std::sqrt(v)) : 0.0f;
    const double del = t.deleted_deviations[u(i)];
    // An item or a rest without spread keeps the 0 set above. In the same example the correlation
    // is 1 / (1 * 1.732) = 0.577.
    if (si > 0.0 && del > 0.0) t.item_total_correlations[u(i)] = static_cast<float>(cov / (si * del));
  }
}

// Sweeps the symmetric matrix in place on pivot k. A pivot too close to zero returns 1 before
// anything is changed. Sweeping on every k once leaves the negative inverse.
int sweep_packed_matrix(std::span<double> p, int k, int n) {
  assert(k >= 1 && k <= n && p.size() > u(packed_position(n, n)));
  const double d = p[u(packed_position(k, k))];
  if (std::fabs(d) < static_cast<double>(SWEEP_PIVOT_MIN)) return 1;
  size_t q = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) {
      ++q;
      // Row and column k are still unscaled here, as the update of the other cells needs their old
      // values; they and the pivot change only afterwards.
      if (i != k && j != k) p[q] -= p[u(packed_position(i, k))] * p[u(packed_position(j, k))] / d;
    }
  for (int i = 1; i <= n; ++i)
    if (i != k) p[u(packed_position(i, k))] /= d;
  p[u(packed_position(k, k))] = -1.0 / d;
  return 0;
}

// Inverse of the Fisher transform: a mean z of 0.549 gives back 0.5.
double average_correlation_from_z(double z_mean) {
  if (z_mean > FISHER_Z_LIMIT) return CORRELATION_MISSING_WIDE;
  const double e = std::exp(2.0 * z_mean);
  return (e - 1.0) / (e + 1.0);
}

// The alpha of items brought to equal variance: n items of variance 1 have a scale variance of n
// plus twice the correlation sum. For 3 items and a sum of 1.5 it is 3 * (1 - 3/6) / 2 = 0.75.
double standardized_alpha_from_sum(int n, double correlation_sum) {
  if (correlation_sum < 0.0) return CORRELATION_MISSING_WIDE;
  const double nn = n;
  return nn * (1.0 - nn / (nn + 2.0 * correlation_sum)) / (nn - 1.0);
}

// The sixth column is the squared multiple correlation, placed fifth; alpha if deleted is in the
// last column either way.
int item_total_columns() {
  const bool smc = ReliabilitySpec.correlation_kind != CORR_NO_MATRIX &&
                   ReliabilityOptions.multiple_regression == OPTION_YES && ReliabilityResults.ill_conditioned == 0;
  return smc ? 6 : 5;
}

// Alpha of the remaining n - 1 items, hence the factor (n - 1) / (n - 2), which needs n above 2.
// With a variance sum of 3, an item variance of 1 and a rest variance of 3 among 3 items: (1 -
// 2/3) * 2/1 = 0.667. Results outside 0 to 1 are drawn to the nearer end.
double alpha_if_deleted(double variance_sum, double item_variance, float deleted_deviation, int n) {
  if (!(deleted_deviation > 0.0f)) return CORRELATION_MISSING_WIDE;
  const double d = deleted_deviation;
  const double nn = n;
  const double a = (1.0 - (variance_sum - item_variance) / (d * d)) * (nn - 1.0) / (nn - 2.0);
  return std::clamp(a, 0.0, 1.0);
}

int fill_item_total_table(std::span<float> table) {
  const int n = std::clamp<int>(ReliabilitySpec.item_count, 0, MAX_ITEMS);
  const int columns = item_total_columns();
  assert(table.size() >= u(columns * ITEM_TABLE_LEADING));
  const ItemTotalResultsRecord& t = ItemTotalResults;
  auto cell = [&](int i, int c) -> float& { return table[u((c - 1) * ITEM_TABLE_LEADING + i - 1)]; };
  for (int i = 1; i <= n; ++i) {
    const double si = ReliabilityArrays.deviations[u(i)];
    const float del = t.deleted_deviations[u(i)];
    cell(i, 1) = static_cast<float>(ScaleStatistics.scale_mean - ReliabilityArrays.means[u(i)]);
    cell(i, 2) = del * del;
    cell(i, 3) = del;
    cell(i, 4) = t.item_total_correlations[u(i)];
    if (columns == 6) {
      const double pii = t.swept[u(packed_position(i, i))];
      // After all sweeps the diagonal is -1 / (1 - R squared), so 1 + 1/pii is R squared. Two
      // items correlating 0.5 give -1.333 and 1 - 0.75 = 0.25.
      cell(i, 5) = pii != 0.0 ? static_cast<float>(std::min(1.0 + 1.0 / pii, 1.0)) : CORRELATION_MISSING;
    }
    const double a = alpha_if_deleted(ReliabilityResults.variance_sum, si * si, del, n);
    // The exact comparison works because alpha_if_deleted returns the marker itself, never a
    // computed neighbour.
    cell(i, columns) = a == CORRELATION_MISSING_WIDE ? CORRELATION_MISSING : static_cast<float>(a);
  }
  return columns;
}

// Rows are between cases, within cases, between items, residual and total; columns are sum of
// squares, degrees of freedom, mean square, F and p. The spans count from 0, unlike the module's
// item arrays, so they must begin at the first item.
void compute_items_anova(int n, double cases, std::span<const double> deviations, std::span<const double> means,
                         double scale_variance, double scale_mean, std::span<float> table) {
  assert(table.size() >= u(5 * ANOVA_LEADING) && deviations.size() >= u(n) && means.size() >= u(n));
  for (int c = 1; c <= 5; ++c)
    for (int r = 1; r <= 5; ++r) set_cell(table, r, c, VALUE_NOT_SHOWN);
  const double nn = n;
  const double total = scale_mean * cases;
  const double cf = total * total / (cases * nn);
  double ssx = 0.0, st = 0.0;
  for (size_t i = 0; i < u(n); ++i) {
    // With divisor N, mean squared plus variance times the cases is the item's raw sum of squares;
    // deviations with divisor N - 1 would make it too large.
    ssx += cases * (means[i] * means[i] + deviations[i] * deviations[i]);
    st += (means[i] * cases) * (means[i] * cases) / cases;
  }
  const double ssb = scale_variance * cases / nn;
  const double ssw = ssx - (ssb + cf);
  const double ssi = st - cf;
  const double sst = ssx - cf;
  double ssr = ssx - st - (ssb + cf) + cf;
  // Found by subtraction, the residual of items that are linear functions of
  // each other is rounding noise; it is no residual at all.
  if (ssr < 0.0 || ssr <= RESIDUAL_ROUNDING_PART * sst) ssr = 0.0;
  // For 10 cases and 4 items these are 9, 30, 3 and 27: items and residual make up the within
  // part, and 9 + 30 is the total of 39.
  const double df_b = cases - 1.0;
  const double df_w = cases * (nn - 1.0);
  const double df_i = nn - 1.0;
  const double df_r = (cases - 1.0) * (nn - 1.0);
  const double rows[4][3] = {
      {ssb, df_b, ssb / df_b}, {ssw, df_w, ssw / df_w}, {ssi, df_i, ssi / df_i}, {ssr, df_r, ssr / df_r}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) set_cell(table, r + 1, c + 1, static_cast<float>(rows[r][c]));
  set_cell(table, 5, 1, static_cast<float>(sst));
  set_cell(table, 5, 2, static_cast<float>(cases * nn - 1.0));
  const double ms_r = ssr / df_r;
  // F tests the items against the residual; without a residual both F and its p value are marked
  // missing.
  if (ms_r > 0.0) {
    const float f = static_cast<float>(rows[2][2] / ms_r);
    set_cell(table, 3, 4, f);
    set_cell(table, 3, 5,
             compute_f_pvalue(f, static_cast<float>(std::trunc(df_i)), static_cast<float>(std::trunc(df_r))));
  } else {
    set_cell(table, 3, 4, MISSING_SINGLE);
    set_cell(table, 3, 5, MISSING_SINGLE);
  }
}

void compute_halves_from_pass() {
  ScaleStatisticsRecord& s = ScaleStatistics;
  ReliabilityArraysRecord& a = ReliabilityArrays;
  // The variance is passed by reference, so one that is not positive is also set to 0 in
  // ScaleStatistics.
  auto half = [&](int count, std::span<int16_t> list, std::span<const int16_t> positions, double& variance,
                  double& alpha) {
    double sum = 0.0;
    for (int j = 1; j <= count; ++j) {
      const int p = positions[u(j)];
      if (p >= 1 && p <= MAX_ITEMS) sum += a.deviations[u(p)] * a.deviations[u(p)];
      // From here on the list holds a position in the item list, no longer a variable number.
      list[u(j)] = static_cast<int16_t>(p);
    }
    const double nh = count;
    if (variance > 0.0) {
      alpha = (1.0 - sum / variance) * nh / (nh - 1.0);
    } else {
      alpha = 0.0;
      variance = 0.0;
    }
  };
  half(HalfListsAndCodes.first_half_count, a.half1, ItemTotalArrays.half1_positions, s.half1_variance,
       ReliabilityResults.half_alpha_1);
  half(HalfListsAndCodes.second_half_count, a.half2, ItemTotalArrays.half2_positions, s.half2_variance,
       ReliabilityResults.half_alpha_2);
  ReliabilityResults.halves_mapped = true;
}

// Builds the half scales from item statistics and correlations alone. On entry the half lists must
// hold variable numbers, as they are matched against the item list.
void compute_halves_from_matrix() {
  ScaleStatisticsRecord& s = ScaleStatistics;
  ReliabilityArraysRecord& a = ReliabilityArrays;
  const int n = std::clamp<int>(ReliabilitySpec.item_count, 0, MAX_CORRELATION_ITEMS);
  const double cases = static_cast<double>(ReliabilitySpec.valid_cases);
  s.half1_mean = s.half1_sum = s.half1_sd = s.half1_variance = 0.0;
  s.half2_mean = s.half2_sum = s.half2_sd = s.half2_variance = 0.0;
  s.half_correlation = 0.0;
  const int counts[2] = {HalfListsAndCodes.first_half_count, HalfListsAndCodes.second_half_count};
  std::span<int16_t> lists[2] = {a.half1, a.half2};
  double* means[2] = {&s.half1_mean, &s.half2_mean};
  double* sums[2] = {&s.half1_sum, &s.half2_sum};
  double* variances[2] = {&s.half1_variance, &s.half2_variance};
  double* sds[2] = {&s.half1_sd, &s.half2_sd};
  double* alphas[2] = {&ReliabilityResults.half_alpha_1, &ReliabilityResults.half_alpha_2};
  std::array<std::array<int16_t, MAX_ITEMS + 1>, 2> positions{};
  for (int i = 1; i <= n; ++i)
    for (int h = 0; h < 2; ++h)
      for (int j = 1; j <= counts[h]; ++j)
        if (lists[h][u(j)] == a.items[u(i)]) {
          const double m = a.means[u(i)], si = a.deviations[u(i)];
          *means[h] += m;
          *sums[h] += m * cases;
          *variances[h] += si * si;
          positions[u(h)][u(j)] = static_cast<int16_t>(i);
        }
  // The lists take the positions only now: a position compared with the
  // variable numbers of later items could match one of them.
  for (int h = 0; h < 2; ++h) {
    for (int j = 1; j <= counts[h]; ++j) lists[h][u(j)] = positions[u(h)][u(j)];
    // Keeps the plain sum of item variances, because the half's variance is about to be
    // overwritten with the full one and alpha needs both.
    HalfSums sum{*variances[h], 0.0};
    for (int j = 2; j <= counts[h]; ++j)
      for (int k = 1; k < j; ++k) {
        const int pj = lists[h][u(j)], pk = lists[h][u(k)];
        // A list entry that matched no item has position 0 and adds nothing.
        if (pj < 1 || pk < 1) continue;
        sum.covariances += correlation(pj, pk) * a.deviations[u(pj)] * a.deviations[u(pk)];
      }
    *variances[h] = sum.variances + 2.0 * sum.covariances;
    *sds[h] = *variances[h] > 0.0 ? std::sqrt(*variances[h]) : 0.0;
    const double nh = counts[h];
    *alphas[h] = *variances[h] > 0.0 ? (1.0 - sum.variances / *variances[h]) * nh / (nh - 1.0) : 0.0;
  }
  double cross = 0.0;
  for (int j = 1; j <= counts[0]; ++j)
    for (int k = 1; k <= counts[1]; ++k) {
      const int p = a.half1[u(j)], q = a.half2[u(k)];
      if (p < 1 || q < 1) continue;
      // Covariance of the two half sums, one item from each half. Four items of variance 1
      // correlating 0.5, split two and two, give 4 * 0.5 = 2; each half has variance 3, so the
      // halves correlate 2/3.
      cross += correlation(p, q) * a.deviations[u(p)] * a.deviations[u(q)];
    }
  if (s.half1_sd > 0.0 && s.half2_sd > 0.0) s.half_correlation = cross / (s.half1_sd * s.half2_sd);
  ReliabilityResults.halves_mapped = true;
}

void restore_half_lists() {
  // Without the flag a second call would take variable numbers for positions and look them up
  // again.
  if (!ReliabilityResults.halves_mapped) return;
  ReliabilityArraysRecord& a = ReliabilityArrays;
  auto restore = [](std::span<int16_t> list, int count) {
    for (int j = 1; j <= count; ++j) {
      const int p = list[u(j)];
      if (p >= 1 && p <= MAX_ITEMS) list[u(j)] = ReliabilityArrays.items[u(p)];
    }
  };
  restore(a.half1, HalfListsAndCodes.first_half_count);
  restore(a.half2, HalfListsAndCodes.second_half_count);
  ReliabilityResults.halves_mapped = false;
}

// Divides out the unreliability of both halves: 0.6 with alphas of 0.8 and 0.8 becomes 0.75. A
// result beyond 1 in size is reported as missing.
double corrected_half_correlation(double r, double alpha_1, double alpha_2) {
  if (!(alpha_1 > 0.0 && alpha_2 > 0.0)) return CORRELATION_MISSING_WIDE;
  const double c = r / std::sqrt(alpha_1 * alpha_2);
  return std::fabs(c) > 1.0 ? CORRELATION_MISSING_WIDE : c;
}

// Steps the correlation of the halves up to full length: 2/3 gives (4/3) / (5/3) = 0.8.
double spearman_brown(double r) {
  return r > -1.0 ? 2.0 * r / (1.0 + r) : CORRELATION_MISSING_WIDE;
}

// v is the variance of the whole scale, v1 and v2 those of the halves: 10, 3 and 3 give 2 * 4 / 10
// = 0.8.
double guttman_split_half(double v, double v1, double v2) {
  return v > 0.0 ? 2.0 * (v - v1 - v2) / v : CORRELATION_MISSING_WIDE;
}

double what_if_alpha(double alpha, int n, int k) {
  const double length = (static_cast<double>(n) + static_cast<double>(k)) / static_cast<double>(n);
  const double d = (length - 1.0) * alpha + 1.0;
  return d > 0.0 ? alpha * length / d : CORRELATION_MISSING_WIDE;
}

// The same relation solved for the items to add: alpha 0.75, 3 items and a target of 0.857 give
// about 3. The result is not rounded and is negative when the target lies below alpha. Alpha must
// not be 0 nor rho 1, as either makes the divisor 0.
double how_many_items(double alpha, int n, float rho) {
  const double nn = n;
  const double p = rho;
  return nn * p * (1.0 - alpha) / (alpha * (1.0 - p)) - nn;
}

float attenuation_corrected(float r, double alpha, float other_reliability) {
  return static_cast<float>(r / std::sqrt(alpha * other_reliability));
}

}  // namespace qex
