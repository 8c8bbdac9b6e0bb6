// Both estimation methods against R's lm through the origin on lagged
// regressors (tests/reference/lag_regression.R): the data pass, the sweep and
// every statistic of the results, in 4-byte and 8-byte files, with and
// without weighted cases and missing data.
#include "tests/lag/lag_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "modules/lag/lag_data_pass.h"
#include "modules/lag/lag_spec.h"
#include "modules/lag/lag_statistics.h"
#include "tests/lag/lag_fixture.h"

namespace qex {
namespace {

// The sweep's rounding grows with the condition of the cross-product matrix
// (the Almon sums reach L^p times the series); 1e-9 relative covers it for
// these fixtures.  The p values come from the single-precision F
// probability of t^2, whose continued fraction stops at 3e-7 relative.
constexpr double SWEEP_TOLERANCE = 1e-9;
// For results that come back as floats. A float resolves about 1.2e-7 relative, so this leaves
// room for some seventeen such steps.
constexpr double SINGLE_TOLERANCE = 2e-6;
constexpr double P_TOLERANCE = 1e-4;

// The allowed error scales with the expected value: 200 at 1e-9 may be off by 2e-7. The floor of
// 1e-30 keeps the bound above zero for an expected 0, which in effect still demands an exact zero.
void expect_relative(double actual, double expected, double tolerance, const std::string& what) {
  EXPECT_NEAR(actual, expected, tolerance * std::max(std::fabs(expected), 1e-30)) << what;
}

// The parameter is the size in bytes of a stored data value, 4 or 8.
class LagReferenceTest : public test::LagTest, public ::testing::WithParamInterface<int> {};

TEST_P(LagReferenceTest, EveryFixtureMatchesR) {
  const bool doubles = GetParam() == 8;
  for (const test::LagReference& ref : test::read_lag_references()) {
    SCOPED_TRACE(ref.name + (doubles ? " (8-byte values)" : " (4-byte values)"));
    open_series(test::lag_reference_rows(ref), ref.weighted, doubles);
    set_model(static_cast<int16_t>(ref.method), static_cast<int16_t>(ref.lag),
              static_cast<int16_t>(ref.order));
    // Fatal, because the statistics below are computed from what this pass leaves behind.
    ASSERT_EQ(read_lag_data(), 0) << dump();
    EXPECT_EQ(LagSpec.regression_cases, ref.cases);

    float r = 0, r2 = 0;
    compute_multiple_r(r, r2);
    expect_relative(r, ref.r, SINGLE_TOLERANCE, "R");
    expect_relative(r2, ref.r2, SINGLE_TOLERANCE, "R2");

    // One row for each lag from 0 to L, so L = 3 gives four rows.
    const int rows = ref.lag + 1;
    std::vector<double> weights(static_cast<size_t>(rows * 4));
    // The results are stored column by column, while the reference holds rows: with four rows the
    // standard error (column 1) of lag 2 is at 1 * 4 + 2 = 6. The buffer must hold rows * 4
    // values.
    compute_regression_weights(weights, rows);
    ASSERT_EQ(ref.weights.size(), static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
      const std::string lag = "lag " + std::to_string(i);
      for (int c = 0; c < 3; ++c)
        expect_relative(weights[static_cast<size_t>(c * rows + i)],
                        ref.weights[static_cast<size_t>(i)][static_cast<size_t>(c)], SWEEP_TOLERANCE,
                        lag + " column " + std::to_string(c + 1));
      // The p column is compared apart from the other three because it needs the wider tolerance.
      expect_relative(weights[static_cast<size_t>(3 * rows + i)], ref.weights[static_cast<size_t>(i)][3],
                      P_TOLERANCE, lag + " p");
    }
    EXPECT_EQ(lag_residual_df(), static_cast<int32_t>(ref.anova[3]));

    if (ref.method == METHOD_ALMON) {
      // A polynomial of degree p has p + 1 coefficients, so order 2 gives three alpha rows, laid
      // out by column like the weights.
      const int degrees = ref.order + 1;
      std::vector<double> alphas(static_cast<size_t>(degrees * 4));
      compute_alpha_weights(alphas, degrees);
      for (int j = 0; j < degrees; ++j) {
        const std::string degree = "degree " + std::to_string(j);
        for (int c = 0; c < 3; ++c)
          expect_relative(alphas[static_cast<size_t>(c * degrees + j)],
                          ref.alphas[static_cast<size_t>(j)][static_cast<size_t>(c)], SWEEP_TOLERANCE,
                          degree + " column " + std::to_string(c + 1));
        expect_relative(alphas[static_cast<size_t>(3 * degrees + j)], ref.alphas[static_cast<size_t>(j)][3],
                        P_TOLERANCE, degree + " p");
      }
    }

    std::vector<float> anova(LAG_ANOVA_ROWS * LAG_ANOVA_COLUMNS);
    compute_lag_anova(anova, LAG_ANOVA_ROWS);
    // Row and column count from 1 over a table stored by column: with three rows, cell(2, 3) is
    // element 2 * 3 + 1 = 7.
    auto cell = [&](int r, int c) { return anova[static_cast<size_t>((c - 1) * LAG_ANOVA_ROWS + r - 1)]; };
    expect_relative(cell(1, 1), ref.anova[0], SINGLE_TOLERANCE, "SS regression");
    expect_relative(cell(2, 1), ref.anova[1], 1e-5, "SS residual");
    // The reference file has no total, so the expected value is the sum of its two parts; the mean
    // squares below are likewise derived from its sums and degrees of freedom.
    expect_relative(cell(3, 1), ref.anova[0] + ref.anova[1], SINGLE_TOLERANCE, "SS total");
    // Small whole numbers are exact in a float, so the degrees of freedom can be compared for
    // equality.
    EXPECT_EQ(cell(1, 2), static_cast<float>(ref.anova[2]));
    EXPECT_EQ(cell(2, 2), static_cast<float>(ref.anova[3]));
    expect_relative(cell(1, 3), ref.anova[0] / ref.anova[2], SINGLE_TOLERANCE, "MS regression");
    expect_relative(cell(2, 3), ref.anova[1] / ref.anova[3], 1e-5, "MS residual");
    expect_relative(cell(1, 4), ref.anova[4], 1e-5, "F");
    expect_relative(cell(1, 5), ref.anova[5], P_TOLERANCE, "p");
    // F and p belong to the regression row, and the total row has nothing but its sum of squares.
    // These six cells must hold the marker itself, not zero.
    for (auto [r, c] : {std::pair{2, 4}, {2, 5}, {3, 2}, {3, 3}, {3, 4}, {3, 5}})
      EXPECT_EQ(cell(r, c), VALUE_NOT_SHOWN) << r << "," << c;

    std::vector<double> desc(LAG_DESCRIPTIVE_ROWS * LAG_DESCRIPTIVE_COLUMNS);
    compute_lag_descriptives(desc, LAG_DESCRIPTIVE_ROWS);
    // Two variables by four statistics, again by column: the maximum of the second variable is at
    // 3 * 2 + 1 = 7.
    for (int v = 0; v < 2; ++v)
      for (int c = 0; c < 4; ++c)
        expect_relative(desc[static_cast<size_t>(c * 2 + v)],
                        ref.desc[static_cast<size_t>(v)][static_cast<size_t>(c)], 1e-12,
                        "descriptive " + std::to_string(v + 1) + "," + std::to_string(c + 1));
    // The next fixture opens a data file of its own, so this one is closed first.
    close_unit(UNIT_DATA);
  }
}

INSTANTIATE_TEST_SUITE_P(ValueSizes, LagReferenceTest, ::testing::Values(4, 8));

}  // namespace
}  // namespace qex
