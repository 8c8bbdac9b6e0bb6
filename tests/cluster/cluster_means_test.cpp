// Items e and g of the k-means results: the cluster means, the distances
// between them (squared above the diagonal) against R, and the line graph of
// the means handed to a fake of the graph programs.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "modules/cluster/cluster_results_buffer.h"
#include "modules/cluster/kmeans_results.h"
#include "modules/cluster/line_graph.h"
#include "services/graph_records.h"
#include "services/show_graph.h"
#include "tests/cluster/fake_graph_programs.h"
#include "tests/cluster/kmeans_results_fixture.h"

namespace qex::test {
namespace {

// A copy of what one key wait shows, kept because the results buffer is shared and a later table
// can replace its contents.
struct Shown {
  std::array<uint8_t, RESULT_VALUE_BYTES> values{};
  std::string title1, heading1, heading2;
};

class ClusterMeansTest : public KMeansResultsTest {
 protected:
  void SetUp() override {
    KMeansResultsTest::SetUp();
    ref_ = read_kmeans_results_reference();
    graph_programs_ = std::make_unique<FakeGraphPrograms>();
  }
  void TearDown() override {
    // The fake goes before the base fixture is torn down, the reverse of the order in SetUp.
    graph_programs_.reset();
    KMeansResultsTest::TearDown();
  }
  std::unique_ptr<FakeGraphPrograms> graph_programs_;
  // The k-means cluster of the R group of case i (cases 1, 5, 9 lead the groups).
  int cluster_of_group(int group) { return clusters_by_case()[size_t((group - 1) * 4)]; }
  // Tables lie column by column as 4-byte floats, `leading` entries to a column. With leading 50,
  // row 2 of column 3 is element 101, at byte 404.
  static float value(const Shown& s, int leading, int row, int column) {
    return get_f32(s.values.data(), size_t((column - 1) * leading + row - 1) * 4);
  }
  KMeansResultsReference ref_;
};

TEST_F(ClusterMeansTest, TheMeansAndTheDistancesBetweenThemAgreeWithR) {
  std::vector<Shown> shown;
  solve(ref_.data, OBJECTS_CASES, 3, {KEY_ESC});
  // Set after solve, so that only the key waits of the show_kmeans_results call below are
  // recorded.
  console_->on_key_wait = [&](const Console&) {
    Shown s;
    s.values = ClusterResultsBuffer.values;
    s.title1 = title(1);
    s.heading1 = heading(1, 2);
    s.heading2 = heading(2, 2);
    shown.push_back(s);
  };
  // The e opens the two tables; one Esc leaves each of them and the third leaves the menu.
  keys({key('e'), KEY_ESC, KEY_ESC, KEY_ESC});
  EXPECT_EQ(show_kmeans_results(KMeansSolution.iterations), 0);
  // An ASSERT, because the entries shown[1] and shown[2] are read next.
  ASSERT_EQ(shown.size(), 4u);  // the menu, the two tables, the menu

  const Shown& means = shown[1];
  EXPECT_EQ(means.title1, padded_title("Cluster Means"));
  EXPECT_EQ(means.heading1, "Cluster ");
  EXPECT_EQ(means.heading2, "No. 2   ");
  // Cluster numbers need not follow R's group numbers, so each group is first mapped to its
  // cluster. Rows are the variables and columns the clusters.
  for (int group = 1; group <= 3; ++group)
    for (int j = 1; j <= 4; ++j)
      EXPECT_NEAR(value(means, 4, j, cluster_of_group(group)), ref_.stats.at({group, j})[0], 1e-6)
          << group << " " << j;

  const Shown& between = shown[2];
  EXPECT_EQ(between.title1, padded_title("Euclidean Distances between Clusters"));
  EXPECT_EQ(between.heading1, "        ");
  EXPECT_EQ(between.heading2, "No. 2   ");
  for (const auto& [groups, d] : ref_.between) {
    const int a = cluster_of_group(groups.first), b = cluster_of_group(groups.second);
    // The mapping can reverse a pair, so the smaller number is used as the row for the squared
    // value. Clusters 3 and 1 have the squared distance at row 1, column 3 and the plain one at
    // row 3, column 1.
    const int low = std::min(a, b), high = std::max(a, b);
    EXPECT_NEAR(value(between, 50, low, high), d.first, 1e-6 * d.first);    // squared above
    EXPECT_NEAR(value(between, 50, high, low), d.second, 1e-6 * d.second);  // plain below
  }
  for (int g = 1; g <= 3; ++g) EXPECT_EQ(value(between, 50, g, g), 0.0f);
  EXPECT_EQ(label(3, 8), "No. 3   ");
}

TEST_F(ClusterMeansTest, TheGraphOfMeansHasOneLinePerCluster) {
  solve(ref_.data, OBJECTS_CASES, 3, {KEY_ESC});
  keys({key('g'), KEY_ESC});
  EXPECT_EQ(show_kmeans_results(KMeansSolution.iterations), 0);
  EXPECT_EQ(FakeGraphPrograms::graphs, 1);
  for (int g = 1; g <= 3; ++g) {
    const SeriesHeader s = graph_series(g);
    EXPECT_EQ(s.type(), SERIES_LINE) << g;
    EXPECT_EQ(s.first_name(), "Cluster") << g;
    EXPECT_EQ(s.second_name(), "No. " + std::to_string(g)) << g;
    EXPECT_EQ(s.stored_points(), 10) << g;  // 4 dimensions made up to 10 points
    // The colour table counts from 0 while the series count from 1.
    EXPECT_EQ(s.style(series_header::LINE_COLOUR), SERIES_COLOURS[size_t(g - 1)]) << g;
    const SeriesPointBlock points = point_block_at(s.point_chain().linear(), 10);
    // Stops the test before points are read from a block that is not valid.
    ASSERT_TRUE(points.valid());
    int group = 0;
    // The reverse lookup: finds the R group whose cases ended up in cluster g, since the line must
    // show that group's means.
    for (int r = 1; r <= 3; ++r)
      if (cluster_of_group(r) == g) group = r;
    for (int j = 1; j <= 4; ++j) {
      EXPECT_EQ(points.x(j), float(j));
      EXPECT_NEAR(points.y(j), ref_.stats.at({group, j})[0], 1e-6);
    }
    // Point 5 is the first one past the four dimensions and must be marked missing, or the line
    // would run on beyond the last variable.
    EXPECT_TRUE(points.point_missing(5));
  }
  // With three clusters the fourth slot still refers to its series, but that series has no points
  // in use.
  EXPECT_TRUE(graph_viewer_state().series_slot(4) == graph_series(4).address());
  EXPECT_EQ(graph_series(4).points_in_use(), 0);
  EXPECT_EQ(graph_title_slot(1).text(), "Plot of Means for Each Cluster");
  EXPECT_EQ(graph_title_slot(6).text(), "Variables");
  // Four dimensions: a tick at each, labelled with the variable's name.
  const GraphLegend legend = graph_legend(2);
  // The keys are held as the bits of a float, so the expected tick position is converted before
  // the comparison.
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(legend.key(i), std::bit_cast<uint32_t>(float(i)));
  EXPECT_EQ(legend.key(5), 0xFFFFFFFFu);
  const AxisScale h = graph_options().horizontal();
  // The axis runs one step past the dimensions on both sides: 0 to 5 for positions 1 to 4.
  EXPECT_EQ((std::vector<float>{h.minimum, h.maximum, h.step}), (std::vector<float>{0, 5, 1}));
  // The fitted y axis holds every mean (-20 to 4.06).
  const AxisScale v = graph_options().vertical();
  // Only bounds are checked, because the fitted limits may lie further out than the extreme means.
  EXPECT_LE(v.minimum, -19.875f);
  EXPECT_GE(v.maximum, 4.0625f);
}

TEST(LineGraphStyles, TheStyleNumbersOfTheTenSeries) {
  // The numbers do not simply repeat: series 1 to 6 skip style 2, while series 7 to 10 start again
  // at 0 and include it.
  std::vector<int> styles;
  for (int s = 1; s <= 10; ++s) styles.push_back(line_series_style(s));
  EXPECT_EQ(styles, (std::vector<int>{0, 1, 3, 4, 5, 6, 0, 1, 2, 3}));
}

}  // namespace
}  // namespace qex::test
