/*
 * Runs the joining engine on small hand-made, random and reference distance matrices and checks
 * what it leaves behind: merge order, heights, the tree sequence and the drawn tree rows. The
 * cases that join objects share one path: load fills the global work arrays and control settings,
 * join picks the rule and runs the engine, and the assertions then read those same globals. Each
 * join follows its own load, so it starts from the original distances. Two cases skip that path
 * and call the distance update formula and the line drawing directly.
 */
#include "modules/cluster/joining_engine.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/element_accessors.h"
#include "modules/cluster/tree_rows.h"
#include "modules/cluster/work_array.h"
#include "platform/cp437.h"
#include "tests/cluster/cluster_fixture.h"
#include "tests/cluster/reference_fixtures.h"

namespace qex {
namespace {

class JoiningEngineTest : public test::ClusterTest {
 protected:
  // n objects named A1, A2, ... whose upper-triangle distances are d(i, j).
  void load(const std::vector<std::vector<double>>& d) {
    n = static_cast<int>(d.size());
    ArrayStoreControl.in_memory = 1;
    ArrayStoreControl.element_limit = ELEMENT_LIMIT_MATRIX;
    ClusterChoice.objects = OBJECTS_VARIABLES;
    ClusterSpec.selected_variable_count = static_cast<int16_t>(n);
    for (int i = 1; i <= n; ++i) {
      // Variable i is selected as number i, so object numbers, names and matrix indices agree in
      // the checks.
      WA_SELECTED_VARIABLES.set(i, static_cast<int16_t>(i));
      WA_VARIABLE_NAMES.set(i, "A" + std::to_string(i));
      // The whole square is written, diagonal included, so d needs n entries in every row. Values
      // are narrowed to float, which is why most checks use numbers that single precision holds
      // exactly.
      for (int j = 1; j <= n; ++j)
        put_real_element(static_cast<float>(d[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)]),
                         WA_DISTANCES, i, j, n, distance_array());
    }
  }
  int join(int16_t rule) {
    ClusterChoice.amalgamation_rule = rule;
    return join_and_draw_tree();
  }
  // Row r counts from 1. The bytes stay raw code page characters, one per column, so string index
  // 11 is column 12, where the bars start.
  std::string row(int r) {
    std::array<uint8_t, TREE_ROW_WIDTH> bytes{};
    get_tree_row(r, bytes, tree_row_array());
    return std::string(bytes.begin(), bytes.end());
  }
  int n = 0;
};

TEST_F(JoiningEngineTest, SevenRulesMatchHclustOnADissimilarityMatrix) {
  const test::JoiningReference ref =
      test::read_joining_reference(test::reference_path("cluster_rules_matrix.txt"));
  // Without this count, an empty reference would let the loop below pass with nothing compared.
  ASSERT_EQ(ref.rules.size(), 7u);
  for (const test::RuleReference& rule : ref.rules) {
    load(ref.input);
    ASSERT_EQ(join(static_cast<int16_t>(rule.code)), 0);
    test::expect_joining_matches(rule, n);
    EXPECT_EQ(ArrayStoreControl.access_fault, 0);
  }
}

TEST_F(JoiningEngineTest, EqualDistancesJoinTheFirstPairInIndexOrder) {
  // (1, 3) and (2, 4) are both at 1: (1, 3) comes first.  Then (2, 4) at 1
  // before d({1,3}, 4) = 2 with single linkage.
  load({{0, 3, 1, 5}, {3, 0, 4, 1}, {1, 4, 0, 2}, {5, 1, 2, 0}});
  ASSERT_EQ(join(RULE_SINGLE), 0);
  EXPECT_EQ(test::joined_members(4), (std::vector<std::set<int>>{{1, 3}, {2, 4}, {1, 2, 3, 4}}));
  // The last height is the smallest of the four distances between {1, 3} and {2, 4}: min(3, 5, 4,
  // 2) = 2.
  EXPECT_EQ(test::joined_heights(4), (std::vector<double>{1, 1, 2}));
  // With a common first object the smaller second index wins: (1, 2) before
  // (1, 3); complete linkage then joins object 3 at max(1, 2).
  load({{0, 1, 1}, {1, 0, 2}, {1, 2, 0}});
  ASSERT_EQ(join(RULE_COMPLETE), 0);
  EXPECT_EQ(test::joined_members(3), (std::vector<std::set<int>>{{1, 2}, {1, 2, 3}}));
  EXPECT_EQ(test::joined_heights(3), (std::vector<double>{1, 2}));
}

TEST_F(JoiningEngineTest, TheRowSearchJoinsExactlyAsTheFullScanForEveryRule) {
  // Everything a joining leaves, bit for bit.
  const auto tables = [this]() {
    std::vector<uint32_t> t;
    // Comparing bit patterns is stricter than comparing floats: 0.0 and -0.0 differ, and a
    // rounding difference in the last place shows.
    const auto bits = [&t](float x) { t.push_back(std::bit_cast<uint32_t>(x)); };
    for (int s = 1; s < n; ++s) bits(WA_SCHEDULE.get(s));
    for (int s = 1; s <= 2 * n; ++s) bits(WA_TREE_SEQUENCE.get(s));
    for (int s = 1; s < n; ++s)
      for (int e = 1; e <= n; ++e) t.push_back(static_cast<uint32_t>(step_member_element(s, e)));
    // Only the cells above the diagonal are compared; the two searches may leave different values
    // below it without failing here.
    for (int i = 1; i <= n; ++i)
      for (int j = i + 1; j <= n; ++j) bits(get_real_element(WA_DISTANCES, i, j, n, distance_array()));
    for (int r = 1; r <= n; ++r)
      for (char c : row(r)) t.push_back(static_cast<uint8_t>(c));
    return t;
  };
  // Random distances, and distances of three values only, so that most
  // steps choose among equals (and merged distances tie again).
  std::mt19937 rng(2024);
  // The generator is captured by reference, so each call yields a new matrix, while the fixed seed
  // repeats the same series in each run. With ties, the 4005 pairs of 90 objects share the values
  // 1, 2 and 3; otherwise distances run from 0.5 to about 100.8.
  const auto matrix = [&rng](int size, bool ties) {
    std::vector<std::vector<double>> d(static_cast<size_t>(size),
                                       std::vector<double>(static_cast<size_t>(size)));
    for (int i = 0; i < size; ++i)
      for (int j = i + 1; j < size; ++j)
        d[i][j] = d[j][i] = ties ? 1.0 + static_cast<double>(rng() % 3) : 0.5 + (rng() % 100000) / 997.0;
    return d;
  };
  for (const bool ties : {false, true}) {
    // Stepping through the rules this way relies on their codes being consecutive from single
    // linkage to Ward.
    for (int16_t rule = RULE_SINGLE; rule <= RULE_WARD; ++rule) {
      SCOPED_TRACE(std::string(ties ? "ties" : "random") + ", rule " + std::to_string(rule));
      const std::vector<std::vector<double>> d = matrix(90, ties);
      load(d);
      JoiningStep.search = SEARCH_FULL_SCAN;
      ASSERT_EQ(join(rule), 0);
      // Copied out now, because the second load and join overwrite the arrays it is read from.
      const std::vector<uint32_t> scanned = tables();
      load(d);
      JoiningStep.search = SEARCH_ROW_MINIMA;
      ASSERT_EQ(join(rule), 0);
      EXPECT_EQ(tables(), scanned);
      EXPECT_EQ(ArrayStoreControl.access_fault, 0);
    }
  }
}

TEST_F(JoiningEngineTest, LanceWilliamsCoefficientsOfTheRules) {
  // a and b are the distances of the two merged clusters to a third one, c the distance between
  // the two. With sizes 1 and 3 the unweighted average is (1 x 6 + 3 x 9) / 4 = 8.25, the weighted
  // one (6 + 9) / 2 = 7.5, and the median 3 + 4.5 - 3 / 4 = 6.75.
  const float a = 6.0f, b = 9.0f, c = 3.0f;
  EXPECT_EQ(lance_williams_distance(RULE_SINGLE, 1, 1, 1, a, b, c), 6.0f);
  EXPECT_EQ(lance_williams_distance(RULE_COMPLETE, 1, 1, 1, a, b, c), 9.0f);
  EXPECT_EQ(lance_williams_distance(RULE_UNWEIGHTED_AVERAGE, 1, 3, 1, a, b, c), 8.25f);
  EXPECT_EQ(lance_williams_distance(RULE_WEIGHTED_AVERAGE, 1, 3, 1, a, b, c), 7.5f);
  EXPECT_EQ(lance_williams_distance(RULE_MEDIAN, 1, 3, 1, a, b, c), 6.75f);
  // Thirds have no exact binary form, so this check allows a few units of rounding; the value is
  // about 9.
  EXPECT_FLOAT_EQ(lance_williams_distance(RULE_WARD, 1, 1, 1, a, b, c),
                  2.0f / 3 * a + 2.0f / 3 * b - 1.0f / 3 * c);
  // The centroid's beta of a merged cluster of 100 + 100 objects.
  EXPECT_EQ(lance_williams_distance(RULE_UNWEIGHTED_CENTROID, 100, 100, 5, 0.0f, 0.0f, 1.0f), -0.25f);
  EXPECT_EQ(lance_williams_distance(0, 1, 1, 1, a, b, c), 6.0f);  // unknown codes act as single linkage
}

TEST_F(JoiningEngineTest, TreeOfThreeObjectsMeetingAtOneAndTwo) {
  load({{0, 1, 3}, {1, 0, 2}, {3, 2, 0}});
  ASSERT_EQ(join(RULE_SINGLE), 0);
  // Object numbers alternate with the negated height at which each meets the next one; 0 closes
  // the sequence.
  EXPECT_EQ(WA_TREE_SEQUENCE.get(1), 1.0f);
  EXPECT_EQ(WA_TREE_SEQUENCE.get(2), -1.0f);
  EXPECT_EQ(WA_TREE_SEQUENCE.get(3), 2.0f);
  EXPECT_EQ(WA_TREE_SEQUENCE.get(4), -2.0f);
  EXPECT_EQ(WA_TREE_SEQUENCE.get(5), 3.0f);
  EXPECT_EQ(WA_TREE_SEQUENCE.get(6), 0.0f);
  // Bars of 25, 50 and 50 columns from column 12.
  const std::string h(1, static_cast<char>(TREE_HORIZONTAL));
  auto repeat = [](const std::string& s, int k) {
    std::string out;
    for (int i = 0; i < k; ++i) out += s;
    return out;
  };
  const std::string blanks3 = "   ";
  EXPECT_EQ(row(1),
            "A1      " + blanks3 + repeat(h, 24) + static_cast<char>(TREE_DOWN_LEFT) + std::string(34, ' '));
  // Object 2 ends the corner from row 1 at column 36 (1 x 50 / 2 = 25 columns), while its own bar
  // runs on to column 61, where object 3 joins.
  EXPECT_EQ(row(2), "A2      " + blanks3 + repeat(h, 24) + static_cast<char>(TREE_UP_HORIZONTAL) +
                        repeat(h, 24) + static_cast<char>(TREE_DOWN_LEFT) + std::string(9, ' '));
  EXPECT_EQ(row(3),
            "A3      " + blanks3 + repeat(h, 49) + static_cast<char>(TREE_UP_LEFT) + std::string(9, ' '));
}

TEST_F(JoiningEngineTest, TwoObjectsJoinInOneStepWithFullBars) {
  // The only height is also the largest, so both bars fill all 50 columns, 12 to 61.
  load({{0, 4.5}, {4.5, 0}});
  ASSERT_EQ(join(RULE_WARD), 0);
  EXPECT_EQ(WA_SCHEDULE.get(1), 4.5f);
  EXPECT_EQ(JoiningStep.steps, 1);
  EXPECT_EQ(row(1).substr(11, 50),
            std::string(49, static_cast<char>(TREE_HORIZONTAL)) + static_cast<char>(TREE_DOWN_LEFT));
  EXPECT_EQ(row(2).substr(11, 50),
            std::string(49, static_cast<char>(TREE_HORIZONTAL)) + static_cast<char>(TREE_UP_LEFT));
}

TEST_F(JoiningEngineTest, ASmallHeightStillGetsOneColumnAndTheLargestFifty) {
  load({{0, 0.01, 100}, {0.01, 0, 100}, {100, 100, 0}});
  ASSERT_EQ(join(RULE_SINGLE), 0);
  // 0.01 x 50 / 100 is far below one column, yet the corner still takes column 12.
  EXPECT_EQ(row(1)[11], static_cast<char>(TREE_DOWN_LEFT));
  EXPECT_EQ(row(1)[12], ' ');
  EXPECT_EQ(row(2)[11], static_cast<char>(TREE_UP_HORIZONTAL));
  EXPECT_EQ(row(2)[60], static_cast<char>(TREE_DOWN_LEFT));
  // A largest height whose product with 50 rounds down in single precision
  // (1.28037345 x 50 / 1.28037345 gives 49.999996 there) still gets 50.
  load({{0, 0.5, 1.28037345}, {0.5, 0, 1.28037345}, {1.28037345, 1.28037345, 0}});
  ASSERT_EQ(join(RULE_SINGLE), 0);
  EXPECT_EQ(row(1)[29], static_cast<char>(TREE_DOWN_LEFT));  // 0.5 of 1.28: 19 columns
  // A bar cut to 49 columns would have its corner here, at index 59 instead of 60.
  EXPECT_EQ(row(2)[59], static_cast<char>(TREE_HORIZONTAL));
  EXPECT_EQ(row(2)[60], static_cast<char>(TREE_DOWN_LEFT));
}

TEST_F(JoiningEngineTest, DrawTreeLinesJoinsLinesAndBars) {
  // A line passing a row that a shorter bar ends on, and one meeting a bar in
  // the last row: "." and "I" become the box characters.
  std::vector<uint8_t> rows(3 * TREE_ROW_WIDTH, ' ');
  auto set = [&rows](int r, int q, char c) {
    // Rows and columns count from 1 in a flat buffer of rows laid end to end.
    rows[static_cast<size_t>((r - 1) * TREE_ROW_WIDTH + q - 1)] = static_cast<uint8_t>(c);
  };
  for (int q = 12; q <= 20; ++q) set(1, q, '.');
  set(2, 20, 'I');
  for (int q = 12; q <= 15; ++q) set(2, q, '.');
  set(3, 20, 'I');
  for (int q = 12; q <= 30; ++q)
    if (q != 20) set(3, q, '.');
  draw_tree_lines(rows, 3);
  auto at = [&rows](int r, int q) { return rows[static_cast<size_t>((r - 1) * TREE_ROW_WIDTH + q - 1)]; };
  EXPECT_EQ(at(1, 20), TREE_DOWN_LEFT);
  EXPECT_EQ(at(1, 19), TREE_HORIZONTAL);
  EXPECT_EQ(at(2, 15), TREE_HORIZONTAL);
  EXPECT_EQ(at(2, 20), TREE_VERTICAL);  // continues below, nothing to its left
  EXPECT_EQ(at(3, 20), TREE_UP_HORIZONTAL);
  EXPECT_EQ(at(3, 30), TREE_HORIZONTAL);
  EXPECT_EQ(at(2, 16), ' ');
  // A vertical line with a bar ending at its left becomes a tee.
  std::vector<uint8_t> two(2 * TREE_ROW_WIDTH, ' ');
  two[11] = '.';
  two[12] = 'I';
  // The "I" below makes the line in row 1 continue downwards; without it there would be no tee to
  // expect.
  two[TREE_ROW_WIDTH + 12] = 'I';
  draw_tree_lines(two, 2);
  EXPECT_EQ(two[12], TREE_VERTICAL_LEFT);
}

}  // namespace
}  // namespace qex
