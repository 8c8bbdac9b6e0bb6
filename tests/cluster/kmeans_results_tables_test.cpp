// The numbers of the k-means results tables against R (aov, mean, sd, var)
// for a fixed membership, and the distances of the members by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "modules/cluster/kmeans_results.h"
#include "tests/cluster/kmeans_results_fixture.h"

namespace qex::test {
namespace {

// Checks the results tables as numbers, after driving the menu by keys as a user would. A test
// first clusters its data with solve() or solve_reference(), then calls results(), which shows the
// menu again for the solution in memory; the last table built stays in ClusterResultsBuffer, where
// cell(), title() and heading() read it. Keys must therefore close the table and the menu without
// opening another table. Cluster numbers need not equal the reference's group numbers, so tests
// translate them through a map. The sort of members is tested directly, without the menu.
uint16_t digit(int n) {
  return static_cast<uint16_t>('0' + n);
}

class KMeansTablesTest : public KMeansResultsTest {
 protected:
  // The reference's data clustered; the k-means cluster of each group.
  std::map<int, int> solve_reference(const KMeansResultsReference& ref) {
    solve(ref.data, OBJECTS_CASES, 3, {KEY_ESC});
    const std::vector<int> c = clusters_by_case();
    std::map<int, int> cluster_of_group;
    for (size_t i = 0; i < c.size(); ++i) {
      // The first case of a group sets its cluster; emplace leaves an existing entry alone, so
      // each later case is compared with that first one.
      auto [it, fresh] = cluster_of_group.emplace(ref.group[i], c[i]);
      EXPECT_EQ(it->second, c[i]) << "case " << i + 1 << " left its group";
      (void)fresh;
    }
    EXPECT_EQ(cluster_of_group.size(), 3u);
    return cluster_of_group;
  }
  void results(std::initializer_list<uint16_t> words) {
    keys(words);
    EXPECT_EQ(show_kmeans_results(KMeansSolution.iterations), 0);
  }
};

TEST_F(KMeansTablesTest, AnalysisOfVarianceAgreesWithR) {
  const KMeansResultsReference ref = read_kmeans_results_reference();
  solve_reference(ref);
  results({'a', KEY_ESC, KEY_ESC});
  const int n = 4;
  // The table is stored by columns with one row per variable, so the row count 4 is the leading
  // dimension: row 2, column 3 is value 2 * 4 + 1 = 9, counting from 0.
  for (int j = 1; j <= n; ++j) {
    SCOPED_TRACE(j);
    const std::vector<std::string>& r = ref.anova[static_cast<size_t>(j - 1)];
    const double bss = std::atof(r[0].c_str()), wss = std::atof(r[2].c_str());
    // Single-precision centres and sums of squares up to about 1320: the
    // within sum, the total less the between sum, carries their rounding (a
    // few units of 1.2E-4), and F and p carry that on.
    EXPECT_NEAR(cell(n, j, 1), bss, 2e-6 * std::max(bss, 1.0) + 1e-4);
    // Three clusters give 3 - 1 = 2 degrees of freedom between, and 12 cases give 12 - 3 = 9
    // within.
    EXPECT_EQ(cell(n, j, 2), 2.0f);
    EXPECT_NEAR(cell(n, j, 3), wss, 5e-4);
    EXPECT_EQ(cell(n, j, 4), 9.0f);
    // This has to be tested as text, since atof turns "NA" into 0; the table marks such a cell
    // with the missing-value bit pattern.
    if (r[4] == "NA") {
      EXPECT_TRUE(is_missing_cell(cell(n, j, 5)));
      EXPECT_TRUE(is_missing_cell(cell(n, j, 6)));
    } else {
      const double f = std::atof(r[4].c_str()), p = std::atof(r[5].c_str());
      EXPECT_NEAR(cell(n, j, 5), f, 3e-4 * f);
      // The F error of the within sum, and the fraction's tolerance.
      EXPECT_NEAR(cell(n, j, 6), p, 3e-3 * p);
    }
    EXPECT_EQ(label(j, 8), "V" + std::to_string(j) + "      ");
  }
  EXPECT_EQ(heading(1, 1) + heading(1, 3) + heading(1, 6), "Between  Within signif. ");
  EXPECT_EQ(heading(2, 2) + heading(2, 5) + heading(2, 6), "  df      F       p     ");
  EXPECT_EQ(title(1), padded_title("Analysis of Variance"));
  // The codes are indexed from 0, so 1 and 3 are the two df columns, and column 1 keeps the code
  // 0.
  EXPECT_EQ(ClusterResultsBuffer.format_codes[1], -8);
  EXPECT_EQ(ClusterResultsBuffer.format_codes[3], -8);
  EXPECT_EQ(ClusterResultsBuffer.format_codes[0], 0);
}

TEST_F(KMeansTablesTest, DescriptiveStatisticsOfEveryClusterAgreeWithR) {
  const KMeansResultsReference ref = read_kmeans_results_reference();
  const std::map<int, int> cluster_of_group = solve_reference(ref);
  for (auto [group, cluster] : cluster_of_group) {
    SCOPED_TRACE(group);
    // Esc closes the table, N declines the next cluster and the last Esc leaves the menu.
    results({'d', digit(cluster), KEY_ENTER, KEY_ESC, KEY_N, KEY_ESC});
    for (int j = 1; j <= 4; ++j) {
      const std::vector<double>& want = ref.stats.at({group, j});
      for (int c = 1; c <= 3; ++c) EXPECT_NEAR(cell(4, j, c), want[static_cast<size_t>(c - 1)], 2e-6 * 21);
    }
    // The group's size in the reference is also the cluster's size, because solve_reference has
    // checked that its cases stayed together.
    const int size = static_cast<int>(std::count(ref.group.begin(), ref.group.end(), group));
    EXPECT_EQ(title(1), padded_title("Descriptive Statistics for Cluster " + std::to_string(cluster)));
    EXPECT_EQ(title(2), padded_title("Cluster contains    " + std::to_string(size) + "  cases"));
  }
  EXPECT_EQ(heading(1, 2) + heading(2, 1) + heading(2, 2) + heading(2, 3),
            "Standard  Mean  Deviatn.Variance");
}

// The whole-number codes of the analysis of variance's df columns belong to
// that table: the deviations of a cluster shown after it still expand.
TEST_F(KMeansTablesTest, TheAnalysisOfVarianceLeavesNoFormatCodesToTheNextTable) {
  const KMeansResultsReference ref = read_kmeans_results_reference();
  const int cluster = solve_reference(ref).begin()->second;
  auto deviation_texts = [&] {
    // Texts take 8 characters a cell and run down the columns, so column 2 of four rows covers
    // characters 32 to 63.
    const auto& t = ClusterResultsBuffer.cell_texts;
    return std::string(t.begin() + 4 * 8, t.begin() + 8 * 8);  // column 2 of 4 rows
  };
  results({'d', digit(cluster), KEY_ENTER, KEY_ESC, KEY_N, KEY_ESC});
  const std::string laid_out = deviation_texts();
  results({'d', digit(cluster), KEY_ENTER, KEY_RIGHT, key('a'), KEY_ESC, KEY_N, KEY_ESC});
  const std::string expanded = deviation_texts();
  // Without a visible change from expanding, the last comparison would hold even if the format
  // codes blocked it.
  ASSERT_NE(expanded, laid_out);
  // The same keys as before, but with the analysis of variance shown first in the same menu
  // session.
  results({'a', KEY_ESC, 'd', digit(cluster), KEY_ENTER, KEY_RIGHT, key('a'), KEY_ESC, KEY_N, KEY_ESC});
  EXPECT_EQ(deviation_texts(), expanded);
}

TEST_F(KMeansTablesTest, MembersAreListedByCaseNumberWithTheirDistancesFromTheCentre) {
  const KMeansResultsReference ref = read_kmeans_results_reference();
  const std::map<int, int> cluster_of_group = solve_reference(ref);
  for (auto [group, cluster] : cluster_of_group) {
    SCOPED_TRACE(group);
    results({'m', digit(cluster), KEY_ENTER, KEY_ESC, KEY_N, KEY_ESC});
    // t counts the group's members in file order, which must be the table's order too. Each member
    // is a column of a table with leading dimension 2, so the third member's distance is value 4,
    // counting from 0.
    int t = 0;
    for (size_t i = 0; i < ref.group.size(); ++i) {
      if (ref.group[i] != group) continue;
      ++t;
      EXPECT_EQ(KMeansWork.member_numbers[static_cast<size_t>(t - 1)], static_cast<int32_t>(i + 1));
      EXPECT_NEAR(cell(2, 1, t), ref.distance[i], 2e-6 * 21);
      EXPECT_EQ(heading(1, t), "Case No.");
      EXPECT_EQ(heading(2, t), padded_name("C:" + std::to_string(i + 1)));
    }
    EXPECT_EQ(title(1), padded_title("Members of Cluster Number " + std::to_string(cluster)));
    EXPECT_EQ(title(2), padded_title("and Distances from Respective Cluster Center"));
    EXPECT_EQ(label(1, 8), "Distance");
  }
}

TEST_F(KMeansTablesTest, AGenuineValueOf99999CountsInTheMemberDistances) {
  // Cases 1-3 form a cluster with centre (2, 99999): case 1 lies 1 away on
  // the first dimension, case 2 on the second, case 3 on both, so sqrt(1/2),
  // sqrt(1/2) and 1.  Leaving out the pairs that hold 99999 would give case 1
  // the distance 1 and case 2 the distance 0.
  solve({{1, 99999}, {2, 99998}, {3, 100000}, {0, 0}, {0.5, 1}, {1, 0.5}}, OBJECTS_CASES, 2, {KEY_ESC});
  // Either cluster may hold these cases, so the number is looked up; the expected distances hold
  // only if cases 1 to 3 share it.
  const int c = clusters_by_case()[1];
  ASSERT_EQ(clusters_by_case()[0], c);
  ASSERT_EQ(clusters_by_case()[2], c);
  results({'m', digit(c), KEY_ENTER, KEY_ESC, KEY_N, KEY_ESC});
  const std::array<double, 3> want = {std::sqrt(0.5), std::sqrt(0.5), 1.0};
  for (int t = 1; t <= 3; ++t) {
    EXPECT_EQ(KMeansWork.member_numbers[static_cast<size_t>(t - 1)], t);
    EXPECT_NEAR(cell(2, 1, t), want[static_cast<size_t>(t - 1)], 1e-6);
  }
}

TEST_F(KMeansTablesTest, MoreStepsToTheNextClusterAndRoundToTheFirst) {
  const KMeansResultsReference ref = read_kmeans_results_reference();
  solve_reference(ref);
  // Y after cluster 3, the last one, has to wrap round to cluster 1.
  results({'d', digit(3), KEY_ENTER, KEY_ESC, KEY_Y, KEY_ESC, KEY_N, KEY_ESC});
  EXPECT_EQ(title(1), padded_title("Descriptive Statistics for Cluster 1"));
}

TEST_F(KMeansTablesTest, AClusterNumberOutsideTheRangeIsAskedAgain) {
  const KMeansResultsReference ref = read_kmeans_results_reference();
  solve_reference(ref);
  // 0 lies below the minimum, so the prompt must stay open and take the 2 that follows.
  results({'m', digit(0), KEY_ENTER, digit(2), KEY_ENTER, KEY_ESC, KEY_N, KEY_ESC});
  EXPECT_TRUE(shown("min = 1, max =  3"));
  EXPECT_EQ(title(1), padded_title("Members of Cluster Number 2"));
}

TEST(SortClusterMembers, OrdersByNumberAndMovesDistancesAndHeadings) {
  std::vector<int32_t> numbers = {17, 3, 9, 1, 12, 5, 8};
  std::vector<float> table;
  std::vector<uint8_t> h1, h2;
  // Distance and both headings are derived from the number, 17 giving 1.7, "A17" and "B17", so any
  // entry that parts from its number during the sort shows up. The distance is the first of two
  // values per member.
  for (int32_t n : numbers) {
    table.push_back(static_cast<float>(n) / 10.0f);
    table.push_back(0.0f);
    const std::string a = padded_name("A" + std::to_string(n)), b = padded_name("B" + std::to_string(n));
    h1.insert(h1.end(), a.begin(), a.end());
    h2.insert(h2.end(), b.begin(), b.end());
  }
  // The second heading line is passed before the first; swapping them would put the "A" and "B"
  // texts in each other's place.
  sort_cluster_members(7, numbers, h2, h1, table);
  EXPECT_EQ(numbers, (std::vector<int32_t>{1, 3, 5, 8, 9, 12, 17}));
  for (size_t t = 0; t < numbers.size(); ++t) {
    EXPECT_FLOAT_EQ(table[2 * t], static_cast<float>(numbers[t]) / 10.0f);
    EXPECT_EQ(std::string(h1.begin() + 8 * t, h1.begin() + 8 * t + 8),
              padded_name("A" + std::to_string(numbers[t])));
    EXPECT_EQ(std::string(h2.begin() + 8 * t, h2.begin() + 8 * t + 8),
              padded_name("B" + std::to_string(numbers[t])));
  }
}

}  // namespace
}  // namespace qex::test
