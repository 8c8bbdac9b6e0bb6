// The standard graph builders on small fixtures: the regression line, its
// band and the normal distribution function against values computed with R
// (tests/reference/graph_builders.R), the histogram's classes and the series
// plot's padding, with the series chains checked after every builder.
#include "services/graph_builders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/services/graph_fixture.h"

namespace qex {
namespace {

// Reference numbers by kind: single values by name, band rows in file order, and pairs of z with
// its probability.
struct Reference {
  std::map<std::string, double> values;
  std::vector<std::array<double, 3>> band;  // x, upper, lower
  std::vector<std::pair<double, double>> pnorm;
};

// The first word of a line selects where its numbers go. A file that cannot be opened yields an
// empty Reference without an error here; the tests notice it through their row counts or through
// at(), which throws on an absent key.
Reference read_reference() {
  Reference r;
  std::ifstream f(std::string(QEX_SOURCE_DIR) + "/tests/reference/graph_builders.txt");
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "band") {
      int i;
      double x, up, lo;
      in >> i >> x >> up >> lo;
      // The row's index i is read to get past it and then dropped. Rows must therefore stand in
      // point order, because the scatterplot test pairs row i - 1 with point i.
      r.band.push_back({x, up, lo});
    } else if (key == "pnorm") {
      double z, p;
      in >> z >> p;
      r.pnorm.emplace_back(z, p);
    } else {
      in >> r.values[key];
    }
  }
  return r;
}

// X is ascending, so its first and last values, 1.5 and 9.0, are the minimum and maximum expected
// of the fitted line.
const float X[] = {1.5f, 2.0f, 3.25f, 4.0f, 5.5f, 6.0f, 7.75f, 9.0f};
const float Y[] = {2.1f, 3.9f, 4.4f, 6.8f, 7.1f, 9.6f, 10.2f, 13.5f};

// Builds a title block padded with blanks, not zeros, with the given text at its start. The text
// must fit in the 186 bytes, since the copy does not check its length.
std::array<uint8_t, 186> titles(const std::string& first = "Scatter") {
  std::array<uint8_t, 186> t;
  t.fill(' ');
  std::copy(first.begin(), first.end(), t.begin());
  return t;
}

class GraphBuildersTest : public test::GraphTest {
 protected:
  // Block points count from 1 while the spans count from 0, hence the + 1. The block's size comes
  // from x, so y must have at least as many values.
  SeriesPointBlock points_of(std::span<const float> x, std::span<const float> y) {
    const SeriesPointBlock block = make_block(static_cast<int>(x.size()));
    for (size_t i = 0; i < x.size(); ++i) block.set_point(int(i) + 1, x[i], y[i]);
    return block;
  }
};

TEST(NormalCdf, As66AgreesWithR) {
  const Reference ref = read_reference();
  ASSERT_EQ(ref.pnorm.size(), 15u);
  for (auto [z, p] : ref.pnorm) {
    // AS 66 in single precision: about 1e-7 absolute, and relative in the far tail.
    EXPECT_NEAR(normal_cdf(z, 0, 1), p, std::max(3e-7, 1e-4 * p)) << z;
    EXPECT_NEAR(normal_tail_as66(z, true), 1 - p, std::max(3e-7, 1e-4 * (1 - p))) << z;
  }
  // The third argument is the variance, not the standard deviation: (13 - 10) / sqrt(4) = 1.5,
  // whereas dividing by 4 would give 0.75.
  EXPECT_NEAR(normal_cdf(13, 10, 4), 0.933192798731142, 3e-7);  // pnorm(1.5)
  // A zero or negative variance has no usable root to divide by; the answer is then exactly 0
  // instead of a NaN.
  EXPECT_EQ(normal_cdf(1, 0, 0), 0);
  EXPECT_EQ(normal_cdf(1, 0, -1), 0);
}

TEST_F(GraphBuildersTest, RegressionLineAgreesWithR) {
  const Reference ref = read_reference();
  RegressionLine line;
  compute_regression_line(8, points_of(X, Y), line);
  EXPECT_NEAR(line.a, ref.values.at("intercept"), 1e-5);
  EXPECT_NEAR(line.b, ref.values.at("slope"), 1e-6);
  EXPECT_NEAR(line.r, ref.values.at("r"), 1e-6);
  EXPECT_NEAR(line.se, ref.values.at("se"), 1e-6);
  EXPECT_EQ(line.n, 8);
  EXPECT_FLOAT_EQ(line.xmin, 1.5f);
  EXPECT_FLOAT_EQ(line.xmax, 9.0f);
}

TEST_F(GraphBuildersTest, ScatterplotDrawsPointsLineAndTheBandOfR) {
  const Reference ref = read_reference();
  // The caller supplies the storage for both band lines; series 4 is checked below to point at the
  // lower block itself and not at a copy.
  const SeriesPointBlock upper = make_block(BAND_BLOCK_POINTS), lower = make_block(BAND_BLOCK_POINTS);
  const auto t = titles();
  EXPECT_EQ(build_scatterplot(points_of(X, Y), 8, true, true, false, "Income  ", "Age     ", t, upper, lower),
            0);
  EXPECT_EQ(test::GraphHandOffs::count, 1);
  expect_series_consistent();
  ASSERT_EQ(ref.band.size(), 48u);
  for (int i = 1; i <= 48; ++i) {
    const auto& b = ref.band[size_t(i - 1)];
    EXPECT_NEAR(upper.x(i), b[0], 1e-5) << i;
    EXPECT_NEAR(upper.y(i), b[1], 2e-5) << i;
    EXPECT_NEAR(lower.y(i), b[2], 2e-5) << i;
  }
  // The band has 48 points, and the slot after them must be marked missing.
  EXPECT_TRUE(upper.point_missing(49));
  EXPECT_EQ(graph_series(1).type(), SERIES_POINTS);
  // Eight points are in use but ten are stored; the count in use and the stored length are
  // separate and must not be interchanged.
  EXPECT_EQ(graph_series(1).points_in_use(), 8);
  EXPECT_EQ(graph_series(1).stored_points(), 10);
  EXPECT_EQ(graph_series(2).type(), SERIES_LINE);
  // The fitted line needs just its two ends, taken at the smallest and largest x, 1.5 and 9.0.
  const SeriesPointBlock line = point_block_at(graph_series(2).point_chain().linear(), 10);
  EXPECT_NEAR(line.y(1), ref.values.at("intercept") + ref.values.at("slope") * 1.5, 2e-5);
  EXPECT_NEAR(line.y(2), ref.values.at("intercept") + ref.values.at("slope") * 9.0, 2e-5);
  EXPECT_EQ(graph_series(3).points_in_use(), 48);
  EXPECT_EQ(graph_series(4).point_chain(), lower.address());
  EXPECT_EQ(graph_options().graph_style(), 3);
  EXPECT_EQ(graph_options().vertical().mode, SCALE_FIXED);
  EXPECT_EQ(title_text(1), "Scatter");
  // The blank padding of the names is trimmed, and numbers show seven significant digits without a
  // zero before the point.
  EXPECT_EQ(title_text(2), "Income = .4871251 + 1.377000 * Age");
  EXPECT_EQ(title_text(3), " Correlation: r = .9768168");
  // The axes enclose every point and both band lines.
  EXPECT_LE(graph_options().vertical().minimum, 1.53f);
  // The points reach no higher than 13.5 and no lower than 2.1, so limits fitted to the points
  // alone might fail these two checks.
  EXPECT_GE(graph_options().vertical().maximum, 14.05f);
}

TEST_F(GraphBuildersTest, ANegativeSlopeIsWrittenAsItsMagnitudeAfterTheMinus) {
  const float x[] = {1, 2, 3, 4}, y[] = {0.5f, -2.0f, -4.5f, -7.0f};  // y = 3 - 2.5 x
  const auto t = titles();
  // With the first flag false no band is drawn, and empty blocks can be passed for it. The sign of
  // the slope has to move into the operator, or the title would read "+ -2.500000".
  build_scatterplot(points_of(x, y), 4, false, true, false, "y", "x", t, {}, {});
  EXPECT_EQ(title_text(2), "y = 3.000000 - 2.500000 * x");
  EXPECT_EQ(test::GraphHandOffs::count, 1);
}

TEST_F(GraphBuildersTest, NoBandOnAnExactLineOrThroughTwoPoints) {
  const SeriesPointBlock upper = make_block(BAND_BLOCK_POINTS), lower = make_block(BAND_BLOCK_POINTS);
  const auto t = titles();
  // These points lie exactly on y = 2x, so the residuals are zero and a band would have no width.
  const float x[] = {1, 2, 3, 4}, y[] = {2, 4, 6, 8};
  build_scatterplot(points_of(x, y), 4, true, false, false, "y", "x", t, upper, lower);
  expect_series_consistent();
  EXPECT_EQ(graph_series(2).type(), SERIES_LINE);  // the fitted line is drawn
  EXPECT_TRUE(graph_series(3).point_chain() != upper.address());
  EXPECT_TRUE(upper.point_missing(1));

  // Two points leave n - 2 = 0 degrees of freedom, which cannot serve as a divisor for the
  // standard error. It must come out as 0, while the slope, (2 - 5) / (3 - 1) = -1.5, stays
  // finite.
  const float x2[] = {1, 3}, y2[] = {5, 2};
  RegressionLine line;
  compute_regression_line(2, points_of(x2, y2), line);
  EXPECT_EQ(line.se, 0);
  EXPECT_TRUE(std::isfinite(line.b));
  build_scatterplot(points_of(x2, y2), 2, true, true, false, "y", "x", t, upper, lower);
  expect_series_consistent();
  EXPECT_TRUE(upper.point_missing(1));
  // Leaving out the band does not stop the graph: both plots were handed on.
  EXPECT_EQ(test::GraphHandOffs::count, 2);
}

TEST_F(GraphBuildersTest, TinySlopesAreShownAsZeroByTheirSign) {
  const struct {
    float slope;
    bool zero;
  } cases[] = {{5e-9f, true}, {-5e-8f, true}, {-2e-7f, false}, {2e-7f, false}};
  for (const auto& c : cases) {
    std::vector<float> x, y;
    for (int i = 0; i < 10; ++i) {
      x.push_back(float(i));
      y.push_back(c.slope * float(i));
    }
    RegressionLine line;
    compute_regression_line(10, points_of(x, y), line);
    if (c.zero)
      EXPECT_EQ(line.b, 0) << c.slope;
    else
      EXPECT_NEAR(line.b, c.slope, std::fabs(c.slope) * 1e-3) << c.slope;
  }
}

TEST_F(GraphBuildersTest, HistogramOfFourDistinctValuesIsCategorical) {
  std::vector<float> v = {3, 1, 2, 2, 4, 1, 3, 3, 2, 4, 1, 2, 3, 3, 2};
  // The size is passed in units of 16 bytes; the + 1 covers the remainder that the division drops.
  const uint32_t work = alloc_dos_memory(HISTOGRAM_WORK_BYTES / 16 + 1);
  const auto t = titles("Histogram");
  // Starting from -1 proves that the 0 checked below was written by the builder.
  int16_t status = -1;
  EXPECT_EQ(build_histogram(v, 15, 0, t, work, status), 0);
  EXPECT_EQ(status, 0);
  expect_series_consistent();
  const SeriesHeader bars = graph_series(1);
  EXPECT_EQ(bars.type(), SERIES_HISTOGRAM);
  EXPECT_EQ(bars.points_in_use(), 4);
  const SeriesPointBlock block = point_block_at(work, 20);
  // The data hold three 1s, five 2s, five 3s and two 4s. Each bar has the category as x and its
  // count as y, so the first is (1, 3) and the fourth (4, 2).
  EXPECT_EQ((std::vector<float>{block.x(1), block.y(1), block.x(4), block.y(4)}),
            (std::vector<float>{1, 3, 4, 2}));
  const GraphLegend legend = graph_legend(2);
  EXPECT_EQ(legend.name(1), "1");
  EXPECT_EQ(legend.name(4), "4");
  // The key after the last category has all bits set and ends the list.
  EXPECT_EQ(legend.key(5), 0xFFFFFFFFu);
  // The literal is split because a hex escape takes in all hex digits that follow; written
  // together, the 2 would become part of the escape.
  EXPECT_EQ(graph_series(2).first_name(),
            "\xF1"
            "2 Std.Dev.");
  EXPECT_EQ(graph_series(4).points_in_use(), 50);  // the expected curve
  EXPECT_EQ(title_text(8), " N.obs");
  EXPECT_EQ(title_text(6), "N.obs");
  // The explicit length keeps the closing zero in the comparison: six characters and the zero make
  // 7, and likewise 11 for the text below.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(graph_request().horizontal_text().data()), 7),
            std::string("Value \0", 7));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(graph_request().vertical_text().data()), 11),
            std::string("Frequency \0", 11));
}

TEST_F(GraphBuildersTest, HistogramCategoriesThatAreNotWholeKeepApart) {
  // The six values contain four distinct ones. Rounded to whole numbers they would run together;
  // instead fractions are named with six decimals, the whole 3 stays "3", and the names come in
  // ascending order.
  std::vector<float> v = {2.5f, 2.25f, 2.5f, 3, 2.25f, 2.75f};
  const uint32_t work = alloc_dos_memory(HISTOGRAM_WORK_BYTES / 16 + 1);
  const auto t = titles();
  int16_t status = -1;
  build_histogram(v, 6, 0, t, work, status);
  const GraphLegend legend = graph_legend(2);
  EXPECT_EQ(legend.name(1), "2.250000");
  EXPECT_EQ(legend.name(2), "2.500000");
  EXPECT_EQ(legend.name(3), "2.750000");
  EXPECT_EQ(legend.name(4), "3");
}

TEST_F(GraphBuildersTest, HistogramIntervalsFollowTheNumberOfValues) {
  // 300 values allow 20 intervals, 30 values 12 (q = 10 gives 9, raised to
  // 12); the round step then takes at most that many.
  const struct {
    int n;
    int intervals_at_most;
  } cases[] = {{300, 20}, {30, 12}};
  for (const auto& c : cases) {
    std::vector<float> v;
    // The values are all different, from 1 to about 111.6 for n = 300 and to about 11.7 for n =
    // 30, so they must be grouped into intervals instead of being treated as categories.
    for (int i = 0; i < c.n; ++i) v.push_back(float(i) * 0.37f + 1);
    const uint32_t work = alloc_dos_memory(HISTOGRAM_WORK_BYTES / 16 + 1);
    const auto t = titles();
    int16_t status = -1;
    build_histogram(v, c.n, 0, t, work, status);
    expect_series_consistent();
    const SeriesPointBlock block = point_block_at(work, 20);
    int bars = 0, total = 0;
    // The number of bars is not known beforehand, so all 20 slots are looked at and those marked
    // missing are skipped.
    for (int i = 1; i <= 20; ++i)
      if (!block.point_missing(i)) {
        ++bars;
        total += int(block.y(i));
      }
    EXPECT_EQ(total, c.n) << c.n;  // every value is counted once
    EXPECT_LE(bars, c.intervals_at_most) << c.n;
    EXPECT_GE(bars, 5) << c.n;
    // Grouped values get this axis text, where categories get "Value ".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(graph_request().horizontal_text().data()), 17),
              "Upper Boundaries ");
  }
}

TEST_F(GraphBuildersTest, HistogramOfTwoValuesIsNotDrawn) {
  std::vector<float> v = {1, 2};
  const uint32_t work = alloc_dos_memory(HISTOGRAM_WORK_BYTES / 16 + 1);
  const auto t = titles();
  // The status starts at 0 so that the mark has to come from the builder. The return value is 0
  // here as well, so a caller learns from the status alone that nothing was drawn.
  int16_t status = 0;
  EXPECT_EQ(build_histogram(v, 2, 0, t, work, status), 0);
  EXPECT_EQ(status, HISTOGRAM_TOO_FEW_VALUES);
  EXPECT_EQ(test::GraphHandOffs::count, 0);
}

TEST_F(GraphBuildersTest, SeriesPlotOfThreePointsStoresTenAndOneBarIsTheRangeWide) {
  const float x[] = {1, 2, 4}, y[] = {5, 7, 6};
  const auto t = titles();
  // Names are fixed fields of eight characters laid end to end, one for each key; the keys are the
  // bit patterns of the float values they stand for.
  const std::string names = "one     two     ";
  const uint32_t keys[] = {std::bit_cast<uint32_t>(1.0f), std::bit_cast<uint32_t>(2.0f)};
  EXPECT_EQ(build_series_plot(points_of(x, y), 3, names, keys, 2, 0, 5, 1, 5, 7, SERIES_LINE, t), 0);
  expect_series_consistent();
  const SeriesHeader s = graph_series(1);
  EXPECT_EQ(s.stored_points(), 10);
  const SeriesPointBlock chain = point_block_at(s.point_chain().linear(), 10);
  int missing = 0;
  for (int i = 1; i <= 10; ++i) missing += chain.point_missing(i);
  // Three points padded to ten leave seven slots, which must all be marked missing.
  EXPECT_EQ(missing, 7);
  EXPECT_EQ(graph_legend(2).name(2), "two");

  const float x1[] = {3}, y1[] = {4};
  build_series_plot(points_of(x1, y1), 1, {}, {}, 0, 2, 6, 1, 0, 4, SERIES_BARS, t);
  // A single bar has no neighbour to take a spacing from, so its width is 0.8 of the range of 4,
  // that is 3.2.
  EXPECT_FLOAT_EQ(graph_series(1).bar_width(), 0.8f * 4);
  EXPECT_EQ(graph_series(1).bars(), 1);
}

TEST_F(GraphBuildersTest, ExtendAxisLimitStepsBeyondTheValue) {
  float limit = 10;
  // The limit moves in whole steps until it passes the value: 12, 14, 16. The sign of the step
  // gives the direction, so the next case goes -0.5, -1.0, -1.5.
  extend_axis_limit(limit, 2, 15);
  EXPECT_FLOAT_EQ(limit, 16);
  limit = 0;
  extend_axis_limit(limit, -0.5f, -1.2f);
  EXPECT_FLOAT_EQ(limit, -1.5f);
  limit = 3;
  // A zero step could never bring the limit to 100, so it has to be caught before any stepping.
  extend_axis_limit(limit, 0, 100);  // no step: unchanged
  EXPECT_FLOAT_EQ(limit, 3);
}

TEST(HeapSortValues, AscendingAndDescending) {
  std::vector<float> v = {5, -1, 3, 3, 9, 0, 2};
  heap_sort_values(7, v, 'A');
  EXPECT_EQ(v, (std::vector<float>{-1, 0, 2, 3, 3, 5, 9}));
  // The second sort starts from the ascending result and takes a lower-case letter for the order;
  // the repeated 3 must survive both passes.
  heap_sort_values(7, v, 'd');
  EXPECT_EQ(v, (std::vector<float>{9, 5, 3, 3, 2, 0, -1}));
}

}  // namespace
}  // namespace qex
