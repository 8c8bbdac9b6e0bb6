/*
 * Solves a canonical correlation problem in fixed global matrices: the packed correlations are
 * spread into R with the larger set first, an eigenproblem in the size of the smaller set is
 * solved, and weights, redundancy totals and test statistics follow from its roots.
 * run_canonical_analysis calls build_canonical_matrix and then compute_canonical_solution, which
 * depends on the order the first gives R. T and both weight matrices double as work space, so a
 * step relies on what the one before left there. The result records are filled as the steps go and
 * are complete after a return of 0, not after a stop.
 */
#include "modules/canonical/canonical_analysis.h"

#include <cassert>
#include <cmath>

#include "frame/key_reader.h"
#include "frame/screen_attributes.h"
#include "modules/canonical/column_matrix.h"
#include "services/f_distribution.h"
#include "services/work_markers.h"

namespace qex {

CanonicalResultsRecord CanonicalResults;
RedundancyTotalsRecord RedundancyTotals;
CanonicalMatricesRecord CanonicalMatrices;

namespace {

constexpr int RL = CANONICAL_MATRIX_LEADING;
constexpr int SL = CANONICAL_SET_LEADING;

// Views on the global arrays with subscripts from 1; R has a leading dimension of its own and the
// other three share SL, so a view made with the wrong one would address other cells.
ColumnMatrix full_matrix() { return {CanonicalMatrices.r, RL}; }
ColumnMatrix scratch_matrix() { return {CanonicalMatrices.t, SL}; }
ColumnMatrix larger_weights() { return {CanonicalResults.larger_weights, SL}; }
ColumnMatrix smaller_weights() { return {CanonicalResults.smaller_weights, SL}; }

constexpr int STEP_ROW = 12;


void show_step_if(bool show, std::string_view text) {
  if (show) show_analysis_step(text);
}

// The variance extracted of each root from the structure in T (rows 1..p),
// summed over the roots that have one; the redundancy is VE times the root.
void add_variance_extracted(int p, int roots, bool larger, double& variance, double& redundancy) {
  // With structure coefficients 0.8 and 0.6 for p = 2 the variance extracted is (0.64 + 0.36) / 2
  // = 0.5, and a root of 0.5 makes the redundancy 0.25.
  const ColumnMatrix t = scratch_matrix();
  variance = 0.0;
  redundancy = 0.0;
  for (int j = 1; j <= roots; ++j) {
    // The caller left this column of T unfilled, so it still holds numbers of an earlier step and
    // must not be summed.
    if (larger && CanonicalResults.larger_computed[static_cast<size_t>(j - 1)] == 0) continue;
    double sum = 0.0;
    for (int i = 1; i <= p; ++i) sum += t(i, j) * t(i, j);
    const double ve = sum / p;
    variance += ve;
    redundancy += ve * CanonicalResults.r_square[static_cast<size_t>(j - 1)];
  }
}

}  // namespace

void show_analysis_screen() {
  set_attr_normal();
  blank_columns_at(2, 6, 42);
  write_text_at(2, 12, 20, "PERFORMING ANALYSIS ");
  blank_columns_at(7, 5, 4);
  blank_columns_at(10, 5, 4);
  blank_columns_at(11, 5, 4);
  clear_rows(15, 11);
  set_attr_frame();
  write_char_at(14, 1, 0xC0);
  write_char_at(14, 80, 0xD9);
  set_attr_normal();
}

void show_analysis_step(std::string_view text) {
  set_attr_normal();
  // Blanked first because the step texts differ in length and the end of a longer one would stay.
  blank_columns_at(STEP_ROW, 6, 72);
  set_attr_highlight();
  write_text_at(STEP_ROW, 6, static_cast<int>(text.size()), text);
  set_attr_normal();
}

void build_canonical_matrix(std::span<double> r, std::span<const double> packed, std::span<const int16_t> selected,
                            int selected_count, std::span<int16_t> left, int n1, std::span<int16_t> right, int n2,
                            std::span<int16_t> order) {
  const int larger = larger_set_size(n1, n2);
  // Equal sizes put the right list first; this test must agree with larger_set_size, or larger
  // would not be the offset of the second list in order.
  const bool left_first = n2 < n1;
  const std::span<int16_t> first = left_first ? left : right;
  const std::span<int16_t> second = left_first ? right : left;
  const int first_count = left_first ? n1 : n2;
  const int second_count = left_first ? n2 : n1;
  auto position_of = [&](int16_t number) -> int16_t {
    for (int j = 1; j <= selected_count; ++j)
      if (selected[static_cast<size_t>(j - 1)] == number) return static_cast<int16_t>(j);
    // Where assertions are compiled out, an unknown number is taken as position 1.
    assert(false && "a list variable that is not selected");
    return 1;
  };
  int k = 0;
  for (int i = 0; i < first_count; ++i) order[static_cast<size_t>(k++)] = position_of(first[static_cast<size_t>(i)]);
  for (int i = 0; i < second_count; ++i)
    order[static_cast<size_t>(k++)] = position_of(second[static_cast<size_t>(i)]);
  // Overwritten after both lists have been looked up; from here on they hold positions and can't
  // be passed in again as variable numbers.
  for (int i = 0; i < first_count; ++i) first[static_cast<size_t>(i)] = order[static_cast<size_t>(i)];
  for (int i = 0; i < second_count; ++i) second[static_cast<size_t>(i)] = order[static_cast<size_t>(larger + i)];
  const ColumnMatrix m{r, RL};
  for (int i = 1; i <= k; ++i) {
    const int v = order[static_cast<size_t>(i - 1)];
    m(i, i) = 1.0;
    for (int j = 1; j < i; ++j) {
      const int w = order[static_cast<size_t>(j - 1)];
      // The packed triangle wants the higher position first: positions 2 and 5 in either order
      // give a = 5, b = 2 and index 5 * 4 / 2 + 2 - 1 = 11.
      const int a = v > w ? v : w;
      const int b = v > w ? w : v;
      const double value = packed[static_cast<size_t>(a * (a - 1) / 2 + b - 1)];
      m(i, j) = value;
      m(j, i) = value;
    }
  }
}

int16_t compute_canonical_solution(int n1, int n2, double cases, int16_t& status, bool show_steps) {
  const int L = larger_set_size(n1, n2);
  const int S = smaller_set_size(n1, n2);
  assert(S >= 1 && L <= MAX_CANONICAL_SET && S <= MAX_CANONICAL_SET);
  const double variables = static_cast<double>(n1 + n2);
  const ColumnMatrix r = full_matrix();
  const ColumnMatrix t = scratch_matrix();
  const ColumnMatrix a = larger_weights();
  const ColumnMatrix b = smaller_weights();
  CanonicalResultsRecord& res = CanonicalResults;
  auto stop = [&](int16_t why) {
    status = why;
    return int16_t{1};
  };
  status = ANALYSIS_OK;

  // Step 2: R_LL by its inverse; R_LL itself is kept to restore it exactly.
  show_step_if(show_steps, TEXT_STEP_INVERTING);
  const ColumnMatrix kept{CanonicalMatrices.larger_block, SL};
  for (int j = 1; j <= L; ++j)
    for (int i = 1; i <= L; ++i) kept(i, j) = r(i, j);
  double det = 0.0;
  // A stop between here and step 7 leaves the inverse in R, so R must be built again before
  // another solution.
  invert_matrix_in_place(CanonicalMatrices.r, L, RL, det, CanonicalMatrices.inversion);
  if (check_user_break() != 0) return stop(ANALYSIS_INTERRUPTED);
  if (det == SINGULAR_DETERMINANT) return stop(ANALYSIS_ILL_CONDITIONED);

  // Step 3: B = R_SL R_LL^-1 R_LS into the larger-set weights, W = R_SS into T.
  show_step_if(show_steps, TEXT_STEP_INITIATING);
  // T takes R_SL R_LL^-1 first; its product with R_LS must be finished before T is reused for W.
  for (int i = 1; i <= S; ++i)
    for (int k = 1; k <= L; ++k) {
      double sum = 0.0;
      for (int m = 1; m <= L; ++m) sum += r(L + i, m) * r(m, k);
      t(i, k) = sum;
    }
  for (int i = 1; i <= S; ++i)
    for (int j = 1; j <= S; ++j) {
      if (check_user_break() != 0) return stop(ANALYSIS_INTERRUPTED);
      double sum = 0.0;
      for (int m = 1; m <= L; ++m) sum += t(i, m) * r(m, L + j);
      a(i, j) = sum;
    }
  for (int i = 1; i <= S; ++i)
    for (int j = 1; j <= S; ++j) {
      if (check_user_break() != 0) return stop(ANALYSIS_INTERRUPTED);
      t(i, j) = r(L + i, L + j);
    }

  // Step 4: B x = lambda W x.
  show_step_if(show_steps, TEXT_STEP_EXTRACTING);
  // Leaves the eigenvectors in the smaller-set weights and the roots in r_square, where the
  // following steps pick them up.
  const int16_t eigen = solve_generalized_eigen(res.larger_weights, S, CanonicalMatrices.t, res.smaller_weights,
                                                res.r_square, CanonicalMatrices.eigen_scratch);
  if (eigen == EIGEN_INTERRUPTED) return stop(ANALYSIS_INTERRUPTED);
  if (eigen != EIGEN_OK) return stop(ANALYSIS_ILL_CONDITIONED);
  for (int k = 0; k < S; ++k) {
    double& root = res.r_square[static_cast<size_t>(k)];
    // Rounding scatters a zero root around 0 in either direction.
    if (std::fabs(root) <= ZERO_ROOT_LIMIT) root = 0.0;
    // A root of -1E-13 has become 0 above and passes, while -1E-6 stops the run: a squared
    // correlation cannot be negative, and its square root is taken below.
    if (root < 0.0) return stop(ANALYSIS_NEGATIVE_EIGENVALUE);
  }

  // Step 5: smaller-set weights scaled to variates of variance 1.
  for (int i = 1; i <= S; ++i)
    for (int j = 1; j <= S; ++j) {
      if (check_user_break() != 0) return stop(ANALYSIS_INTERRUPTED);
      double sum = 0.0;
      // T = b' R_SS, with R_SS read from R again because T was handed to the solver.
      for (int m = 1; m <= S; ++m) sum += b(m, i) * r(L + m, L + j);
      t(i, j) = sum;
    }
  for (int i = 1; i <= S; ++i)
    for (int j = 1; j <= S; ++j) {
      double sum = 0.0;
      for (int m = 1; m <= S; ++m) sum += t(i, m) * b(m, j);
      a(i, j) = sum;
    }
  for (int k = 1; k <= S; ++k) res.canonical_r[static_cast<size_t>(k - 1)] = std::sqrt(res.r_square[static_cast<size_t>(k - 1)]);
  for (int j = 1; j <= S; ++j) {
    // The diagonal of b' R_SS b holds the variances of the unscaled variates: a variance of 4
    // gives f = 0.5, and 4 * 0.5 * 0.5 = 1.
    const double f = 1.0 / std::sqrt(a(j, j));
    for (int i = 1; i <= S; ++i) b(i, j) *= f;
  }

  // Step 6: larger-set weights a = R_LL^-1 R_LS b / R.
  for (int i = 1; i <= L; ++i)
    for (int j = 1; j <= S; ++j) {
      double sum = 0.0;
      // r(i, m) is still the inverse here, so this step has to come before R_LL is restored.
      for (int m = 1; m <= L; ++m) sum += r(i, m) * r(m, L + j);
      t(i, j) = sum;
    }
  for (int i = 1; i <= L; ++i)
    for (int j = 1; j <= S; ++j) {
      double sum = 0.0;
      for (int m = 1; m <= S; ++m) sum += t(i, m) * b(m, j);
      a(i, j) = sum;
    }
  for (int j = 1; j <= S; ++j) {
    const double root = res.canonical_r[static_cast<size_t>(j - 1)];
    res.larger_computed[static_cast<size_t>(j - 1)] = root > 0.0 ? 1 : 0;
    // Before the division a larger-set variate has the root as its variance, so dividing by R, the
    // square root, brings it to 1; a root of 0 would divide by zero.
    for (int i = 1; i <= L; ++i) a(i, j) = root > 0.0 ? a(i, j) / root : CORRELATION_MISSING_WIDE;
  }

  // Step 7: R_LL back from its copy.
  show_step_if(show_steps, TEXT_STEP_RESTORING);
  if (check_user_break() != 0) return stop(ANALYSIS_INTERRUPTED);
  // The structure below is R_LL times the weights and needs the correlations, not the inverse.
  for (int j = 1; j <= L; ++j)
    for (int i = 1; i <= L; ++i) r(i, j) = kept(i, j);

  // Step 8: structure, variance extracted and redundancy of both sets.
  double larger_ve = 0.0, larger_rd = 0.0, smaller_ve = 0.0, smaller_rd = 0.0;
  for (int i = 1; i <= L; ++i)
    for (int j = 1; j <= S; ++j) {
      if (res.larger_computed[static_cast<size_t>(j - 1)] == 0) continue;
      double sum = 0.0;
      for (int m = 1; m <= L; ++m) sum += r(i, m) * a(m, j);
      t(i, j) = sum;
    }
  add_variance_extracted(L, S, true, larger_ve, larger_rd);
  for (int i = 1; i <= S; ++i)
    for (int j = 1; j <= S; ++j) {
      if (check_user_break() != 0) return stop(ANALYSIS_INTERRUPTED);
      double sum = 0.0;
      for (int m = 1; m <= S; ++m) sum += r(L + i, L + m) * b(m, j);
      t(i, j) = sum;
    }
  // Smaller-set weights exist for zero roots too, so no column is skipped; such a root adds to the
  // variance and nothing to the redundancy.
  add_variance_extracted(S, S, false, smaller_ve, smaller_rd);
  const bool left_larger = n2 < n1;
  RedundancyTotals.left_variance = left_larger ? larger_ve : smaller_ve;
  RedundancyTotals.left_redundancy = left_larger ? larger_rd : smaller_rd;
  RedundancyTotals.right_variance = left_larger ? smaller_ve : larger_ve;
  RedundancyTotals.right_redundancy = left_larger ? smaller_rd : larger_rd;

  // Step 9: Wilks' lambda and Bartlett's chi-square of the remaining roots.
  res.wilks_lambda[static_cast<size_t>(S)] = 1.0;
  // Runs backwards because a lambda is the product over its own and the later roots: roots 0.5 and
  // 0.2 give lambda(2) = 0.8 and lambda(1) = 0.5 * 0.8 = 0.4.
  for (int k = S; k >= 1; --k)
    res.wilks_lambda[static_cast<size_t>(k - 1)] =
        (1.0 - res.r_square[static_cast<size_t>(k - 1)]) * res.wilks_lambda[static_cast<size_t>(k)];
  // For 100 cases and 4 + 3 variables the factor is 100 - 4 - 1 = 95, and a lambda of 0.4 then
  // gives a chi-square of about 87.05.
  const double factor = cases - (variables + 1.0) / 2.0 - 1.0;
  for (int k = 1; k <= S; ++k) {
    // A root of 1 makes lambda 0, which has no logarithm. The added 0.0 turns the negative zero
    // from a lambda of 1 into plain zero.
    const double lambda = res.wilks_lambda[static_cast<size_t>(k - 1)];
    res.chi_square[static_cast<size_t>(k - 1)] =
        lambda <= 0.0 ? CORRELATION_MISSING_WIDE : -(factor * std::log(lambda)) + 0.0;
  }
  res.first_df = static_cast<int16_t>(L * S);
  return 0;
}

int16_t run_canonical_analysis(int16_t& status) {
  // Cleared while the solution polls check_user_break, and set to 1 again below after a stop as
  // well as after completion.
  InterruptGuard.on = 0;
  status = ANALYSIS_OK;
  show_analysis_screen();
  show_analysis_step(TEXT_STEP_PREPARING);
  CanonicalModelRecord& model = CanonicalModel;
  const int n1 = model.left_count;
  const int n2 = model.right_count;
  build_canonical_matrix(CanonicalMatrices.r, std::span<const double>(CanonicalData.matrix).subspan(1),
                         std::span<const int16_t>(CanonicalData.variables).subspan(1), CanonicalSpec.selected_count,
                         model.left, n1, model.right, n2, CanonicalMatrices.order);
  // Set before the solution runs, because the lists have been rewritten even if it stops.
  model.lists_hold_positions = true;
  const int16_t result =
      compute_canonical_solution(n1, n2, static_cast<double>(CanonicalSpec.valid_cases), status, true);
  InterruptGuard.on = 1;
  return result;
}

float chi_square_pvalue(float chi_square, int16_t df) {
  if (df <= 0) return 1.0f;
  // A chi-square of 12 with df 6 is looked up as F = 2; with a large second df, df times F is
  // distributed nearly as chi-square.
  const float p = compute_f_pvalue(chi_square / static_cast<float>(df), static_cast<float>(df), F_DF2_LIMIT);
  return p == CORRELATION_MISSING ? 1.0f : p;
}

}  // namespace qex
