// The lag data pass at its edges: the window over complete cases, the status
// codes and their messages, weighted repeats, values too large to be data,
// the sweep's pivot limit, and a model that fits exactly.
#include "modules/lag/lag_data_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "modules/lag/lag_spec.h"
#include "modules/lag/lag_statistics.h"
#include "platform/console.h"
#include "services/f_distribution.h"
#include "services/file_units.h"
#include "tests/lag/lag_fixture.h"

namespace qex {
namespace {

class LagDataPassTest : public test::LagTest {
 protected:
  // The pass on the rows; when it fails, the key that dismisses its message.
  int16_t run(const std::string& rows, bool weighted = false) {
    open_series(rows, weighted);
    script({0x1C0D});
    message_.clear();
    backend().on_key_wait = [this](const Console&) { message_ = text_at(25, 1, 62); };
    const int16_t result = read_lag_data();
    close_unit(UNIT_DATA);
    return result;
  }
  static std::string rows_of(const std::vector<std::pair<double, double>>& xy) {
    std::string s;
    for (auto [x, y] : xy) s += std::to_string(x) + "," + std::to_string(y) + "\n";
    return s;
  }
  std::string message_;
};

TEST_F(LagDataPassTest, StatusCodesComeWithTheirMessages) {
  struct Case {
    const char* what;
    int16_t lag;
    std::string rows;
    std::string_view message;
  };
  const std::vector<Case> cases = {
      // Four complete cases with L = 1: three windows.
      {"too few", 1, "1,2\n2,5\n3,4\n5,9\n", TEXT_LAG_TOO_FEW_CASES},
      // Eight cases with L = 3: five windows, fewer than L + 3.
      {"not enough", 3, "1,2\n2,5\n3,4\n5,9\n4,7\n6,8\n2,3\n7,9\n", TEXT_LAG_NOT_ENOUGH_CASES},
      {"constant response", 1, "1,5\n2,5\n4,5\n3,5\n6,5\n5,5\n", TEXT_LAG_ZERO_VARIANCE},
      {"constant series", 1, "4,5\n4,2\n4,7\n4,3\n4,6\n4,1\n", TEXT_LAG_ZERO_VARIANCE},
      // The series alternates: its current and lagged values are exactly
      // collinear.
      {"collinear lags", 1, "2,3\n-2,1\n2,4\n-2,2\n2,6\n-2,1\n2,5\n", TEXT_LAG_SINGULAR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_model(METHOD_UNCONSTRAINED, c.lag);
    const int beeps = backend().beeps;
    EXPECT_EQ(run(c.rows), 1);
    EXPECT_EQ(message_.substr(0, c.message.size()), c.message);
    EXPECT_EQ(backend().beeps, beeps + 1);
  }
}

TEST_F(LagDataPassTest, FiveCompleteCasesWithLagOneGiveFourWindows) {
  set_model(METHOD_UNCONSTRAINED, 1);
  EXPECT_EQ(run("1,2\n2,5\n3,4\n5,9\n4,7\n"), 0);
  EXPECT_EQ(LagSpec.regression_cases, 4);
  // The descriptive statistics cover the four windows only.
  EXPECT_EQ(LagArrays.means[0], (5.0 + 4 + 9 + 7) / 4);
  EXPECT_EQ(LagArrays.minima[1], 2.0);
  EXPECT_EQ(LagArrays.maxima[1], 5.0);
}

TEST_F(LagDataPassTest, ADroppedCaseDoesNotExistForTheLags) {
  // Case 3 misses the response, case 5 holds 2E15 in the series: both are
  // dropped and the window runs on over the complete cases.
  set_model(METHOD_UNCONSTRAINED, 1);
  const std::string rows = "1,2\n2,5\n9,-9999\n3,4\n2e15,1\n5,9\n4,7\n";
  EXPECT_EQ(run(rows), 0);
  EXPECT_EQ(LagSpec.regression_cases, 4);
  EXPECT_EQ(text_at(15, 1, 71), std::string(TEXT_LAG_MISSING_SEEN));

  // Before the sweep: the squares of the lag-1 values 1, 2, 3, 5 (the
  // dropped 9 and 2E15 never enter) and their products with the current 2, 3, 5, 4.
  open_series(rows);
  CaseVector vector;
  int16_t status = 0;
  uint8_t missing_seen = 0;
  EXPECT_EQ(accumulate_lag_products(vector, status, missing_seen), 0);
  EXPECT_EQ(missing_seen, 1);
  EXPECT_EQ(LagArrays.matrix[2], 1.0 * 2 + 2 * 3 + 3 * 5 + 5 * 4);
  EXPECT_EQ(LagArrays.matrix[3], 1.0 + 4 + 9 + 25);
  EXPECT_EQ(LagArrays.window[1], 4.0);
  EXPECT_EQ(LagArrays.window[2], 5.0);
}

TEST_F(LagDataPassTest, AWeightedCaseFillsTheWindowWithItsRepeats) {
  // Case 2 weighs 2.5: used three times in a row, so its later uses see
  // itself as the lagged value; the last case is read in spite of them.
  set_model(METHOD_UNCONSTRAINED, 1);
  EXPECT_EQ(run("1,2,1\n3,5,2.5\n4,7,1\n2,3,1\n", true), 0);
  // Series 1 3 3 3 4 2: five windows.
  EXPECT_EQ(LagSpec.regression_cases, 5);
  EXPECT_EQ(LagArrays.maxima[0], 7.0);
  EXPECT_EQ(LagArrays.window[1], 2.0);
  EXPECT_EQ(LagArrays.window[2], 4.0);
}

TEST_F(LagDataPassTest, ARepeatedCaseWithMissingDataEndsItsRepeats) {
  // Case 2 weighs 3 and misses the response: none of its uses enters, and the
  // cases after it are all read.
  set_model(METHOD_UNCONSTRAINED, 1);
  EXPECT_EQ(run("1,2,1\n3,-9999,3\n4,7,1\n2,3,1\n5,8,1\n6,4,1\n", true), 0);
  EXPECT_EQ(LagSpec.regression_cases, 4);
  EXPECT_EQ(LagArrays.means[0], (7.0 + 3 + 8 + 4) / 4);
}

TEST_F(LagDataPassTest, ThePivotLimitIsThreeTimesTenToTheMinus36) {
  for (double pivot : {1e-30, 2.9e-36}) {
    // A 2 x 2 matrix diag(pivot, 1) with an off-diagonal 0.
    std::vector<double> p = {pivot, 0.0, 1.0};
    int16_t status = 0;
    const int16_t result = sweep_lag_matrix(p, 1, 2, status);
    if (pivot > 3e-36) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(p[0], -1.0 / pivot);
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(status, LAG_STATUS_SINGULAR);
      EXPECT_EQ(p[0], pivot);
    }
  }
}

TEST_F(LagDataPassTest, TheSweepInvertsAndRegresses) {
  // R = (x1, x2, y) with X'X = [[2, 1], [1, 3]], X'y = (4, 7), y'y = 20:
  // (X'X)^-1 = [[3, -1], [-1, 2]] / 5, b = (1, 2), RSS = 20 - 18 = 2.
  std::vector<double> p = {2, 1, 3, 4, 7, 20};
  int16_t status = 0;
  ASSERT_EQ(sweep_lag_matrix(p, 1, 3, status), 0);
  ASSERT_EQ(sweep_lag_matrix(p, 2, 3, status), 0);
  EXPECT_DOUBLE_EQ(p[0], -0.6);
  EXPECT_DOUBLE_EQ(p[1], 0.2);
  EXPECT_DOUBLE_EQ(p[2], -0.4);
  EXPECT_DOUBLE_EQ(p[3], 1.0);
  EXPECT_DOUBLE_EQ(p[4], 2.0);
  EXPECT_DOUBLE_EQ(p[5], 2.0);
}

TEST_F(LagDataPassTest, AnExactFitLeavesStandardErrorsTAndPEmpty) {
  // y = 2 x exactly: no residual variance.
  set_model(METHOD_UNCONSTRAINED, 1);
  ASSERT_EQ(run("1,2\n3,6\n2,4\n5,10\n4,8\n6,12\n"), 0);
  std::vector<double> w(8);
  compute_regression_weights(w, 2);
  EXPECT_EQ(w[0], 2.0);
  EXPECT_EQ(w[1], 0.0);
  for (int c = 1; c < 4; ++c)
    for (int r = 0; r < 2; ++r) EXPECT_EQ(w[static_cast<size_t>(c * 2 + r)], VALUE_NOT_SHOWN_WIDE) << r << c;
  float r = 0, r2 = 0;
  compute_multiple_r(r, r2);
  EXPECT_EQ(r, 1.0f);
  std::vector<float> anova(15);
  compute_lag_anova(anova, 3);
  EXPECT_EQ(anova[7], 0.0f);              // residual mean square
  EXPECT_EQ(anova[9], VALUE_NOT_SHOWN);   // F
  EXPECT_EQ(anova[12], VALUE_NOT_SHOWN);  // p
}

TEST_F(LagDataPassTest, TheWindowShiftsTowardsLongerLags) {
  std::vector<double> window = {0, 1, 2, 3, 4};
  shift_lag_window(window, 3);
  EXPECT_EQ(window, (std::vector<double>{0, 1, 1, 2, 3}));
}

// A residual sum of squares above the total, as rounding can leave it for a
// model that explains nothing: R is 0 and F is 0, never a root or a ratio of
// a negative number.
TEST_F(LagDataPassTest, ANegativeRegressionSumOfSquaresGivesZeroRAndF) {
  set_model(METHOD_UNCONSTRAINED, 1);
  LagSpec.regression_cases = 10;
  LagArrays.means[0] = 0.0;
  LagArrays.deviations[0] = std::sqrt(10.0);  // total 9 * 10 = 90
  // The swept matrix of order 3: -(X'X)^-1 in the regressor block, the
  // weights in row 3, the residual sum of squares 100 last.
  LagArrays.matrix = {};
  const std::vector<double> swept = {-0.5, 0.1, -0.25, 0.2, 0.3, 100.0};
  std::copy(swept.begin(), swept.end(), LagArrays.matrix.begin() + 1);
  float r = 1, r2 = 1;
  compute_multiple_r(r, r2);
  EXPECT_EQ(r, 0.0f);
  EXPECT_EQ(r2, 0.0f);
  std::vector<float> anova(15);
  compute_lag_anova(anova, 3);
  EXPECT_EQ(anova[0], -10.0f);
  EXPECT_EQ(anova[9], 0.0f);
  EXPECT_EQ(anova[12], compute_f_pvalue(0.0f, 2.0f, 8.0f));
  // The weights' variances: 100 * 0.5 / 8 and 100 * 0.25 / 8.
  std::vector<double> w(8);
  compute_regression_weights(w, 2);
  EXPECT_EQ(w[0], 0.2);
  EXPECT_EQ(w[1], 0.3);
  EXPECT_DOUBLE_EQ(w[2], std::sqrt(6.25));
  EXPECT_DOUBLE_EQ(w[3], std::sqrt(3.125));
}

}  // namespace
}  // namespace qex
