// The item data pass against the references computed with R: the Pearson
// pass and the pass without a matrix on 4- and 8-byte files, casewise
// deletion and mean substitution, and the weighted fourteen cases whose
// repeats must not use up case numbers (N = 15), and weights together with
// mean substitution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/session.h"
#include "modules/reliability/item_data_pass.h"
#include "modules/reliability/reliability_spec.h"
#include "services/weighted_cases.h"
#include "services/case_weight.h"
#include "services/file_units.h"
#include "services/matrix_file.h"
#include "tests/reliability/item_pass_reference.h"
#include "tests/reliability/reliability_fixture.h"

namespace qex {
namespace {

// The tolerance is relative for references above 1 in size and absolute below: at 1e-12, a
// reference of 50 allows 5e-11, one of 0.3 allows 1e-12. This keeps references near 0 from
// demanding an impossible match.
void expect_close(double got, double want, double tolerance, const char* what) {
  EXPECT_NEAR(got, want, tolerance * std::max(1.0, std::fabs(want))) << what;
}

// The arrays of one pass over a fixture, opened as the data in use.
struct FixturePass {
  // Filled by opening the fixture, which must come first: the missing-data codes are read from
  // these records.
  test::HeaderRecordStore records;
  std::vector<int16_t> items;
  std::vector<uint64_t> codes;
  // The pass writes its results into these vectors through the members of `pass`, and the tests
  // read them here. Once `pass` is set up, resizing a vector would leave it pointing at the old
  // storage.
  std::vector<double> means, deviations, matrix;
  std::vector<float> rest_deviations, rest_correlations;
  std::vector<int16_t> half1, half2, half1_positions, half2_positions;
  ItemPass pass;

  FixturePass(const test::ItemPassReference& r, const std::string& name) {
    test::open_item_fixture(r, name, records);
    const size_t m = static_cast<size_t>(r.items);
    for (int16_t i = 1; i <= r.items; ++i) {
      items.push_back(i);
      // The code is wanted as the bit pattern the file stores, so it depends on whether values
      // take 4 or 8 bytes.
      codes.push_back(missing_code_bits(records.bytes[4], i, r.value_size));
    }
    // The start value -1 cannot be a deviation or a position, so an element the pass leaves
    // unwritten there fails its comparison.
    means.assign(m, -1.0);
    deviations.assign(m, -1.0);
    // One triangle with its diagonal: 4 items need 4 * 5 / 2 = 10 elements.
    matrix.assign(m * (m + 1) / 2, -1.0);
    rest_deviations.assign(m, -1.0f);
    rest_correlations.assign(m, -1.0f);
    // The half lists by variable number: item i is variable i.
    half1 = r.half1;
    half2 = r.half2;
    half1_positions.assign(half1.size(), -1);
    half2_positions.assign(half2.size(), -1);
    // The weight settings are global and outlive a fixture, so they are set for unweighted ones
    // too; otherwise the weighting of the fixture before would carry over.
    WeightSpec.on = r.weighted ? 1 : 0;
    // The weight W is the column after the last item.
    WeightSpec.variable = static_cast<int16_t>(r.items + 1);
    pass.items = items;
    pass.missing_codes = codes;
    pass.missing_data = static_cast<int16_t>(r.missing);
    pass.half1 = half1;
    pass.half2 = half2;
    pass.means = means;
    pass.deviations = deviations;
    pass.matrix = matrix;
    pass.rest_deviations = rest_deviations;
    pass.rest_correlations = rest_correlations;
    pass.half1_positions = half1_positions;
    pass.half2_positions = half2_positions;
  }
};

// All counts but the substituted cases are in the global record, which the next pass overwrites,
// so this has to run right after the pass it checks.
void expect_counts(const ItemPass& pass, const test::ItemPassReference& r) {
  const ReliabilitySpecRecord& c = ReliabilitySpec;
  EXPECT_EQ(c.cases_read, r.cases_read);
  EXPECT_EQ(c.distinct_cases_read, static_cast<double>(r.distinct_read));
  EXPECT_EQ(c.valid_cases, r.valid);
  EXPECT_EQ(c.distinct_valid_cases, static_cast<double>(r.distinct_valid));
  EXPECT_EQ(pass.substituted_cases, r.substituted);
}

void expect_scale(const test::ItemPassReference& r) {
  const ScaleStatisticsRecord& s = ScaleStatistics;
  // The order is that of the reference's scale line; `names` has to follow it for a failure to
  // report the right statistic.
  const double got[] = {s.scale_mean, s.scale_sd, s.scale_variance, s.skewness,
                        s.kurtosis,   s.minimum,  s.maximum,        s.scale_sum};
  const char* names[] = {"mean", "sd", "variance", "skewness", "kurtosis", "minimum", "maximum", "sum"};
  // A short reference line stops here, before the loop would read past its end.
  ASSERT_EQ(r.scale.size(), 8u);
  for (size_t k = 0; k < 8; ++k) expect_close(got[k], r.scale[k], 1e-12, names[k]);
}

class ItemPassReferenceTest : public test::ReliabilityTest {};

TEST_F(ItemPassReferenceTest, PearsonPassGivesRsItemAndScaleStatistics) {
  const std::vector<test::ItemPassReference> refs = test::read_item_pass_references();
  // Without this count a missing or empty reference file would leave the loop nothing to do, and
  // the test would pass.
  ASSERT_EQ(refs.size(), 4u);
  for (const test::ItemPassReference& r : refs) {
    SCOPED_TRACE(r.name);
    // The suffix gives this test's data files other names than those of the test without a matrix.
    FixturePass f(r, r.name + "_p");
    EXPECT_EQ(compute_pearson_correlations(f.pass), ITEM_PASS_DONE);
    EXPECT_EQ(Session.analysis_status, ITEM_STATUS_DONE);
    expect_counts(f.pass, r);
    const int m = r.items;
    for (int i = 1; i <= m; ++i) {
      expect_close(f.means[i - 1], r.mean[i - 1], 1e-12, "mean");
      expect_close(f.deviations[i - 1], r.sd[i - 1], 1e-12, "sd");
      for (int j = 1; j <= i; ++j) {
        // Element numbers start at 1 and the vector at 0: element (2, 2) is number 3, at index 2.
        const double rij = f.matrix[static_cast<size_t>(packed_element_number(i, j) - 1)];
        // at() throws for a pair the reference file lacks, where [] would quietly compare with 0.
        expect_close(rij, r.cor.at({i, j}), 1e-12, "correlation");
        // The review's covariances: r(i, j) s_i s_j with the divisor N.
        expect_close(rij * f.deviations[i - 1] * f.deviations[j - 1], r.cov.at({i, j}), 1e-12, "covariance");
      }
    }
    expect_scale(r);
    // The next fixture opens its own file as the data in use, so this one is closed first.
    close_unit(UNIT_DATA);
  }
}

// The correlation matrix is not looked at here; the rest scores and the split halves are checked
// in its place, along with the same counts, item statistics and scale statistics as in the Pearson
// pass.
TEST_F(ItemPassReferenceTest, PassWithoutMatrixGivesRestScoresAndHalves) {
  for (const test::ItemPassReference& r : test::read_item_pass_references()) {
    SCOPED_TRACE(r.name);
    FixturePass f(r, r.name + "_t");
    EXPECT_EQ(compute_item_total_statistics(f.pass), ITEM_PASS_DONE);
    EXPECT_EQ(Session.analysis_status, ITEM_STATUS_DONE);
    expect_counts(f.pass, r);
    for (int i = 1; i <= r.items; ++i) {
      expect_close(f.means[i - 1], r.mean[i - 1], 1e-12, "mean");
      expect_close(f.deviations[i - 1], r.sd[i - 1], 1e-12, "sd");
      // Kept in single precision for the results.
      expect_close(f.rest_deviations[i - 1], r.rest_sd[i - 1], 1e-6, "rest sd");
      expect_close(f.rest_correlations[i - 1], r.rest_r[i - 1], 1e-6, "rest r");
    }
    expect_scale(r);
    // The lists go in as variable numbers and come back as positions in the item list. Item i is
    // variable i in these fixtures, so the two are equal.
    EXPECT_EQ(f.half1_positions, r.half1);
    EXPECT_EQ(f.half2_positions, r.half2);
    const ScaleStatisticsRecord& s = ScaleStatistics;
    // Mean, sum, deviation and variance of each half, then the correlation between them, in the
    // order of the reference's halves line.
    const double got[] = {s.half1_mean, s.half1_sum, s.half1_sd, s.half1_variance, s.half2_mean,
                          s.half2_sum,  s.half2_sd,  s.half2_variance, s.half_correlation};
    ASSERT_EQ(r.halves.size(), 9u);
    for (size_t k = 0; k < 9; ++k) expect_close(got[k], r.halves[k], 1e-12, "halves");
    close_unit(UNIT_DATA);
  }
}

}  // namespace
}  // namespace qex
