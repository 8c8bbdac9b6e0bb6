#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "services/f_distribution.h"
#include "services/work_markers.h"
#include "tests/support/reference_path.h"

namespace qex {
namespace {

struct FCase {
  float f = 0, df1 = 0, df2 = 0;
  bool computed = true;
  double p = 0;
};

std::vector<FCase> read_f_cases() {
  std::vector<FCase> cases;
  std::ifstream in(test::reference_path("f_probabilities.txt"));
  EXPECT_TRUE(in.good());
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    FCase c;
    std::string p;
    s >> c.f >> c.df1 >> c.df2 >> p;
    c.computed = p != "NC";
    if (c.computed) c.p = std::stod(p);
    cases.push_back(c);
  }
  return cases;
}

// Against R's pf.  The continued fraction stops at a relative change of 3E-7
// and is kept in single precision, so the probabilities are good to a few
// units of 1E-7 relative, not to the last bit of a float.
TEST(FDistributionTest, ProbabilitiesMatchTheReference) {
  const std::vector<FCase> cases = read_f_cases();
  ASSERT_GE(cases.size(), 30u);
  for (const FCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "F=" << c.f << " df1=" << c.df1 << " df2=" << c.df2);
    const float p = compute_f_pvalue(c.f, c.df1, c.df2);
    if (!c.computed) {
      EXPECT_EQ(std::bit_cast<uint32_t>(p), std::bit_cast<uint32_t>(CORRELATION_MISSING));
      continue;
    }
    EXPECT_NEAR(p, c.p, 1.5e-6 * c.p + 1e-40);
  }
}

TEST(FDistributionTest, InnerRoutinesAnswerOneOutOfRange) {
  EXPECT_EQ(compute_f_tail(0, 10, 2.0f), 1.0f);
  EXPECT_EQ(compute_f_tail(3, -1, 2.0f), 1.0f);
  EXPECT_EQ(compute_f_tail(3, 10, 0.0f), 1.0f);
  EXPECT_EQ(f_incomplete_beta(2.0, 3.0, -0.25), 1.0);
  EXPECT_EQ(f_incomplete_beta(2.0, 3.0, 1.5), 1.0);
  // I_x(1, 1) = x, and I_x(a, b) at the ends.
  EXPECT_NEAR(f_incomplete_beta(1.0, 1.0, 0.375), 0.375, 1e-7);
  EXPECT_EQ(f_incomplete_beta(2.0, 3.0, 0.0), 0.0);
  EXPECT_EQ(f_incomplete_beta(2.0, 3.0, 1.0), 1.0);
  // ln Gamma at integers is ln((n-1)!).
  EXPECT_NEAR(f_log_gamma(1.0), 0.0, 1e-9);
  EXPECT_NEAR(f_log_gamma(5.0), std::log(24.0), 1e-9);
  EXPECT_NEAR(f_log_gamma(0.5), 0.5 * std::log(M_PI), 1e-9);
}

TEST(FDistributionTest, AFractionThatDoesNotConvergeGivesTheMarkAndProbabilityOne) {
  // With huge parameters near the switch point the terms shrink too slowly.
  const double cf = f_beta_continued_fraction(1.0e12, 1.0e12, 0.5);
  EXPECT_EQ(std::bit_cast<uint64_t>(cf), ~uint64_t{0});
  EXPECT_EQ(f_incomplete_beta(1.0e12, 1.0e12, 0.5), 1.0);
}

}  // namespace
}  // namespace qex
