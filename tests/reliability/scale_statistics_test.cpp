// The statistics of the reliability results against references computed
// with R (tests/reference/reliability_results.R: psych alpha and smc, aov on
// the long form, the half scales' own scores, polycor's two-step estimate),
// the worked examples of the scale tools, and the cases that have no value.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "modules/reliability/item_data_pass.h"
#include "modules/reliability/packed_matrix.h"
#include "modules/reliability/reliability_spec.h"
#include "modules/reliability/scale_statistics.h"
#include "modules/reliability/tetrachoric.h"
#include "services/work_markers.h"
#include "tests/support/reference_path.h"

namespace qex {
namespace {

// Everything one fixture block of the reference file holds. The vectors count from 0 while the
// items are numbered from 1, so item i stands at index i - 1; the keys of cor and the entries of
// half1 and half2 keep the numbering from 1.
struct ResultsReference {
  std::string name;
  int cases = 0, items = 0;
  std::vector<int> half1, half2;
  std::vector<double> mean, sd;
  // Keyed by row and column, the row being the larger; the diagonal has no entry because load()
  // writes the 1.0 itself.
  std::map<std::pair<int, int>, double> cor;
  double scale_mean = 0, scale_variance = 0;
  double alpha = 0, standardized = 0, average_r = 0, hoyt = 0, f = 0, p = 0;
  std::vector<std::vector<double>> item;   // mean_del var_del sd_del r_it smc alpha_del
  std::vector<std::vector<double>> anova;  // ss df [ms]
  // Fourteen values: 0 to 4 are mean, sum, deviation, variance and alpha of the first half, 5 to 9
  // the same of the second, 10 the correlation of the halves, then the corrected correlation,
  // Spearman-Brown and Guttman.
  std::vector<double> halves;
};

struct TetrachoricReference {
  double n11, n12, n21, n22, rho;
};

struct References {
  std::vector<ResultsReference> fixtures;
  std::vector<TetrachoricReference> tables;
};

// The file is read once, on the first call, into a function-local static; later calls get the same
// object. Each line starts with a keyword that selects the field, and the values go to the fixture
// opened last.
const References& references() {
  static const References refs = [] {
    References r;
    std::ifstream in(test::reference_path("reliability_results.txt"));
    // EXPECT and not ASSERT: the fatal form returns without a value, which does not compile in a
    // lambda that returns References.
    EXPECT_TRUE(in.good());
    std::string line;
    // Takes the numbers up to the end of the line, so rows of different length need no count in
    // the file.
    auto rest = [](std::istringstream& s) {
      std::vector<double> v;
      double x = 0;
      while (s >> x) v.push_back(x);
      return v;
    };
    while (std::getline(in, line)) {
      std::istringstream s(line);
      std::string w;
      s >> w;
      // Handled ahead of the fixture check below, since these tables belong to no fixture and may
      // stand before the first one.
      if (w == "tetrachoric") {
        TetrachoricReference t{};
        s >> t.n11 >> t.n12 >> t.n21 >> t.n22 >> t.rho;
        r.tables.push_back(t);
        continue;
      }
      if (w == "fixture") {
        // The new element comes first, then its header is read in place; the lines that follow
        // reach it through back().
        r.fixtures.emplace_back();
        s >> r.fixtures.back().name >> r.fixtures.back().cases >> r.fixtures.back().items;
        continue;
      }
      if (r.fixtures.empty() || w == "end") continue;
      ResultsReference& f = r.fixtures.back();
      int i = 0, j = 0;
      double x = 0;
      if (w == "half1" || w == "half2") {
        // The shared reader delivers doubles; item positions are small whole numbers, so the cast
        // back to int is exact.
        for (double p : rest(s)) (w == "half1" ? f.half1 : f.half2).push_back(static_cast<int>(p));
      } else if (w == "mean" || w == "sd") {
        s >> i >> x;
        (w == "mean" ? f.mean : f.sd).push_back(x);
      } else if (w == "cor") {
        s >> i >> j >> x;
        // The pair is stored as the file writes it. load() asks with at() for the larger index
        // first, so a pair written the other way round would throw there.
        f.cor[{i, j}] = x;
      } else if (w == "scale") {
        s >> f.scale_mean >> f.scale_variance;
      } else if (w == "alpha") {
        s >> f.alpha >> f.standardized >> f.average_r;
      } else if (w == "item") {
        // The item number is read only to step past it: rows are appended, so the file has to list
        // the items in ascending order. The same holds for the means, the deviations and the rows
        // of the analysis of variance.
        s >> i;
        f.item.push_back(rest(s));
      } else if (w == "anova") {
        s >> i;
        f.anova.push_back(rest(s));
      } else if (w == "ftest") {
        s >> f.f >> f.p;
      } else if (w == "hoyt") {
        s >> f.hoyt;
      } else if (w == "halves") {
        f.halves = rest(s);
      }
    }
    return r;
  }();
  return refs;
}

// The tolerance is relative for references above 1 and absolute below: with 1e-12, a reference of
// 400 allows 4e-10 and one of 0.002 allows 1e-12.
void expect_close(double got, double want, double tolerance, const std::string& what) {
  EXPECT_NEAR(got, want, tolerance * std::max(1.0, std::fabs(want))) << what;
}

// The bits are compared because this pattern is a NaN, which is unequal even to itself under ==.
bool is_missing_pattern(float v) {
  return std::bit_cast<uint32_t>(v) == 0xFFFFFFFFu;
}

// The inputs of a fixture into the module's records, as the item analysis
// leaves them; the items are variables 11, 12, ... so that their positions
// and numbers differ.
void load(const ResultsReference& r, int16_t kind = CORR_PEARSON, int16_t input = INPUT_RAW_DATA) {
  // The records are globals that outlive a test, so they are cleared before anything is filled in;
  // a test that changes an input or an option does so after load().
  reset_reliability_records();
  ScaleStatistics = ScaleStatisticsRecord{};
  ReliabilityResults = ReliabilityResultsRecord{};
  ReliabilitySpec.item_count = static_cast<int16_t>(r.items);
  ReliabilitySpec.valid_cases = r.cases;
  ReliabilitySpec.correlation_kind = kind;
  ReliabilitySpec.input_kind = input;
  ReliabilityArraysRecord& a = ReliabilityArrays;
  for (int i = 1; i <= r.items; ++i) {
    // Arrays of the module count from 1, the reference vectors from 0. Position 2 therefore gets
    // variable number 12 and the values at index 1.
    a.items[static_cast<size_t>(i)] = static_cast<int16_t>(10 + i);
    a.means[static_cast<size_t>(i)] = r.mean[static_cast<size_t>(i - 1)];
    a.deviations[static_cast<size_t>(i)] = r.sd[static_cast<size_t>(i - 1)];
    // Only the lower triangle with its diagonal is written, as the matrix is packed.
    for (int j = 1; j <= i; ++j)
      a.matrix[static_cast<size_t>(packed_position(i, j))] = i == j ? 1.0 : r.cor.at({i, j});
  }
  HalfListsAndCodes.first_half_count = static_cast<int16_t>(r.half1.size());
  HalfListsAndCodes.second_half_count = static_cast<int16_t>(r.half2.size());
  // The half lists enter as variable numbers, not positions: the reference position 2 becomes 12.
  // The computation of the halves turns them into positions.
  for (size_t k = 0; k < r.half1.size(); ++k) a.half1[k + 1] = static_cast<int16_t>(10 + r.half1[k]);
  for (size_t k = 0; k < r.half2.size(); ++k) a.half2[k + 1] = static_cast<int16_t>(10 + r.half2[k]);
  ScaleStatistics.scale_mean = r.scale_mean;
  ScaleStatistics.scale_variance = r.scale_variance;
}

// The order of calls matters: the item-total pass prepares the matrix that the sweeps work on, and
// the table is filled once every item has been swept, so that the squared multiple correlations
// can be read from it.
TEST(ReliabilityStatistics, AlphaItemTotalAndSquaredMultipleCorrelationsMatchR) {
  for (const ResultsReference& r : references().fixtures) {
    SCOPED_TRACE(r.name);
    load(r);
    ReliabilityOptions.multiple_regression = OPTION_YES;
    ASSERT_EQ(compute_scale_alpha(), 0);
    expect_close(ScaleStatistics.alpha, r.alpha, 1e-12, "alpha");
    compute_item_total_pass();
    // After the pass this field holds a sum of correlations, not yet an alpha; the function turns
    // the sum into the coefficient.
    expect_close(standardized_alpha_from_sum(r.items, ScaleStatistics.standardized_alpha), r.standardized, 1e-12,
                 "standardized alpha");
    expect_close(average_correlation_from_z(ReliabilityResults.fisher_mean), r.average_r, 1e-12, "average r");
    for (int k = 1; k <= r.items; ++k)
      ASSERT_EQ(sweep_packed_matrix(ItemTotalResults.swept, k, r.items), 0) << k;
    // Stored column by column with MAX_ITEMS places per column: item 2 in column 3 is at 2 *
    // MAX_ITEMS + 1, whatever the number of items in the scale.
    std::vector<float> table(6 * MAX_ITEMS);
    ASSERT_EQ(fill_item_total_table(table), 6);
    // The table is single precision, hence 2e-6 here against 1e-12 for the values kept in double.
    for (int i = 1; i <= r.items; ++i)
      for (int c = 1; c <= 6; ++c)
        expect_close(table[static_cast<size_t>((c - 1) * MAX_ITEMS + i - 1)],
                     r.item[static_cast<size_t>(i - 1)][static_cast<size_t>(c - 1)], 2e-6,
                     "item " + std::to_string(i) + " column " + std::to_string(c));
  }
}

TEST(ReliabilityStatistics, ScaleVarianceFromTheMatrixForMatrixInput) {
  const ResultsReference& r = references().fixtures.front();
  load(r, CORR_PEARSON, INPUT_MATRIX);
  // Both are cleared after load(), so the values checked below can only come from the matrix, the
  // deviations and the means.
  ScaleStatistics.scale_variance = 0.0;
  ScaleStatistics.scale_mean = 0.0;
  ASSERT_EQ(compute_scale_alpha(), 0);
  expect_close(ScaleStatistics.scale_variance, r.scale_variance, 1e-12, "variance");
  expect_close(ScaleStatistics.scale_mean, r.scale_mean, 1e-12, "mean");
  expect_close(ScaleStatistics.scale_sum, r.scale_mean * r.cases, 1e-12, "sum");
  expect_close(ScaleStatistics.alpha, r.alpha, 1e-12, "alpha");
}

TEST(ReliabilityStatistics, ItemsAnovaMatchesAovAndTheHoytIdentity) {
  for (const ResultsReference& r : references().fixtures) {
    SCOPED_TRACE(r.name);
    load(r);
    ASSERT_EQ(compute_scale_alpha(), 0);
    std::vector<float> t(5 * ANOVA_LEADING);
    // The function takes spans that start with the first item, so the unused slot 0 of the
    // module's arrays is cut off.
    compute_items_anova(r.items, r.cases, std::span(ReliabilityArrays.deviations).subspan(1),
                        std::span(ReliabilityArrays.means).subspan(1), r.scale_variance, r.scale_mean, t);
    auto cell = [&](int row, int col) { return t[static_cast<size_t>((col - 1) * ANOVA_LEADING + row - 1)]; };
    for (int row = 1; row <= 5; ++row)
      for (size_t c = 0; c < r.anova[static_cast<size_t>(row - 1)].size(); ++c)
        expect_close(cell(row, static_cast<int>(c) + 1), r.anova[static_cast<size_t>(row - 1)][c], 2e-6,
                     "row " + std::to_string(row));
    expect_close(cell(3, 4), r.f, 2e-6, "F");
    EXPECT_NEAR(cell(3, 5), r.p, 1e-5) << "p";
    // Cells the table does not fill stay empty.
    for (const auto& [row, col] : {std::pair{1, 4}, {1, 5}, {5, 3}, {5, 4}, {5, 5}, {4, 4}})
      EXPECT_EQ(cell(row, col), VALUE_NOT_SHOWN) << row << "," << col;
    // Hoyt's coefficient is 1 minus the residual mean square over the mean square between cases,
    // and algebraically equals alpha. The cast makes the division run in double; the cells
    // themselves limit the agreement to about 1e-6.
    const double hoyt = 1.0 - static_cast<double>(cell(4, 3)) / cell(1, 3);
    expect_close(hoyt, r.hoyt, 1e-6, "Hoyt");
    expect_close(hoyt, ScaleStatistics.alpha, 1e-6, "Hoyt against alpha");
  }
}

// The worked example: two items of three cases, the second the first plus 1.
// Its residual is 0 exactly; items shifted by fractions leave a residual of
// rounding only, which counts as none: F and p show the missing mark.
TEST(ReliabilityStatistics, ItemsAnovaWithoutResidual) {
  std::vector<float> t(5 * ANOVA_LEADING);
  // Items 1, 2, 3 and 2, 3, 4 give case sums 3, 5, 7 with mean 5 and variance 8/3. All variances
  // here divide by the number of cases, not by one less.
  const double s = std::sqrt(2.0 / 3.0);
  const std::vector<double> sd = {s, s}, mean = {2.0, 3.0};
  compute_items_anova(2, 3.0, sd, mean, 8.0 / 3.0, 5.0, t);
  auto cell = [&](int row, int col) { return t[static_cast<size_t>((col - 1) * ANOVA_LEADING + row - 1)]; };
  // Rows are between cases, within cases, items, residual and total. Between cases is 3 * (8/3) /
  // 2 = 4, items 3 * (0.25 + 0.25) = 1.5 and the total 3 * (2/3 + 2/3) + 1.5 = 5.5, which leaves 0
  // for the residual.
  const float want[5][3] = {{4, 2, 2}, {1.5f, 3, 0.5f}, {1.5f, 1, 1.5f}, {0, 2, 0}, {5.5f, 5, VALUE_NOT_SHOWN}};
  for (int row = 1; row <= 5; ++row)
    for (int col = 1; col <= 3; ++col) EXPECT_NEAR(cell(row, col), want[row - 1][col - 1], 1e-6) << row << col;
  EXPECT_TRUE(is_missing_pattern(cell(3, 4)));
  EXPECT_TRUE(is_missing_pattern(cell(3, 5)));

  // x, x + 0.1 and x + 0.7 over five cases of x.
  const std::vector<double> x = {1.1, 2.7, 3.3, 4.9, 0.3};
  double m = 0, v = 0;
  for (double xi : x) m += xi / 5;
  for (double xi : x) v += (xi - m) * (xi - m) / 5;
  const std::vector<double> sds = {std::sqrt(v), std::sqrt(v), std::sqrt(v)};
  const std::vector<double> means = {m, m + 0.1, m + 0.7};
  // A case's sum is 3x + 0.8, so the scale's variance is 9 times that of x and its mean 3m + 0.8.
  compute_items_anova(3, 5.0, sds, means, 9.0 * v, 3.0 * m + 0.8, t);
  // Compared exactly: a residual of rounding has to be set to zero, not just be small, or F would
  // become a huge number instead of missing.
  EXPECT_EQ(cell(4, 1), 0.0f);
  EXPECT_TRUE(is_missing_pattern(cell(3, 4)));
  EXPECT_TRUE(is_missing_pattern(cell(3, 5)));
}

TEST(ReliabilityStatistics, SplitHalvesMatchTheirScores) {
  for (const ResultsReference& r : references().fixtures) {
    SCOPED_TRACE(r.name);
    load(r);
    ASSERT_EQ(compute_scale_alpha(), 0);
    compute_halves_from_matrix();
    const ScaleStatisticsRecord& s = ScaleStatistics;
    const std::vector<double>& h = r.halves;
    // Listed in the order of the first eleven reference values, so that one index serves both.
    const double got[] = {s.half1_mean, s.half1_sum, s.half1_sd, s.half1_variance, ReliabilityResults.half_alpha_1,
                          s.half2_mean, s.half2_sum, s.half2_sd, s.half2_variance, ReliabilityResults.half_alpha_2,
                          s.half_correlation};
    for (size_t k = 0; k < 11; ++k) expect_close(got[k], h[k], 1e-12, "half value " + std::to_string(k));
    const double corrected = corrected_half_correlation(s.half_correlation, ReliabilityResults.half_alpha_1,
                                                        ReliabilityResults.half_alpha_2);
    // Dividing by the root of the two alphas can push the correlation beyond 1; such a result is
    // replaced by the marker, while the reference keeps the raw number.
    if (std::fabs(h[11]) > 1.0)
      EXPECT_EQ(corrected, CORRELATION_MISSING_WIDE);
    else
      expect_close(corrected, h[11], 1e-12, "corrected");
    expect_close(spearman_brown(s.half_correlation), h[12], 1e-12, "Spearman-Brown");
    expect_close(guttman_split_half(s.scale_variance, s.half1_variance, s.half2_variance), h[13], 1e-12,
                 "Guttman");
    // The lists hold the items' positions, and get their numbers back.
    for (size_t k = 0; k < r.half1.size(); ++k) EXPECT_EQ(ReliabilityArrays.half1[k + 1], r.half1[k]);
    // Turns the positions back into variable numbers, so it has to follow every use of the lists
    // as positions.
    restore_half_lists();
    for (size_t k = 0; k < r.half2.size(); ++k) EXPECT_EQ(ReliabilityArrays.half2[k + 1], 10 + r.half2[k]);
  }
}

// Without a matrix the data pass leaves the halves' variances and the
// positions; the alphas follow from the item variances.
TEST(ReliabilityStatistics, SplitHalvesFromThePassWithoutMatrix) {
  const ResultsReference& r = references().fixtures.front();
  load(r, CORR_NO_MATRIX);
  // Positions go in without the offset of 10, as this route does no lookup of variable numbers.
  for (size_t k = 0; k < r.half1.size(); ++k) ItemTotalArrays.half1_positions[k + 1] = static_cast<int16_t>(r.half1[k]);
  for (size_t k = 0; k < r.half2.size(); ++k) ItemTotalArrays.half2_positions[k + 1] = static_cast<int16_t>(r.half2[k]);
  ScaleStatistics.half1_variance = r.halves[3];
  ScaleStatistics.half2_variance = 0.0;  // a half without variance
  compute_halves_from_pass();
  expect_close(ReliabilityResults.half_alpha_1, r.halves[4], 1e-12, "alpha 1");
  // A half without variance gets alpha 0 instead of a division by zero.
  EXPECT_EQ(ReliabilityResults.half_alpha_2, 0.0);
  EXPECT_EQ(ReliabilityArrays.half1[1], r.half1[0]);
}

// Three items of unit deviation, every correlation 0.5.
TEST(ReliabilityStatistics, EqualCorrelationsByHand) {
  ResultsReference r;
  r.items = 3;
  r.cases = 10;
  r.mean = {1, 2, 3};
  r.sd = {1, 1, 1};
  r.cor = {{{2, 1}, 0.5}, {{3, 1}, 0.5}, {{3, 2}, 0.5}};
  // Three unit variances plus twice the three covariances of 0.5 make 6, so alpha is 3/2 * (1 -
  // 3/6) = 0.75.
  r.scale_variance = 6.0;
  load(r);
  ReliabilityOptions.multiple_regression = OPTION_YES;
  ASSERT_EQ(compute_scale_alpha(), 0);
  EXPECT_NEAR(ScaleStatistics.alpha, 0.75, 1e-15);
  compute_item_total_pass();
  EXPECT_NEAR(standardized_alpha_from_sum(3, ScaleStatistics.standardized_alpha), 0.75, 1e-15);
  EXPECT_NEAR(average_correlation_from_z(ReliabilityResults.fisher_mean), 0.5, 1e-15);
  for (int k = 1; k <= 3; ++k) sweep_packed_matrix(ItemTotalResults.swept, k, 3);
  std::vector<float> t(6 * MAX_ITEMS);
  fill_item_total_table(t);
  // Without the first item the variance is 2 + 2 * 0.5 = 3. That item's covariance with the rest
  // is 1, giving 1 / sqrt(3); regression on the other two has weights of 1/3 each, giving 1/3;
  // alpha of the two is 2 * (1 - 2/3).
  EXPECT_NEAR(t[2 * MAX_ITEMS], std::sqrt(3.0), 1e-6);         // sd if deleted
  EXPECT_NEAR(t[3 * MAX_ITEMS], 1.0 / std::sqrt(3.0), 1e-6);   // item-total r
  EXPECT_NEAR(t[4 * MAX_ITEMS], 1.0 / 3.0, 1e-6);              // squared multiple R
  EXPECT_NEAR(t[5 * MAX_ITEMS], 2.0 / 3.0, 1e-6);              // alpha if deleted
}

TEST(ReliabilityStatistics, ValuesThatDoNotExist) {
  ResultsReference r;
  r.items = 3;
  r.cases = 10;
  r.mean = {1, 1, 1};
  r.sd = {0, 0, 0};
  r.cor = {{{2, 1}, 0.0}, {{3, 1}, 0.0}, {{3, 2}, 0.0}};
  load(r);
  EXPECT_EQ(compute_scale_alpha(), 1);  // no scale variance
  EXPECT_EQ(ReliabilityResults.zero_variance_count, 3);

  // Two identical items stop the sweep; a correlation of -1 has the Fisher z
  // of the limit, negative; a negative sum has no standardized alpha.
  r.sd = {1, 1, 1};
  r.cor = {{{2, 1}, 1.0}, {{3, 1}, -1.0}, {{3, 2}, -1.0}};
  r.scale_variance = 1.0;
  load(r);
  ReliabilityOptions.multiple_regression = OPTION_YES;
  compute_item_total_pass();
  const double limit = FISHER_R_LIMIT;
  // The z of a correlation of exactly 1 is infinite, so correlations are held at the limit. The
  // three values are z, -z and -z, whose mean is -z / 3.
  const double z = 0.5 * std::log((1.0 + limit) / (1.0 - limit));
  EXPECT_NEAR(z, 7.25, 0.01);
  EXPECT_NEAR(ReliabilityResults.fisher_mean, -z / 3.0, 1e-12);
  EXPECT_EQ(standardized_alpha_from_sum(3, ScaleStatistics.standardized_alpha), CORRELATION_MISSING_WIDE);
  EXPECT_EQ(sweep_packed_matrix(ItemTotalResults.swept, 1, 3), 0);
  // Sweeping item 1 leaves 1 - 1 * 1 = 0 as the pivot of its twin, so the second sweep reports
  // failure.
  EXPECT_EQ(sweep_packed_matrix(ItemTotalResults.swept, 2, 3), 1);
  // The flag alone takes the column of squared multiple correlations away, even with the
  // regression option on.
  ReliabilityResults.ill_conditioned = 1;
  EXPECT_EQ(item_total_columns(), 5);
  EXPECT_EQ(average_correlation_from_z(221.0), CORRELATION_MISSING_WIDE);
  EXPECT_EQ(alpha_if_deleted(3.0, 1.0, 0.0f, 3), CORRELATION_MISSING_WIDE);

  // Each call has a zero divisor: 1 + r, the scale's variance, and the root of the product of the
  // alphas.
  EXPECT_EQ(spearman_brown(-1.0), CORRELATION_MISSING_WIDE);
  EXPECT_EQ(guttman_split_half(0.0, 1.0, 1.0), CORRELATION_MISSING_WIDE);
  EXPECT_EQ(corrected_half_correlation(0.5, 0.0, 0.8), CORRELATION_MISSING_WIDE);
}

// The worked example of two halves of two items each.
TEST(ReliabilityStatistics, SplitHalfWorkedExample) {
  ResultsReference r;
  r.items = 4;
  r.cases = 10;
  r.mean = {1, 1, 1, 1};
  r.sd = {1, 1, 1, 1};
  r.cor = {{{2, 1}, 0.6}, {{4, 3}, 0.4}, {{3, 1}, 0.5}, {{4, 1}, 0.5}, {{3, 2}, 0.5}, {{4, 2}, 0.5}};
  r.half1 = {1, 2};
  r.half2 = {3, 4};
  // The halves have variances 2 + 2 * 0.6 = 3.2 and 2 + 2 * 0.4 = 2.8 and a covariance of 4 * 0.5
  // = 2, so the scale has 3.2 + 2.8 + 2 * 2 = 10.
  r.scale_variance = 10.0;
  load(r);
  compute_halves_from_matrix();
  // A reference to the global record, so it also shows the values of the second computation below.
  const ScaleStatisticsRecord& s = ScaleStatistics;
  EXPECT_NEAR(s.half1_variance, 3.2, 1e-12);
  EXPECT_NEAR(s.half2_variance, 2.8, 1e-12);
  EXPECT_NEAR(ReliabilityResults.half_alpha_1, 0.75, 1e-12);
  EXPECT_NEAR(ReliabilityResults.half_alpha_2, 0.8 / 1.4, 1e-12);
  EXPECT_NEAR(s.half_correlation, 2.0 / std::sqrt(8.96), 1e-12);
  EXPECT_NEAR(spearman_brown(s.half_correlation), 0.8011, 1e-4);
  EXPECT_NEAR(guttman_split_half(10.0, 3.2, 2.8), 0.8, 1e-12);
  // 0.668 / sqrt(0.75 * 0.5714) is about 1.02, beyond 1, hence the marker.
  EXPECT_EQ(corrected_half_correlation(s.half_correlation, 0.75, 0.8 / 1.4), CORRELATION_MISSING_WIDE);

  // The same with items whose variable numbers are other items' positions
  // (variables 2, 1, 4, 3): every half entry is still counted once.
  load(r);
  ReliabilityArraysRecord& a = ReliabilityArrays;
  const int16_t numbers[] = {2, 1, 4, 3};
  for (int i = 1; i <= 4; ++i) a.items[static_cast<size_t>(i)] = numbers[i - 1];
  // Variable 2 is at position 1, and 1 is also the number of the item at position 2. An entry
  // already translated must not be looked up again, or it would turn back into 2.
  a.half1[1] = 2, a.half1[2] = 1, a.half2[1] = 4, a.half2[2] = 3;
  compute_halves_from_matrix();
  EXPECT_NEAR(s.half1_variance, 3.2, 1e-12);
  EXPECT_NEAR(s.half2_variance, 2.8, 1e-12);
  EXPECT_NEAR(s.half1_mean, 2.0, 1e-12);
  EXPECT_NEAR(s.half_correlation, 2.0 / std::sqrt(8.96), 1e-12);
  restore_half_lists();
  EXPECT_EQ(a.half1[1], 2);
  EXPECT_EQ(a.half2[2], 3);
}

TEST(ReliabilityTools, WorkedExamples) {
  // Doubling the length gives 2 * 0.8 / (1 + 0.8) = 0.888889. Removing all ten items gives 0, and
  // removing more than there are has no value.
  EXPECT_NEAR(what_if_alpha(0.8, 10, 10), 0.888889, 1e-6);
  EXPECT_EQ(what_if_alpha(0.8, 10, -10), 0.0);
  EXPECT_EQ(what_if_alpha(0.8, 10, -20), CORRELATION_MISSING_WIDE);
  // The new length of 33067 items exceeds the 16-bit range; a wrapped sum would be negative and
  // could not give the alpha near 1 expected next.
  EXPECT_NEAR((300.0 + 32767.0) / 300.0, 110.2233, 1e-4);
  EXPECT_GT(what_if_alpha(0.8, 300, 32767), 0.99);
  struct HowMany {
    int n;
    double alpha;
    float rho;
    double k;
  };
  // The result is the number of items to add, n * rho * (1 - alpha) / (alpha * (1 - rho)) - n: for
  // the first case 10 * 3 - 10 = 20. A negative one means items to drop. The values of rho are
  // exact in single precision, so the tolerance can stay tight.
  for (const HowMany& c : {HowMany{10, 0.5, 0.75f, 20.0}, HowMany{10, 0.75, 0.5f, -10.0 / 1.5},
                           HowMany{200, 0.5, 0.99609375f, 50800.0}, HowMany{300, 0.25, 0.99609375f, 229200.0}})
    EXPECT_NEAR(how_many_items(c.alpha, c.n, c.rho), c.k, 1e-9 * std::max(1.0, c.k)) << c.n << " " << c.rho;
  EXPECT_EQ(std::round(how_many_items(0.75, 10, 0.5f)), -7.0);
  EXPECT_NEAR(attenuation_corrected(0.36f, 0.81, 0.64f), 0.5f, 1e-6);
  // Unlike the corrected correlation of the halves, this tool returns a value above 1 as it is.
  EXPECT_NEAR(attenuation_corrected(0.9f, 0.5, 0.5f), 1.8f, 1e-6);
}

TEST(Tetrachoric, IterativeEstimateMatchesTheTwoStepEstimate) {
  for (const TetrachoricReference& t : references().tables) {
    double r = 0.0;
    choose_tetrachoric_cell(t.n11, t.n12, t.n21, t.n22, r);
    EXPECT_NEAR(r, t.rho, 1e-4) << t.n11 << " " << t.n12 << " " << t.n21 << " " << t.n22;
    // The same tables go through the entry point that takes the kind, which has to pass on the
    // solver's estimate when no cell is empty.
    EXPECT_NEAR(tetrachoric_coefficient(CORR_TETRACHORIC_ITERATIVE, t.n11, t.n12, t.n21, t.n22), t.rho, 1e-4);
  }
}

TEST(Tetrachoric, CosPiByHandAndTheEmptyCells) {
  // cos(pi * 1 / (9 + 1)).
  EXPECT_NEAR(tetrachoric_cos_pi(9, 1, 1, 9), 0.9510565163, 1e-7);
  // With one product of opposite cells at zero the angle is 0 or pi, so the formula ends exactly
  // at 1 or close to -1.
  EXPECT_EQ(tetrachoric_cos_pi(25, 0, 0, 10), 1.0);
  EXPECT_NEAR(tetrachoric_cos_pi(0, 7, 3, 0), -1.0, 1e-12);
  // Equal cells: 0 iteratively, cos of the single-precision pi / 2 by the formula.
  EXPECT_NEAR(tetrachoric_cos_pi(10, 10, 10, 10), -4.371139e-08, 1e-14);
  // Starts at 1 so that the 0 expected below must have been written by the call.
  double r = 1.0;
  choose_tetrachoric_cell(10, 10, 10, 10, r);
  EXPECT_NEAR(r, 0.0, 1e-12);
  // One empty cell puts the estimate on the boundary: the formula's 1, not
  // the solver's inner value.
  choose_tetrachoric_cell(25, 0, 5, 10, r);
  EXPECT_NEAR(r, 0.98682, 1e-4);
  EXPECT_EQ(tetrachoric_coefficient(CORR_TETRACHORIC_ITERATIVE, 25, 0, 5, 10), 1.0);
  // An empty margin has no coefficient.
  EXPECT_EQ(tetrachoric_cos_pi(0, 0, 5, 10), CORRELATION_MISSING_WIDE);
  EXPECT_EQ(tetrachoric_coefficient(CORR_TETRACHORIC_ITERATIVE, 0, 0, 5, 10), CORRELATION_MISSING_WIDE);
  // A tail above one half is the solver's error value.
  tetrachoric_quadrature(0.3, 0.6, 0.4, r);
  // The error comes back through the result argument, so a caller has to test for this value
  // before using it as a correlation.
  EXPECT_EQ(r, TETRACHORIC_TAIL_ABOVE_HALF);
}

}  // namespace
}  // namespace qex
