// Axis scaling on a table of cases worked out by hand from the rules: the
// margin, the step search (power of ten of the span, factors 1, 2, 5, 10, 20,
// 50), the dropped margin steps and the halved step.
#include "services/axis_scaling.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qex {
namespace {

void expect_near_rel(float actual, double expected, const char* what) {
  EXPECT_NEAR(actual, expected, 1e-6 * std::max(1.0, std::fabs(expected))) << what;
}

struct FitCase {
  const char* name;
  float min, max;
  int16_t a, b;
  double axis_min, axis_max, step;
};

TEST(FitAxisRange, TableOfCases) {
  const FitCase cases[] = {
      // (-3.7, 40.7) after the margin; steps 1 and 2 give too many intervals, 5 gives 8.88.
      {"0..37 by at most 15", 0, 37, 20, 15, -5, 45, 5},
      // Widened to 2.99..3.01 first; both margin steps dropped; 2 intervals, so the step is halved.
      {"flat 3", 3, 3, 20, 15, 2.99, 3.01, 0.005},
      // The interval limit is never below 5: step 10 over the span 44.4.
      {"limits 2 and 3", 0, 37, 2, 3, -10, 50, 10},
      {"limits 1 and -4", 0, 37, 1, -4, -10, 50, 10},
      // 0.01 vanishes beside 300000 in single precision: the range is widened
      // by a share of the value (+-3) instead, then margin 0.6 and step 0.5.
      {"flat 300000", 300000, 300000, 20, 15, 299996.5, 300003.5, 0.5},
      // Span 0.024 after the margin: exponent 0, step 0.01, 4 intervals, halved.
      {"span 0.02", 1, 1.02f, 20, 15, 0.99, 1.03, 0.005},
      // Span 0.006: exponent -1, base 0.9, step 0.001, 7 intervals.
      {"span 0.005", 1, 1.005f, 20, 15, 0.999, 1.006, 0.001},
      // A large minimum: base 999900, step 2 over the span 24.
      {"large minimum", 1000000, 1000020, 20, 15, 999996, 1000022, 2},
      // A negative range: base -200 (one multiple below -105).
      {"negative", -100, -50, 20, 15, -110, -45, 5},
  };
  for (const FitCase& c : cases) {
    float min = c.min, max = c.max, step = 0;
    fit_axis_range(min, max, step, c.a, c.b);
    expect_near_rel(min, c.axis_min, c.name);
    expect_near_rel(max, c.axis_max, c.name);
    expect_near_rel(step, c.step, c.name);
  }
}

TEST(FitAxisRange, FlatRangesOfAnySizeEndWithAPositiveStep) {
  for (float v : {262144.0f, 300000.0f, 1e7f, -5e8f, 3e20f, 1e-20f, 0.0f}) {
    float min = v, max = v, step = 0;
    fit_axis_range(min, max, step, 20, 15);
    EXPECT_LT(min, max) << v;
    EXPECT_LE(min, v) << v;
    EXPECT_GE(max, v) << v;
    EXPECT_GT(step, 0) << v;
    EXPECT_TRUE(std::isfinite(step)) << v;
  }
}

struct ScaleCase {
  const char* name;
  float min, max;
  double new_min, new_max, first, last, step;
};

TEST(ComputeAxisScale, TableOfCases) {
  const ScaleCase cases[] = {
      // Exponent 2, base 0, step 5 gives 7.4 intervals.
      {"0..37", 0, 37, 0, 37, 0, 40, 5},
      // The first tick is the last one strictly below 10.
      {"10..37", 10, 37, 10, 37, 5, 40, 5},
      {"whole-number ticks", 1000000, 1000020, 1000000, 1000020, 1000000, 1000020, 1},
      // Flat: 0.01 vanishes, the fraction doubles and the widening becomes 1.
      {"flat 300000", 300000, 300000, 299999, 300001, 299998.5, 300001, 0.5},
      // Flat and large: widened to 1000004..1000006, ticks rounded to whole numbers.
      {"flat 1000005", 1000005, 1000005, 1000004, 1000006, 1000004, 1000006, 1},
  };
  for (const ScaleCase& c : cases) {
    float min = c.min, max = c.max, first = 0, last = 0, step = 0;
    compute_axis_scale(min, max, first, last, step);
    expect_near_rel(min, c.new_min, c.name);
    expect_near_rel(max, c.new_max, c.name);
    expect_near_rel(first, c.first, c.name);
    expect_near_rel(last, c.last, c.name);
    expect_near_rel(step, c.step, c.name);
  }
}

TEST(FloorToPowerOfTen, NegativeMultiplesStartOneLower) {
  const struct {
    int e;
    float value;
    double result;
  } cases[] = {{2, -100, -200}, {2, 250, 200}, {2, -150, -200}, {0, 2.5f, 2}, {2, -3.7f, -100}};
  for (const auto& c : cases) {
    float r = 0;
    floor_to_power_of_ten(c.e, c.value, r);
    EXPECT_FLOAT_EQ(r, float(c.result)) << c.value;
  }
}

TEST(ChooseAxisStep, AnEmptySpanIsWidenedFirst) {
  float first = 0, last = 0, step = 0;
  choose_axis_step(300000, 300000, first, last, 8, step);
  EXPECT_GT(step, 0);
  EXPECT_LT(first, 300000);
  EXPECT_GT(last, 300000);
}

TEST(WidenFlatRange, OrdinaryValuesMoveByTheFraction) {
  float lo = 0, hi = 0;
  widen_flat_range(3, 3, lo, hi, 0.01f);
  EXPECT_FLOAT_EQ(lo, 2.99f);
  EXPECT_FLOAT_EQ(hi, 3.01f);
  widen_flat_range(1e30f, 1e30f, lo, hi, 0.01f);
  EXPECT_LT(lo, 1e30f);
  EXPECT_GT(hi, 1e30f);
}

}  // namespace
}  // namespace qex
