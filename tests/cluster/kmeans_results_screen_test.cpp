// The k-means results screen and menu on the headless console, and the
// printed header and batch series as golden text on a disk output file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/cluster/kmeans_results.h"
#include "tests/cluster/kmeans_results_fixture.h"

namespace qex::test {
namespace {

// Runs a k-means solution through to its results and compares the menu screen, or the report that
// batch printing writes, with literal text. The base fixture's solve() clusters the data and goes
// straight on to the results, so the printing mode, the output mode and the disk file must be set
// before it, and its key list must hold the keys that leave the menu. Screen checks then cut
// captured rows by column with utf8_cut, while report checks search the finished file.
class KMeansScreenTest : public KMeansResultsTest {
 protected:
  void SetUp() override {
    KMeansResultsTest::SetUp();
    ref_ = read_kmeans_results_reference();
  }
  // Columns col.. of a dumped row (the frame characters take several bytes).
  static std::string utf8_cut(const std::string& row, int col, int length) {
    std::string out;
    int c = 0;
    // Columns count from 1 and go by characters, not bytes. A row of one three-byte frame
    // character followed by "ab" has "a" in column 2, at byte offset 3. A row that ends early
    // gives a shorter string instead of an error.
    for (size_t i = 0; i < row.size();) {
      size_t n = 1;
      const unsigned char b = static_cast<unsigned char>(row[i]);
      // The highest threshold comes first, because a lead byte of 0xF0 or more would also pass the
      // two lower tests.
      if (b >= 0xF0)
        n = 4;
      else if (b >= 0xE0)
        n = 3;
      else if (b >= 0xC0)
        n = 2;
      ++c;
      if (c >= col && c < col + length) out += row.substr(i, n);
      i += n;
    }
    return out;
  }
  KMeansResultsReference ref_;
};

TEST_F(KMeansScreenTest, TheScreenShowsTheSolutionAndTheSixItems) {
  solve(ref_.data, OBJECTS_CASES, 3, {KEY_ESC});
  // Screens are numbered by the wait for a key at which they were taken; 0 is the first one,
  // before Esc is read.
  const size_t w = 0;
  EXPECT_EQ(utf8_cut(row_at(w, 2), 6, 28), "k - Means Clustering Results");
  // The blanks after the number belong to the check: a cut of 24 columns holds 22 of text and two
  // that must be empty.
  EXPECT_EQ(utf8_cut(row_at(w, 5), 10, 24), "Number of variables: 4  ");
  EXPECT_EQ(utf8_cut(row_at(w, 6), 10, 23), "Number of cases: 12    ");
  EXPECT_EQ(utf8_cut(row_at(w, 7), 10, 27), "K-means clustering of cases");
  EXPECT_EQ(utf8_cut(row_at(w, 8), 10, 34), "Missing data were casewise deleted");
  EXPECT_EQ(utf8_cut(row_at(w, 9), 10, 23), "Number of clusters: 3  ");
  EXPECT_EQ(utf8_cut(row_at(w, 10), 10, 28), "Solution was obtained after ");
  EXPECT_EQ(utf8_cut(row_at(w, 12), 6, 40), std::string(KMEANS_MENU_STATUS));
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(utf8_cut(row_at(w, 16 + i), 6, static_cast<int>(KMEANS_MENU_ITEMS[i].size())),
              std::string(KMEANS_MENU_ITEMS[i]));
  EXPECT_EQ(utf8_cut(row_at(w, 24), 1, 25), "header of RAW DATA file: ");
}

TEST_F(KMeansScreenTest, EscReturnsAtOnceAndALetterOfNoItemDoesNothing) {
  solve(ref_.data, OBJECTS_CASES, 3, {KEY_ESC});
  // A letter of no item does nothing; Space then takes the item under the cursor.
  keys({key('x'), KEY_DOWN, KEY_UP, KEY_SPACE, KEY_ESC, KEY_ESC});
  // Down and Up cancel out, so Space opens the first item. The first Esc closes its table and the
  // second the menu; the title can still be read afterwards from the shared results buffer.
  EXPECT_EQ(show_kmeans_results(KMeansSolution.iterations), 0);
  EXPECT_EQ(title(1), padded_title("Analysis of Variance"));
}

TEST_F(KMeansScreenTest, BatchPrintingWithOutputOffShowsTheMenu) {
  ClusterChoice.printing = PRINTING_BATCH;
  Session.output_mode = 1;
  solve(ref_.data, OBJECTS_CASES, 3, {KEY_ESC});
  EXPECT_EQ(utf8_cut(row_at(0, 16), 6, 24), "a - Analysis of variance");
}

TEST_F(KMeansScreenTest, BatchPrintingPrintsTheHeaderOnceAndTheSeriesOfTables) {
  Session.page_heading.assign("QEX/3:  CLUSTER ANALYSIS");
  Session.page_heading_length = 24;
  Session.report_style = 2;
  open_disk_output("report.txt");
  ClusterChoice.printing = PRINTING_BATCH;
  // Two clusters of three cases, two variables.
  solve({{0, 0}, {0, 1}, {1, 0}, {10, 10}, {10, 11}, {11, 10}}, OBJECTS_CASES, 2, {});
  const std::string report = read_file("report.txt");
  // Counts occurrences, so that a heading printed twice fails as well as one left out.
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t p = report.find(what); p != std::string::npos; p = report.find(what, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("K-MEANS CLUSTERING RESULTS"), 1u);
  EXPECT_NE(report.find("     Number of variables:   2\r\n"), std::string::npos);
  EXPECT_NE(report.find("     Number of cases:     6\r\n"), std::string::npos);
  EXPECT_NE(report.find("     K-means clustering of cases\r\n"), std::string::npos);
  EXPECT_NE(report.find("     Missing data were casewise deleted\r\n"), std::string::npos);
  EXPECT_NE(report.find("     Solution was obtained after   1 iterations\r\n"), std::string::npos);
  EXPECT_NE(report.find("     Number of clusters:   2\r\n"), std::string::npos);
  EXPECT_EQ(count("Analysis of Variance"), 1u);
  EXPECT_EQ(count("Descriptive Statistics for Cluster 1"), 1u);
  EXPECT_EQ(count("Descriptive Statistics for Cluster 2"), 1u);
  EXPECT_EQ(count("Members of Cluster Number 1"), 1u);
  EXPECT_EQ(count("Members of Cluster Number 2"), 1u);
  // A missing heading would make find return npos, the largest value, and could satisfy this
  // comparison; the counts above rule that out.
  EXPECT_LT(report.find("Analysis of Variance"), report.find("Descriptive Statistics for Cluster 1"));
  EXPECT_LT(report.find("Descriptive Statistics for Cluster 2"), report.find("Members of Cluster Number 1"));
  // Cluster 1 holds the cases near 0: means 1/3, deviations sqrt(1/3) with n - 1.
  const size_t stats = report.find("Descriptive Statistics for Cluster 1");
  // The search starts at the heading of cluster 1's statistics, so that a V1 row of an earlier
  // table is not taken.
  const size_t v1 = report.find("| V1 ", stats);
  ASSERT_NE(v1, std::string::npos);
  EXPECT_EQ(report.substr(v1, report.find("\r\n", v1) - v1),
            "| V1       |   .333333   |   .577350   |   .333333   |");
}

}  // namespace
}  // namespace qex::test
