// Two-way joining: the blocks and orders of small matrices worked by hand,
// what holds of the orders and blocks on larger data, the threshold and its
// penalty, the limits of the driver and its messages.
#include "modules/cluster/two_way_joining.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "frame/session.h"
#include "modules/cluster/cluster_data.h"
#include "modules/cluster/work_array.h"
#include "tests/cluster/two_way_fixture.h"

namespace qex {
namespace {

using test::TwoWayTest;
using Cases = std::vector<std::vector<double>>;

// Blocks are written as {first case, last case, first variable, last
// variable} in positions of the final order (2 = first: 1 is the label row
// and column).  X[r][q] is variable r - 1 of case q - 1.
struct HandCase {
  const char* name;
  Cases data;
  float threshold;
  std::vector<int> cases, variables;  // the final orders, by position
  std::vector<TwoWayBlock> blocks;    // in the order they were recorded
};

// All with threshold T = 1 and so penalty P = 1.
//
// A: cases (0,0) (0,5) (5,5).  Nearest cases: 1-2 and 2-1 at (0 + P)/2 = .5
// (1-3 gives up after its first range), 3-2 at .5; variables 1-2 at
// (0 + P + 0)/3 = .333, the smaller: variables 1 and 2 are joined first.  The
// third variable is absent (index 2 = none), so on case 2, where 0 and 5
// cannot meet, both parts are recorded, {3,3,2,2} and {3,3,3,3}, and the
// merged cell takes the absent one's values (those of variable 1: 0, 0).
// Cases 1 and 2 now read 0..0 on the merged variables and are joined (a
// merge, no block); then {1,2} and case 3 (0 against 5) cannot meet and the
// third is absent: {2,3,2,3} and {4,4,2,3}.  Orders as read.
//
// B: cases (0,0) (9,9) (0,0).  Cases 1 and 3 are at 0, and so are the two
// variables: the tie joins the cases.  Then the variables (0 against 0 and 9
// against 9) merge, and {1,3} against case 2 records {1,3} and {2}: in
// positions {2,3,2,3} and {4,4,2,3}.  Case 2 is chained behind case 3: the
// order is 1, 3, 2.
//
// C: three cases (0,9,0).  The cases merge one after the other (all at 0,
// each tie going to the cases); then variables 1 and 3 (0 and 0) merge, and
// {1,3} against variable 2 (0 against 9) records {1,3} and {2} over all
// cases: variable 2 is chained behind variable 3, the order is 1, 3, 2 and
// the blocks {2,4,2,3} and {2,4,4,4}.
//
// D: cases (0,0) (-.6,0) (-1.3,0).  Nearest: 1-2 at (.6 + 0)/2 = .3, 2-3 at
// .35, 1-3 at (P + 0)/2 = .5, the variables at (0 + .6 + P)/3 = .533.  Cases
// 1 and 2 merge on variable 1 into a block from -.6 to 0 (the minimum from
// case 2, the maximum from case 1).  Against case 3 it spans 0 - (-1.3) = 1.3
// > T: {1,2} x variable 1 and {3} x variable 1 are recorded; on variable 2
// everything merges, and then the two variables (-.6 to 0 against 0) merge.
// (Had the maximum been taken after the minimum was written over it, the
// block would have read -.6 to -.6, case 3 would have merged at .7, and
// variable 1 would have made one block of all three cases, 0 to -1.3.)
const std::vector<HandCase>& hand_cases() {
  static const std::vector<HandCase> cases = {
      {"A",
       {{0, 0}, {0, 5}, {5, 5}},
       1.0f,
       {1, 2, 3},
       {1, 2},
       {{3, 3, 2, 2}, {3, 3, 3, 3}, {2, 3, 2, 3}, {4, 4, 2, 3}, {2, 4, 2, 3}}},
      {"B", {{0, 0}, {9, 9}, {0, 0}}, 1.0f, {1, 3, 2}, {1, 2}, {{2, 3, 2, 3}, {4, 4, 2, 3}, {2, 4, 2, 3}}},
      {"C",
       {{0, 9, 0}, {0, 9, 0}, {0, 9, 0}},
       1.0f,
       {1, 2, 3},
       {1, 3, 2},
       {{2, 4, 2, 3}, {2, 4, 4, 4}, {2, 4, 2, 4}}},
      {"D",
       {{0, 0}, {-0.6, 0}, {-1.3, 0}},
       1.0f,
       {1, 2, 3},
       {1, 2},
       {{2, 3, 2, 2}, {4, 4, 2, 2}, {2, 4, 2, 3}}},
  };
  return cases;
}

TEST_F(TwoWayTest, SmallMatricesGiveTheBlocksAndOrdersWorkedByHand) {
  for (const HandCase& c : hand_cases()) {
    SCOPED_TRACE(c.name);
    use_two_way(c.data, c.threshold);
    run();
    ASSERT_EQ(Session.analysis_status, STATUS_DONE);
    const int n = static_cast<int>(c.data.size()), v = static_cast<int>(c.data[0].size());
    EXPECT_EQ(case_order(n), c.cases);
    EXPECT_EQ(variable_order(v), c.variables);
    EXPECT_EQ(blocks(), c.blocks);
    // The reordered matrix is the data in the two orders.
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= v; ++j)
        EXPECT_EQ(
            two_way_ordered_value(i, j),
            static_cast<float>(c.data[static_cast<size_t>(c.cases[static_cast<size_t>(i - 1)] - 1)]
                                     [static_cast<size_t>(c.variables[static_cast<size_t>(j - 1)] - 1)]))
            << i << "," << j;
  }
}

// Both orders are permutations, every block names a stretch of cases and of
// variables within the matrix, and the whole matrix is the last block; the
// reordered matrix is the data permuted.  Last, values so large that half
// their standard deviation passes 1E10 (the old "no partner" mark).
TEST_F(TwoWayTest, OrdersAndBlocksHoldTogetherOnLargerData) {
  struct Case {
    int n, v;
    float threshold;
    double scale;
  };
  for (const Case c : {Case{40, 7, -1.0f, 1.0}, Case{60, 12, 0.0f, 1.0}, Case{25, 30, 2.0f, 1.0},
                       Case{99, 25, -1.0f, 1.0}, Case{30, 6, -1.0f, 1.0E11}}) {
    SCOPED_TRACE(testing::Message() << c.n << "x" << c.v << " T=" << c.threshold << " scale " << c.scale);
    Cases data = scattered(c.n, c.v, static_cast<unsigned>(c.n + c.v));
    for (auto& row : data)
      for (double& x : row) x *= c.scale;
    use_two_way(data, c.threshold);
    run();
    ASSERT_EQ(Session.analysis_status, STATUS_DONE);
    ASSERT_EQ(ArrayStoreControl.access_fault, 0);
    if (c.scale > 1.0) {
      EXPECT_GT(two_way_threshold(), 1.0E10f);
    }

    std::vector<int> rows = case_order(c.n), columns = variable_order(c.v);
    std::vector<int> expected_rows(static_cast<size_t>(c.n)), expected_columns(static_cast<size_t>(c.v));
    std::iota(expected_rows.begin(), expected_rows.end(), 1);
    std::iota(expected_columns.begin(), expected_columns.end(), 1);
    std::sort(rows.begin(), rows.end());
    std::sort(columns.begin(), columns.end());
    EXPECT_EQ(rows, expected_rows);
    EXPECT_EQ(columns, expected_columns);

    const std::vector<TwoWayBlock> list = blocks();
    ASSERT_GE(list.size(), 2u);
    for (const TwoWayBlock& b : list) {
      EXPECT_TRUE(2 <= b.first_case && b.first_case <= b.last_case && b.last_case <= c.n + 1) << b;
      EXPECT_TRUE(2 <= b.first_variable && b.first_variable <= b.last_variable && b.last_variable <= c.v + 1)
          << b;
    }
    EXPECT_EQ(list.back(), (TwoWayBlock{2, c.n + 1, 2, c.v + 1}));
    for (int i = 1; i <= c.n; ++i)
      for (int j = 1; j <= c.v; ++j)
        ASSERT_EQ(two_way_ordered_value(i, j),
                  static_cast<float>(data[static_cast<size_t>(two_way_row_case(i) - 1)]
                                         [static_cast<size_t>(two_way_column_variable(j) - 1)]));
  }
}

// Two cases (0,0) and (0,2): the first variable's range is 0, the second's 2.
// With T = 0 the 2 counts as the penalty 1.0: (0 + 1)/2; with T = .25 as T;
// with T = 3 as itself.  The panel's -1.0 asks for half the standard deviation.
TEST_F(TwoWayTest, TheThresholdAndItsPenalty) {
  for (int32_t q = 1; q <= 3; ++q) put_two_way_cell(1, q, static_cast<float>(q));
  for (int32_t r = 1; r <= 3; ++r) put_two_way_cell(r, 1, static_cast<float>(r));
  put_two_way_cell(2, 2, 0.0f);
  put_two_way_cell(2, 3, 0.0f);
  put_two_way_cell(3, 2, 0.0f);
  put_two_way_cell(3, 3, 2.0f);
  struct Case {
    float threshold, distance;
  };
  for (const Case c : {Case{0.0f, 0.5f}, Case{0.25f, 0.125f}, Case{3.0f, 1.0f}}) {
    SCOPED_TRACE(c.threshold);
    int16_t partner = 0;
    float distance = 0.0f;
    find_nearest_case(3, 3, 2, partner, distance, 2, c.threshold);
    EXPECT_EQ(partner, 3);
    EXPECT_FLOAT_EQ(distance, c.distance);
  }
  EXPECT_EQ(two_way_penalty(0.0f), 1.0f);
  EXPECT_EQ(two_way_penalty(0.25f), 0.25f);

  WA_TWO_WAY_STATISTICS.set(TWO_WAY_DEVIATION, 3.0f);
  for (const Case c : {Case{-1.0f, 1.5f}, Case{0.0f, 0.0f}, Case{-0.5f, -0.5f}, Case{2.0f, 2.0f}}) {
    ClusterChoice.threshold = c.threshold;
    EXPECT_EQ(two_way_threshold(), c.distance) << c.threshold;
  }
}

// Values 0, 0, 0, 2, 2, 2: mean 1, standard deviation 1 (divisor 6), so the
// computed threshold is .5; the screen and the report say which one was used.
TEST_F(TwoWayTest, TheResultsNameTheThresholdUsed) {
  struct Case {
    float threshold;
    std::string screen, printed;
  };
  for (const Case& c :
       {Case{-1.0f, "Threshold computed from data =  .5000000    (StDv/2)",
             "         Threshold computed from data = .5000000    (StDv/2)\r\n"},
        Case{0.0f, "User defined threshold = 0.000000", "         User defined threshold = 0.000000\r\n"}}) {
    SCOPED_TRACE(c.threshold);
    screens.clear();
    watch_screens();
    open_disk_output();
    use_two_way({{0, 0}, {0, 2}, {2, 2}}, c.threshold);
    run();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_NE(row_of(screens[0], 9).find(c.screen), std::string::npos) << row_of(screens[0], 9);
    EXPECT_NE(row_of(screens[0], 11).find("Total Sample Mean:  1.000000   Standard Deviation: 1.000000"),
              std::string::npos)
        << row_of(screens[0], 11);
    EXPECT_NE(report().find(c.printed), std::string::npos) << report();
  }
}

// A missing value (-9999) takes its variable's mean over the valid cases
// (0, 6 and 3: 3) when means are substituted; casewise it drops its case.
TEST_F(TwoWayTest, MissingValuesAreSubstitutedByMeansOrDropTheirCase) {
  const Cases data = {{0, 0}, {-9999, 5}, {6, 5}, {3, 2}};
  watch_screens();
  use_two_way(data, 1.0f);
  ClusterSpec.missing_data_mode = MISSING_MEANS;
  run();
  ASSERT_EQ(Session.analysis_status, STATUS_DONE);
  EXPECT_EQ(ClusterSpec.object_count, 4);
  int row = 0, column = 0;
  for (int i = 1; i <= 4; ++i)
    if (two_way_row_case(i) == 2) row = i;
  for (int j = 1; j <= 2; ++j)
    if (two_way_column_variable(j) == 1) column = j;
  EXPECT_EQ(two_way_ordered_value(row, column), 3.0f);
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_NE(row_of(screens[0], 7).find("Missing data were substituted by means"), std::string::npos);

  use_two_way(data, 1.0f);
  ClusterSpec.missing_data_mode = MISSING_CASEWISE;
  run();
  ASSERT_EQ(Session.analysis_status, STATUS_DONE);
  EXPECT_EQ(ClusterSpec.object_count, 3);
  EXPECT_EQ(WA_TWO_WAY_CASE_NUMBERS.get(2), 3);  // the second case kept is the file's third
}

// 99 cases are accepted and 100 refused; 51 x 49 values (2499) accepted and
// 52 x 49 (2548) refused.
TEST_F(TwoWayTest, TheLimitsOfCasesAndValues) {
  struct Case {
    int n, v;
    std::string message;  // empty: accepted
  };
  for (const Case& c : {Case{99, 2, ""}, Case{100, 2, " ERROR:  Too many cases."}, Case{51, 49, ""},
                        Case{52, 49, " Too many rows*columns (max=2500)."}}) {
    SCOPED_TRACE(testing::Message() << c.n << "x" << c.v);
    screens.clear();
    watch_screens();
    use_two_way(scattered(c.n, c.v), -1.0f);
    run({test::KEY_ESC_WORD});
    ASSERT_EQ(screens.size(), 1u);
    if (c.message.empty()) {
      EXPECT_EQ(Session.analysis_status, STATUS_DONE);
      EXPECT_NE(row_of(screens[0], 2).find("Two-Way Joining Results"), std::string::npos);
    } else {
      std::string line = c.message;
      line.resize(80, ' ');
      EXPECT_EQ(row_of(screens[0], 24), line);
      EXPECT_EQ(keys_backend().beeps, 1);
    }
    keys_backend().beeps = 0;
  }
}

// Every join of a constant matrix merges: no block, no results.  Too few
// cases and a break while joining end on their own ways.
TEST_F(TwoWayTest, EndsWithoutResults) {
  watch_screens();
  use_two_way({{4, 4, 4}, {4, 4, 4}, {4, 4, 4}, {4, 4, 4}}, -1.0f);
  run({test::KEY_ENTER_WORD});
  EXPECT_EQ(Session.analysis_status, STATUS_TWO_WAY_ENDED);
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(row_of(screens[0], 24).substr(0, TEXT_NO_BLOCKS.size()), TEXT_NO_BLOCKS);
  EXPECT_EQ(keys_backend().beeps, 0);

  screens.clear();
  use_two_way({{1, 2}, {3, 4}}, -1.0f);
  run({test::KEY_ENTER_WORD});
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(row_of(screens[0], 24).substr(0, TEXT_TWO_WAY_FEW_CASES.size()), TEXT_TWO_WAY_FEW_CASES);
  EXPECT_EQ(keys_backend().beeps, 1);

  // So small a threshold that the blocks run out: 51 x 49 values that all
  // differ, with T = 0, give a block for every value.
  screens.clear();
  keys_backend().beeps = 0;
  Cases distinct = scattered(51, 49);
  for (size_t i = 0; i < distinct.size(); ++i)
    for (size_t j = 0; j < distinct[i].size(); ++j) distinct[i][j] += static_cast<double>(i * 49 + j) / 4096;
  use_two_way(distinct, 0.0f);
  run({test::KEY_ENTER_WORD});
  EXPECT_EQ(Session.analysis_status, STATUS_TWO_WAY_ENDED);
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(row_of(screens[0], 24).substr(0, TEXT_TOO_MANY_BLOCKS.size()), TEXT_TOO_MANY_BLOCKS);
  EXPECT_EQ(keys_backend().beeps, 1);

  // Ctrl-C while the joining runs, answered Y: back to the panel in silence.
  screens.clear();
  use_two_way(scattered(30, 5), -1.0f);
  keys_backend().break_in = 40;
  keys_backend().after_break = {test::KEY_Y_WORD};
  run_two_way_joining();
  EXPECT_EQ(Session.analysis_status, STATUS_TWO_WAY_ENDED);
  EXPECT_EQ(InterruptGuard.on, 1);
  EXPECT_TRUE(keys_backend().script.empty());
}

}  // namespace
}  // namespace qex
