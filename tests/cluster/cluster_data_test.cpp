/*
 * Checks how raw cases become the data array of a cluster analysis, and when the reading refuses
 * them. A test writes a small data file and sets the analysis choices, then read_cluster_data
 * fills the array and the counts in ClusterSpec. Where the objects need it, transpose_cluster_data
 * follows and leaves each case's mean in the running sums, from which missing values are filled.
 * Both calls return 0 on success, or 1 with the reason in Session.analysis_status. The running
 * sums are also compared with a plain scalar version.
 */
#include "modules/cluster/cluster_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "frame/session.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/element_accessors.h"
#include "modules/cluster/work_array.h"
#include "services/case_weight.h"
#include "services/output_channel.h"
#include "tests/cluster/cluster_files.h"
#include "tests/cluster/cluster_fixture.h"

namespace qex {
namespace {

class ClusterDataTest : public test::ClusterTest {
 protected:
  // Sets the method, objects and storage afresh, so a test that wants other settings, such as
  // in_memory 0, must change them after this call.
  void open(const std::vector<std::vector<double>>& cases, int16_t method, int16_t objects, int selected = 0,
            int value_size = 4) {
    test::RawDataSpec spec;
    spec.cases = cases;
    spec.value_size = value_size;
    test::write_bytes(path("data.qex"), test::raw_data_file(spec));
    test::use_raw_data("data.qex", selected);
    ClusterSpec.method = method;
    ClusterChoice.objects = objects;
    ArrayStoreControl.in_memory = 1;
    ArrayStoreControl.element_limit = ELEMENT_LIMIT_DATA;
  }
  // m is the length of a row: the number of variables as read, and the number of cases once the
  // data are transposed.
  float data(int32_t r, int32_t c, int32_t m) { return get_real_element(WA_DATA1, r, c, m, 1); }
};

// The plain running sums, one value after the other: the reference of the
// four-lane sums.
struct PlainRunningSums {
  std::vector<float> counts, means, squares;
  // Updates count, mean and sum of squared deviations in one pass. Columns past the end of the
  // sums are ignored, and a missing value leaves all three untouched.
  void add_row(const std::vector<float>& row) {
    for (size_t c = 0; c < std::min(row.size(), counts.size()); ++c) {
      const float x = row[c];
      if (x == MISSING_MARK) continue;
      const float count = counts[c] + 1.0f;
      const float d = x - means[c];
      const float mean = means[c] + d / count;
      counts[c] = count;
      means[c] = mean;
      // One factor uses the new mean and the other the old one. For 2 and then 4, d is 2 and the
      // mean becomes 3, so (4 - 3) * 2 = 2 is added, the exact sum of squares about 3.
      squares[c] = squares[c] + (x - mean) * d;
    }
  }
};

TEST_F(ClusterDataTest, RowsTakenIntoTheRunningSumsGiveThePlainSumsBitForBit) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
  const float inf = std::numeric_limits<float>::infinity();
  // Lengths around the four lanes, and past the 600 columns that have sums.
  for (const int32_t length : {1, 3, 4, 5, 7, 13, 600, 603}) {
    SCOPED_TRACE(length);
    PlainRunningSums plain{std::vector<float>(MAX_RUNNING_SUM_COLUMNS),
                           std::vector<float>(MAX_RUNNING_SUM_COLUMNS),
                           std::vector<float>(MAX_RUNNING_SUM_COLUMNS)};
    // The sums outlive a pass of the outer loop, so they are cleared for each length; the plain
    // ones start at zero by construction.
    for (int32_t c = 1; c <= MAX_RUNNING_SUM_COLUMNS; ++c) {
      WA_SUM_COUNTS.set(c, 0.0f);
      WA_SUM_MEANS.set(c, 0.0f);
      WA_SUM_SQUARES.set(c, 0.0f);
    }
    for (int r = 0; r < 40; ++r) {
      std::vector<float> row(static_cast<size_t>(length));
      for (size_t c = 0; c < row.size(); ++c) {
        // Missing marks, ties with the column before, whole numbers, and an
        // infinity now and then.
        const unsigned pick = rng() % 10;
        row[c] = pick == 0              ? MISSING_MARK
                 : pick == 1 && c > 0   ? row[c - 1]
                 : pick == 2            ? std::round(value(rng))
                 : pick == 3 && r == 30 ? (c % 2 == 0 ? inf : -inf)
                                        : value(rng);
      }
      plain.add_row(row);
      add_row_to_running_sums(reinterpret_cast<const uint8_t*>(row.data()), length);
    }
    for (int32_t c = 1; c <= MAX_RUNNING_SUM_COLUMNS; ++c) {
      const auto at = static_cast<size_t>(c - 1);
      // Bits are compared because an infinity followed by a finite value turns the mean into a
      // NaN, which is unequal even to itself. Columns past a short row are checked too and must
      // still be zero.
      ASSERT_EQ(std::bit_cast<uint32_t>(WA_SUM_COUNTS.get(c)), std::bit_cast<uint32_t>(plain.counts[at]))
          << c;
      ASSERT_EQ(std::bit_cast<uint32_t>(WA_SUM_MEANS.get(c)), std::bit_cast<uint32_t>(plain.means[at])) << c;
      ASSERT_EQ(std::bit_cast<uint32_t>(WA_SUM_SQUARES.get(c)), std::bit_cast<uint32_t>(plain.squares[at]))
          << c;
    }
  }
  EXPECT_EQ(ArrayStoreControl.access_fault, 0);
}

TEST_F(ClusterDataTest, AWeightOfTwoAndAHalfGivesThreeCopies) {
  open({{1, 2, 2.5}, {3, 4, 1.0}, {5, 6, 1.0}}, METHOD_JOINING, OBJECTS_CASES, 2);
  WeightSpec.on = 1;
  WeightSpec.variable = 3;
  ASSERT_EQ(read_cluster_data(), 0);
  // The copies make 3 + 1 + 1 = 5 objects, while the unweighted counts stay at the three cases in
  // the file.
  EXPECT_EQ(ClusterSpec.object_count, 5);
  EXPECT_EQ(ClusterSpec.cases_read, 5);
  EXPECT_EQ(ClusterSpec.cases_read_unweighted, 3.0);
  EXPECT_EQ(ClusterSpec.valid_cases, 3.0);
  // Every copy keeps the number of its source case, so case 2 moves to row 4 and case 3 to row 5.
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(data(r, 1, 2), 1.0f);
    EXPECT_EQ(WA_CASE_NUMBERS.get(r), 1);
  }
  EXPECT_EQ(data(4, 2, 2), 4.0f);
  EXPECT_EQ(WA_CASE_NUMBERS.get(5), 3);
}

TEST_F(ClusterDataTest, MissingValuesDropTheCaseUnderCasewiseDeletion) {
  // The variable's code, the all-ones marker and 2E15 are all missing.
  for (int value_size : {4, 8}) {
    SCOPED_TRACE(value_size);
    // All bits set is a NaN, so comparing values for equality can never recognize it.
    const double marker = std::bit_cast<double>(~uint64_t{0});
    open({{1, 2}, {-9999, 3}, {4, 2.0E15}, {marker, 1}, {5, 6}, {7, 8}}, METHOD_JOINING, OBJECTS_CASES, 0,
         value_size);
    ASSERT_EQ(read_cluster_data(), 0);
    // Cases 1, 5 and 6 remain, so object 2 is case 5; the unweighted count still includes the
    // dropped ones.
    EXPECT_EQ(ClusterSpec.object_count, 3);
    EXPECT_EQ(ClusterSpec.valid_cases, 3.0);
    EXPECT_EQ(ClusterSpec.cases_read_unweighted, 6.0);
    EXPECT_EQ(WA_CASE_NUMBERS.get(2), 5);
    EXPECT_EQ(data(2, 1, 2), 5.0f);
  }
}

TEST_F(ClusterDataTest, MissingValuesAreMarkedAndLaterTakeTheObjectsMean) {
  open({{1, 2, 6}, {-9999, 3, 5}, {4, 2.0E15, 1}, {5, 6, 1}}, METHOD_JOINING, OBJECTS_CASES);
  ClusterSpec.missing_data_mode = MISSING_MEANS;
  ASSERT_EQ(read_cluster_data(), 0);
  EXPECT_EQ(ClusterSpec.object_count, 4);
  EXPECT_EQ(data(2, 1, 3), MISSING_MARK);
  EXPECT_EQ(data(3, 2, 3), MISSING_MARK);
  ASSERT_EQ(transpose_cluster_data(), 0);
  // Variables are rows now; each case's mean over its valid values.
  EXPECT_EQ(data(1, 2, 4), MISSING_MARK);
  // Only valid values count: case 2 gives (3 + 5) / 2 = 4 and case 3 gives (4 + 1) / 2 = 2.5.
  EXPECT_EQ(WA_SUM_MEANS.get(2), 4.0f);
  EXPECT_EQ(WA_SUM_MEANS.get(3), 2.5f);
  Session.output_mode = 1;
  // Must follow the transposition, whose means it puts in place of the marks; valid values stay as
  // they are.
  substitute_missing_by_means();
  EXPECT_EQ(data(1, 2, 4), 4.0f);
  EXPECT_EQ(data(2, 3, 4), 2.5f);
  EXPECT_EQ(data(3, 4, 4), 1.0f);
  EXPECT_EQ(text_at(Session.panel_cursor_row, 70, 6), "     2");
}

TEST_F(ClusterDataTest, TwoValidObjectsAreTooFew) {
  // The second case is dropped for its missing value, which leaves two objects, one short of
  // enough.
  open({{1, 2}, {3, -9999}, {5, 6}}, METHOD_JOINING, OBJECTS_CASES);
  EXPECT_EQ(read_cluster_data(), 1);
  EXPECT_EQ(Session.analysis_status, STATUS_TOO_FEW_OBJECTS);
}

TEST_F(ClusterDataTest, ACaseWithoutAnyValidValueStopsTheTransposition) {
  // K-means of variables: the cases are the dimensions.
  open({{1, 2}, {-9999, -9999}, {5, 6}, {2, 2}}, METHOD_KMEANS, OBJECTS_VARIABLES);
  ClusterSpec.missing_data_mode = MISSING_MEANS;
  ASSERT_EQ(read_cluster_data(), 0);
  // Reading only marks the missing values, so it succeeds; the transposition finds that case 2 has
  // nothing to take a mean from.
  EXPECT_EQ(transpose_cluster_data(), 1);
  EXPECT_EQ(Session.analysis_status, STATUS_EMPTY_CASE);
}

TEST_F(ClusterDataTest, JoiningStopsAtTheThreeHundredAndFirstCase) {
  std::vector<std::vector<double>> cases;
  for (int c = 0; c < 302; ++c) cases.push_back({static_cast<double>(c), 1.0});
  open(cases, METHOD_JOINING, OBJECTS_CASES);
  ASSERT_EQ(open_array_store(2 * 302 * 2), 0);
  ArrayStoreControl.in_memory = 0;
  EXPECT_EQ(read_cluster_data(), 1);
  EXPECT_EQ(Session.analysis_status, STATUS_TOO_MANY_CASES);
  // The case that breaks the limit is already counted here, unlike in two-way joining, which stops
  // at 200 with the 201st refused.
  EXPECT_EQ(ClusterSpec.object_count, 301);
}

TEST_F(ClusterDataTest, TwoWayJoiningRefusesMoreThanEightThousandPoints) {
  // 40 variables: 200 objects make 8000 points, the 201st is refused.
  std::vector<std::vector<double>> cases(201, std::vector<double>(40, 1.0));
  open(cases, METHOD_TWO_WAY, OBJECTS_CASES);
  EXPECT_EQ(read_cluster_data(), 1);
  EXPECT_EQ(Session.analysis_status, STATUS_TOO_MANY_POINTS);
  EXPECT_EQ(ClusterSpec.object_count, 200);
}

}  // namespace
}  // namespace qex
