// The canonical computation against R's cancor on standardized data and the
// hand formulas of redundancy and Bartlett's test, and its degenerate inputs,
// each of which ends in a status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "frame/key_reader.h"
#include "modules/canonical/canonical_analysis.h"
#include "platform/key_decoder.h"
#include "services/work_markers.h"
#include "tests/canonical/analysis_reference.h"
#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

using test::CanonicalReference;

constexpr int RL = CANONICAL_MATRIX_LEADING;
constexpr int SL = CANONICAL_SET_LEADING;

std::vector<double> packed_from(const std::vector<std::vector<double>>& full) {
  std::vector<double> packed;
  for (size_t i = 0; i < full.size(); ++i)
    for (size_t j = 0; j <= i; ++j) packed.push_back(i == j ? 1.0 : full[i][j]);
  return packed;
}

std::vector<int16_t> numbers(const std::vector<double>& v) {
  std::vector<int16_t> out;
  for (double x : v) out.push_back(static_cast<int16_t>(x));
  return out;
}

// Runs the computation on a correlation matrix of the selected variables.
int16_t run_on(const std::vector<double>& packed, const std::vector<int16_t>& selected, std::vector<int16_t> left,
               std::vector<int16_t> right, double cases, int16_t& status) {
  left.resize(50);
  right.resize(50);
  const int n1 = static_cast<int>(std::count_if(left.begin(), left.end(), [](int16_t v) { return v != 0; }));
  const int n2 = static_cast<int>(std::count_if(right.begin(), right.end(), [](int16_t v) { return v != 0; }));
  build_canonical_matrix(CanonicalMatrices.r, packed, selected, static_cast<int>(selected.size()), left, n1, right,
                         n2, CanonicalMatrices.order);
  return compute_canonical_solution(n1, n2, cases, status, true);
}

// A correlation matrix given by its rows.
std::vector<double> packed_rows(std::initializer_list<std::initializer_list<double>> rows) {
  std::vector<std::vector<double>> full;
  for (auto r : rows) full.emplace_back(r);
  return packed_from(full);
}

std::vector<int16_t> one_to(int n) {
  std::vector<int16_t> v;
  for (int i = 1; i <= n; ++i) v.push_back(static_cast<int16_t>(i));
  return v;
}

double weight(bool larger, int i, int k) {
  const auto& w = larger ? CanonicalResults.larger_weights : CanonicalResults.smaller_weights;
  return w[static_cast<size_t>((k - 1) * SL + i - 1)];
}

double restored(int i, int j) { return CanonicalMatrices.r[static_cast<size_t>((j - 1) * RL + i - 1)]; }

// The determinant of the block of R at offset o, order n.
double block_determinant(int o, int n) {
  std::vector<double> a(static_cast<size_t>(INVERSION_LEADING * INVERSION_LEADING));
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) a[static_cast<size_t>((j - 1) * INVERSION_LEADING + i - 1)] = restored(o + i, o + j);
  InversionScratch scratch;
  double det = 0.0;
  invert_matrix_in_place(a, n, INVERSION_LEADING, det, scratch);
  return det;
}

class CanonicalAnalysisTest : public test::HeadlessTest {};

TEST_F(CanonicalAnalysisTest, MatchesRCancor) {
  const auto refs = test::read_canonical_references();
  ASSERT_EQ(refs.size(), 5u);
  for (const CanonicalReference& ref : refs) {
    SCOPED_TRACE(ref.name);
    const std::vector<int16_t> left = numbers(ref.one("left"));
    const std::vector<int16_t> right = numbers(ref.one("right"));
    int16_t status = -1;
    ASSERT_EQ(run_on(packed_from(ref.all("corr")), numbers(ref.one("selected")), left, right, ref.cases, status), 0);
    ASSERT_EQ(status, ANALYSIS_OK);
    const int n1 = ref.n1, n2 = ref.n2;
    const bool left_first = n2 < n1;
    const int L = std::max(n1, n2), S = std::min(n1, n2);
    const CanonicalResultsRecord& res = CanonicalResults;
    EXPECT_EQ(res.first_df, L * S);
    for (int k = 1; k <= S; ++k) {
      SCOPED_TRACE(k);
      const size_t kk = static_cast<size_t>(k - 1);
      EXPECT_NEAR(res.r_square[kk], ref.one("rsquare")[kk], 1e-12);
      EXPECT_NEAR(res.canonical_r[kk], ref.one("canr")[kk], 1e-12);
      EXPECT_NEAR(res.wilks_lambda[kk], ref.one("wilks")[kk], 1e-12);
      EXPECT_NEAR(res.chi_square[kk], ref.one("chisq")[kk], 1e-10 * ref.one("chisq")[kk]);
      EXPECT_EQ(res.larger_computed[kk], 1);
      // The tail of F(df, 32000) at chi-square / df in single precision
      // stands for the chi-square tail: close, not equal.
      const float p = chi_square_pvalue(static_cast<float>(res.chi_square[kk]),
                                        static_cast<int16_t>(ref.one("df")[kk]));
      EXPECT_NEAR(p, ref.one("p")[kk], 2e-3 * std::max(1e-3, ref.one("p")[kk]) + 1e-6);
      // The sign of a root is arbitrary, the same for both sets.
      const auto& lw = ref.all("lweight");
      const auto& rw = ref.all("rweight");
      const double ours = left_first ? weight(true, 1, k) : weight(false, 1, k);
      const double sign = ours * lw[0][kk] < 0.0 ? -1.0 : 1.0;
      for (int i = 1; i <= n1; ++i)
        EXPECT_NEAR(sign * weight(left_first, i, k), lw[static_cast<size_t>(i - 1)][kk], 1e-10) << "left " << i;
      for (int j = 1; j <= n2; ++j)
        EXPECT_NEAR(sign * weight(!left_first, j, k), rw[static_cast<size_t>(j - 1)][kk], 1e-10) << "right " << j;
      // Structure from the restored R and the weights.
      const auto& ls = ref.all("lstructure");
      for (int i = 1; i <= n1; ++i) {
        const int o = left_first ? 0 : n2;
        double s = 0.0;
        for (int m = 1; m <= n1; ++m) s += restored(o + i, o + m) * weight(left_first, m, k);
        EXPECT_NEAR(sign * s, ls[static_cast<size_t>(i - 1)][kk], 1e-10) << "left structure " << i;
      }
    }
    // Totals: the sums over the roots, and the hand formulas.
    auto sum = [](const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); };
    EXPECT_NEAR(RedundancyTotals.left_variance, sum(ref.one("lve")), 1e-12);
    EXPECT_NEAR(RedundancyTotals.left_redundancy, sum(ref.one("lrd")), 1e-12);
    EXPECT_NEAR(RedundancyTotals.right_variance, sum(ref.one("rve")), 1e-12);
    EXPECT_NEAR(RedundancyTotals.right_redundancy, sum(ref.one("rrd")), 1e-12);
    EXPECT_NEAR(RedundancyTotals.left_redundancy, ref.one("regression")[0], 1e-12);
    EXPECT_NEAR(RedundancyTotals.right_redundancy, ref.one("regression")[1], 1e-12);
    EXPECT_NEAR(left_first ? RedundancyTotals.right_variance : RedundancyTotals.left_variance, 1.0, 1e-12);
    // Lambda(1) = det R / (det R_LL det R_SS) on the restored matrix.
    const double ratio = block_determinant(0, L + S) / (block_determinant(0, L) * block_determinant(L, S));
    EXPECT_NEAR(res.wilks_lambda[0], ratio, 1e-12);
  }
}

TEST_F(CanonicalAnalysisTest, ListsBecomePositionsAndTheLargerSetComesFirst) {
  // Selected variables 7, 3, 9, 5; left (9, 7) and right (5, 3) have equal
  // sizes, so the right set comes first.
  const std::vector<double> packed = packed_rows(
      {{1, 0.1, 0.2, 0.3}, {0.1, 1, 0.4, 0.5}, {0.2, 0.4, 1, 0.6}, {0.3, 0.5, 0.6, 1}});
  std::vector<int16_t> left{9, 7}, right{5, 3}, order(80);
  build_canonical_matrix(CanonicalMatrices.r, packed, std::vector<int16_t>{7, 3, 9, 5}, 4, left, 2, right, 2, order);
  EXPECT_EQ(left, (std::vector<int16_t>{3, 1}));
  EXPECT_EQ(right, (std::vector<int16_t>{4, 2}));
  EXPECT_EQ(std::vector<int16_t>(order.begin(), order.begin() + 4), (std::vector<int16_t>{4, 2, 3, 1}));
  // R(1, 2) is r(var 5, var 3) = selected positions (4, 2); R(3, 4) positions (3, 1).
  EXPECT_EQ(restored(1, 2), 0.5);
  EXPECT_EQ(restored(2, 1), 0.5);
  EXPECT_EQ(restored(3, 4), 0.2);
  EXPECT_EQ(restored(1, 1), 1.0);
}

TEST_F(CanonicalAnalysisTest, OneRootAndBartlettFactor) {
  // S = 1 and N = 10, n1 + n2 = 6: the factor is 10 - 3.5 - 1 = 5.5, the
  // single smaller-set weight -1, Lambda(1) = 1 - R^2.
  const std::vector<double> packed = packed_rows({{1, 0.2, 0.1, 0.0, 0.3, 0.5},
                                                  {0.2, 1, 0.3, 0.1, 0.2, 0.4},
                                                  {0.1, 0.3, 1, 0.2, 0.1, 0.3},
                                                  {0.0, 0.1, 0.2, 1, 0.2, 0.2},
                                                  {0.3, 0.2, 0.1, 0.2, 1, 0.1},
                                                  {0.5, 0.4, 0.3, 0.2, 0.1, 1}});
  int16_t status = -1;
  ASSERT_EQ(run_on(packed, one_to(6), {1, 2, 3, 4, 5}, {6}, 10.0, status), 0);
  ASSERT_EQ(status, ANALYSIS_OK);
  EXPECT_EQ(weight(false, 1, 1), -1.0);
  const double r2 = CanonicalResults.r_square[0];
  EXPECT_NEAR(CanonicalResults.wilks_lambda[0], 1.0 - r2, 1e-15);
  EXPECT_NEAR(CanonicalResults.chi_square[0], -5.5 * std::log(1.0 - r2), 1e-12);
  EXPECT_EQ(CanonicalResults.first_df, 5);
}

TEST_F(CanonicalAnalysisTest, DegenerateInputsEndInAStatus) {
  struct Case {
    const char* what;
    std::vector<double> packed;
    std::vector<int16_t> left, right;
    int16_t status;
  };
  const std::vector<Case> cases = {
      // Two identical variables in the larger set, their correlation a
      // rounding step below 1.
      {"identical larger-set variables",
       packed_rows({{1, std::nextafter(1.0, 0.0), 0.3, 0.2},
                    {std::nextafter(1.0, 0.0), 1, 0.3, 0.2},
                    {0.3, 0.3, 1, 0.1},
                    {0.2, 0.2, 0.1, 1}}),
       {1, 2, 3}, {4}, ANALYSIS_ILL_CONDITIONED},
      // Two identical variables in the smaller set: W is singular.
      {"identical smaller-set variables",
       packed_rows({{1, 0.2, 0.4, 0.4}, {0.2, 1, 0.3, 0.3}, {0.4, 0.3, 1, 1}, {0.4, 0.3, 1, 1}}),
       {1, 2}, {3, 4}, ANALYSIS_ILL_CONDITIONED},
      // Correlations no data can give: R_LL indefinite, the root negative.
      {"negative root", packed_rows({{1, 2, 1}, {2, 1, 0}, {1, 0, 1}}), {1, 2}, {3}, ANALYSIS_NEGATIVE_EIGENVALUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int16_t status = -1;
    EXPECT_EQ(run_on(c.packed, one_to(static_cast<int>(c.left.size() + c.right.size())), c.left, c.right, 20.0,
                     status),
              1);
    EXPECT_EQ(status, c.status);
  }
}

TEST_F(CanonicalAnalysisTest, ZeroRootLeavesTheLargerWeightsNotComputed) {
  // The second smaller-set variable is uncorrelated with the larger set:
  // its root is 0 and the larger-set weights of that root cannot be scaled.
  const std::vector<double> packed =
      packed_rows({{1, 0.5, 0.6, 0.0}, {0.5, 1, 0.4, 0.0}, {0.6, 0.4, 1, 0.0}, {0.0, 0.0, 0.0, 1}});
  int16_t status = -1;
  ASSERT_EQ(run_on(packed, one_to(4), {1, 2}, {3, 4}, 30.0, status), 0);
  ASSERT_EQ(status, ANALYSIS_OK);
  const CanonicalResultsRecord& res = CanonicalResults;
  EXPECT_GT(res.r_square[0], 0.3);
  EXPECT_EQ(res.r_square[1], 0.0);
  EXPECT_EQ(res.canonical_r[1], 0.0);
  EXPECT_EQ(res.larger_computed[0], 1);
  EXPECT_EQ(res.larger_computed[1], 0);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_TRUE(std::isfinite(weight(true, i, 1)));
    EXPECT_EQ(weight(true, i, 2), CORRELATION_MISSING_WIDE);
    EXPECT_TRUE(std::isfinite(weight(false, i, 2)));
  }
  EXPECT_EQ(res.wilks_lambda[1], 1.0);
  EXPECT_EQ(res.chi_square[1], 0.0);
  EXPECT_FALSE(std::signbit(res.chi_square[1]));
  // By hand: R^2 of y1 on (x1, x2) is (0.36 + 0.16 - 0.24) / 0.75, of y2 0;
  // x1 and x2 on (y1, y2) give 0.36 and 0.16.
  EXPECT_NEAR(res.r_square[0], 0.28 / 0.75, 1e-12);
  EXPECT_NEAR(RedundancyTotals.left_redundancy, 0.26, 1e-12);
  EXPECT_NEAR(RedundancyTotals.right_redundancy, 0.28 / 0.75 / 2.0, 1e-12);
  EXPECT_NEAR(RedundancyTotals.left_variance, 1.0, 1e-12);
  EXPECT_TRUE(std::isfinite(RedundancyTotals.right_variance));
}

TEST_F(CanonicalAnalysisTest, PerfectCorrelationGivesNoInfiniteChiSquare) {
  // y1 = x1: the first root is 1 (to rounding); its test is the marker or a
  // finite value, never inf or NaN.
  const std::vector<double> packed =
      packed_rows({{1, 0.3, 1.0, 0.2}, {0.3, 1, 0.3, 0.4}, {1.0, 0.3, 1, 0.2}, {0.2, 0.4, 0.2, 1}});
  int16_t status = -1;
  const int16_t result = run_on(packed, one_to(4), {1, 2}, {3, 4}, 30.0, status);
  if (result == 0) {
    EXPECT_NEAR(CanonicalResults.r_square[0], 1.0, 1e-12);
    for (int k = 0; k < 2; ++k) EXPECT_TRUE(std::isfinite(CanonicalResults.chi_square[static_cast<size_t>(k)]));
  } else {
    EXPECT_EQ(status, ANALYSIS_ILL_CONDITIONED);
  }
}

TEST_F(CanonicalAnalysisTest, ABreakKeyStopsTheComputationWhenTheUserConfirms) {
  const std::vector<double> packed =
      packed_rows({{1, 0.5, 0.6, 0.1}, {0.5, 1, 0.4, 0.2}, {0.6, 0.4, 1, 0.3}, {0.1, 0.2, 0.3, 1}});
  struct Case {
    char answer;
    int16_t result, status;
  };
  for (const Case& c : {Case{'y', 1, ANALYSIS_INTERRUPTED}, Case{'n', 0, ANALYSIS_OK}}) {
    SCOPED_TRACE(c.answer);
    InterruptGuard.on = 0;
    type_ahead({KEY_CTRL_C});
    script({bios_word_for_char(static_cast<uint8_t>(c.answer))});
    int16_t status = -1;
    EXPECT_EQ(run_on(packed, one_to(4), {1, 2}, {3, 4}, 30.0, status), c.result);
    EXPECT_EQ(status, c.status);
  }
}

TEST_F(CanonicalAnalysisTest, ChiSquarePValue) {
  EXPECT_EQ(chi_square_pvalue(3.0f, 0), 1.0f);
  EXPECT_EQ(chi_square_pvalue(-1.0f, 2), 1.0f);  // the tail cannot be computed
  // The chi-square tail with 2 df is exp(-x/2).
  EXPECT_NEAR(chi_square_pvalue(4.0f, 2), std::exp(-2.0), 1e-4);
}

}  // namespace
}  // namespace qex
