/*
 * Runs the joining analysis from a data or matrix file to the finished tree and checks the tables
 * it leaves: distances, heights, members at each step, tree sequence and tree rows. Several tests
 * repeat a run with the tables in memory, in a small paging store and in extended memory, and
 * require equal results; reference files and a spanning tree check the values themselves. Settings
 * are written to globals before each run. Results have to be read before free_scratch_store, which
 * clears the way for the next run.
 */
#include "modules/cluster/joining_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "frame/prompts.h"
#include "frame/session.h"
#include "modules/cluster/array_store.h"
#include "modules/cluster/cluster_data.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/element_accessors.h"
#include "modules/cluster/joining_engine.h"
#include "modules/cluster/work_array.h"
#include "platform/console.h"
#include "platform/extended_memory.h"
#include "platform/headless_console.h"
#include "tests/cluster/cluster_files.h"
#include "tests/cluster/cluster_fixture.h"
#include "tests/cluster/reference_fixtures.h"

namespace qex {
namespace {

constexpr uint16_t KEY_ENTER = 0x1C0D;

class JoiningDriverTest : public test::ClusterTest {
 protected:
  // Everything the joining left for the results.
  test::JoiningOutcome outcome(int n) {
    // The matrix, the step members and the tree rows are read through accessors, so this works for
    // tables in memory and in the store alike, but in the second case the store must still be
    // open. n must be the number of objects joined.
    test::JoiningOutcome o;
    for (int s = 1; s < n; ++s) o.heights.push_back(WA_SCHEDULE.get(s));
    // n - 1 steps join n objects, and each step has a row of n member entries.
    for (int s = 1; s < n; ++s)
      for (int e = 1; e <= n; ++e) o.steps.push_back(step_member_element(s, e));
    // n object numbers and n - 1 heights take turns, and a closing zero makes 2 n entries.
    for (int s = 1; s <= 2 * n; ++s) o.sequence.push_back(WA_TREE_SEQUENCE.get(s));
    for (int r = 1; r <= n; ++r) {
      std::array<uint8_t, TREE_ROW_WIDTH> row{};
      get_tree_row(r, row, tree_row_array());
      o.rows.emplace_back(row.begin(), row.end());
    }
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j < i; ++j)
        o.lower_triangle.push_back(get_real_element(WA_DISTANCES, i, j, n, distance_array()));
    for (int i = 1; i <= n; ++i) o.means.push_back(WA_OBJECT_MEANS.get(i));
    for (int i = 1; i <= n; ++i) o.deviations.push_back(WA_OBJECT_DEVIATIONS.get(i));
    return o;
  }

  // Runs the joining in memory (as the driver places the tables), again
  // through a store of 12 paragraphs with every table forced into it, and once
  // more with the forced store in extended memory.  All runs must end well and
  // leave the same tables; returns them.
  template <class Setup>
  test::JoiningOutcome run_both_ways(Setup setup, int& n, uint8_t& natural_in_memory) {
    // With no extended memory and no store left over, the first run shows where the driver puts
    // the tables by itself.
    free_scratch_store();
    reset_extended_memory(0);
    setup();
    run_joining_then_leave();
    EXPECT_EQ(Session.analysis_status, STATUS_DONE);
    EXPECT_EQ(ArrayStoreControl.access_fault, 0);
    // Taken now, since the forced runs below overwrite the flag.
    natural_in_memory = ArrayStoreControl.in_memory;
    // For a matrix, object_count is the number of cases behind it (40 in the stored-matrix test),
    // so the number of objects comes from the chosen variables.
    n = ClusterChoice.objects == OBJECTS_CASES && ClusterSpec.input_kind == INPUT_RAW_DATA
            ? ClusterSpec.object_count
            : ClusterSpec.selected_variable_count;
    const test::JoiningOutcome first = outcome(n);
    free_scratch_store();

    // 12 paragraphs are 192 bytes, so the tables cannot all be held at once and have to be paged.
    leave_free_paragraphs(12);
    ArrayStoreControl.forced_limit = 1;
    setup();
    run_joining_then_leave();
    EXPECT_EQ(Session.analysis_status, STATUS_DONE);
    EXPECT_EQ(ArrayStoreControl.access_fault, 0);
    EXPECT_EQ(ArrayStoreControl.in_memory, 0);
    // If the pages in use fitted into the store's memory together, nothing would need swapping and
    // equal results would prove little about paging.
    int64_t defined = 0;  // the windows really page
    for (const StorePageEntry& e : array_store_state().pages) defined += e.size;
    EXPECT_GT(defined, array_store_state().capacity);
    const test::JoiningOutcome second = outcome(n);
    EXPECT_TRUE(first == second);
    free_scratch_store();

    // Once more with every table in a store in extended memory: no scratch
    // file, and the same tables.
    reset_extended_memory(EXTENDED_MEMORY_DEFAULT_BYTES);
    // forced_limit is still 1 here, so the tables go to the store even when they would fit in
    // memory.
    setup();
    run_joining_then_leave();
    EXPECT_EQ(Session.analysis_status, STATUS_DONE);
    EXPECT_EQ(ArrayStoreControl.access_fault, 0);
    EXPECT_EQ(ArrayStoreControl.in_memory, 0);
    expect_store_in_extended_memory();
    EXPECT_TRUE(first == outcome(n));
    // Cleared so that the next run chooses for itself. The last store stays open, so callers can
    // go on reading the tables and must free it themselves.
    ArrayStoreControl.forced_limit = 0;
    return second;
  }

  void write_cases(const std::vector<std::vector<double>>& cases, int value_size = 4) {
    test::RawDataSpec spec;
    spec.cases = cases;
    spec.value_size = value_size;
    test::write_bytes(path("data.qex"), test::raw_data_file(spec));
  }
  // Rows 24 and 25 as they stand at each wait for a key.
  void watch_message_rows() {
    backend().on_key_wait = [this](const Console& c) {
      seen.push_back(screen_row_text(c, 24) + "|" + screen_row_text(c, 25));
    };
  }
  std::vector<std::string> seen;

  // Sets the choices but does not run, so that run_both_ways can repeat it before each of its
  // three runs.
  void open_cases(int16_t measure, int16_t rule, int16_t objects) {
    test::use_raw_data("data.qex");
    ClusterSpec.method = METHOD_JOINING;
    ClusterChoice.distance_measure = measure;
    ClusterChoice.amalgamation_rule = rule;
    ClusterChoice.objects = objects;
  }
};

std::vector<std::vector<double>> plane_points(int n) {
  // Points on a lattice stretched so that no two distances are equal.
  std::vector<std::vector<double>> cases;
  // i / 10 is a whole-number division and gives the lattice row: point 11 lies at (10.6875,
  // 7.121).
  for (int i = 0; i < n; ++i)
    cases.push_back({static_cast<double>(i % 10) * 10 + i * 0.0625, (i / 10) * 7.0 + i * i * 0.001});
  return cases;
}

// Single-linkage heights are the edges of a minimum spanning tree: Prim's
// algorithm on the squared distances, in double precision.
std::vector<double> spanning_tree_heights(const std::vector<std::vector<double>>& points) {
  // Needs at least one point, since point 0 is the root of the tree.
  const size_t n = points.size();
  auto d2 = [&points](size_t a, size_t b) {
    double s = 0;
    for (size_t k = 0; k < points[a].size(); ++k) {
      // The coordinates are rounded to single precision first because the data file holds them as
      // 4-byte values; the sums then stay in double precision.
      const double f = static_cast<double>(static_cast<float>(points[a][k])) -
                       static_cast<double>(static_cast<float>(points[b][k]));
      s += f * f;
    }
    return s;
  };
  std::vector<bool> in(n, false);
  std::vector<double> best(n, 1e300);
  std::vector<double> edges;
  // No distance to the tree is known yet; the 0 makes point 0 the first one chosen.
  best[0] = 0;
  for (size_t step = 0; step < n; ++step) {
    // u == n means no candidate yet, so the first point outside the tree is taken whatever its
    // distance.
    size_t u = n;
    for (size_t i = 0; i < n; ++i)
      if (!in[i] && (u == n || best[i] < best[u])) u = i;
    in[u] = true;
    // The start point has no edge, which leaves n - 1 of them.
    if (step > 0) edges.push_back(best[u]);
    // Just the point added last can shorten the way from the others to the tree.
    for (size_t i = 0; i < n; ++i)
      if (!in[i]) best[i] = std::min(best[i], d2(u, i));
  }
  // Edges come in the order the tree grew, not by length, so both sides are sorted before they are
  // compared.
  std::sort(edges.begin(), edges.end());
  return edges;
}

TEST_F(JoiningDriverTest, SevenRulesOnCasesMatchHclustInMemoryAndInTheStore) {
  const test::JoiningReference ref =
      test::read_joining_reference(test::reference_path("cluster_rules_cases.txt"));
  ASSERT_EQ(ref.rules.size(), 7u);
  write_cases(ref.data);
  for (const test::RuleReference& rule : ref.rules) {
    int n = 0;
    uint8_t in_memory = 0;
    run_both_ways(
        [&] { open_cases(MEASURE_SQUARED_EUCLIDEAN, static_cast<int16_t>(rule.code), OBJECTS_CASES); }, n,
        in_memory);
    EXPECT_EQ(in_memory, 1);
    ASSERT_EQ(n, 10);
    test::expect_joining_matches(rule, n);
    // The lower triangle keeps the distances the joining started from.
    for (int i = 2; i <= n; ++i)
      for (int j = 1; j < i; ++j)
        EXPECT_EQ(get_real_element(WA_DISTANCES, i, j, n, distance_array()),
                  static_cast<float>(ref.input[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)]));
    free_scratch_store();
  }
}

TEST_F(JoiningDriverTest, SevenRulesOnAStoredMatrixMatchHclustInMemoryAndInTheStore) {
  const test::JoiningReference ref =
      test::read_joining_reference(test::reference_path("cluster_rules_matrix.txt"));
  test::MatrixSpec spec;
  spec.matrix = ref.input;
  spec.cases = 40;
  test::write_bytes(path("dist.qex"), test::matrix_file(spec));
  std::vector<int16_t> all(9);
  std::iota(all.begin(), all.end(), int16_t{1});
  for (const test::RuleReference& rule : ref.rules) {
    int n = 0;
    uint8_t in_memory = 0;
    run_both_ways(
        [&] {
          test::use_matrix("dist.qex", all);
          ClusterChoice.amalgamation_rule = static_cast<int16_t>(rule.code);
        },
        n, in_memory);
    EXPECT_EQ(in_memory, 1);
    test::expect_joining_matches(rule, n);
    // The case count comes from the matrix file, not from the nine objects.
    EXPECT_EQ(ClusterSpec.object_count, 40);
    free_scratch_store();
  }
}

TEST_F(JoiningDriverTest, EveryMeasureAndRuleJoinsTheSameInMemoryAndInTheStore) {
  // 53 cases of 11 variables: the rows of the matrix in memory are summed and
  // updated in stretches of several columns and one by one; the values repeat
  // often enough for ties and equal values.  Measure m is joined by rule m.
  std::vector<std::vector<double>> cases(53, std::vector<double>(11));
  uint32_t s = 12345;
  for (auto& c : cases)
    for (double& x : c) {
      // Unsigned arithmetic wraps at 2^32, and the upper 16 bits pick one of 40 values from -9 to
      // 20.25 in steps of 0.75. The fixed start makes the table the same in each run.
      s = s * 1103515245u + 12345u;
      x = static_cast<double>((s >> 16) % 40) * 0.75 - 9.0;
    }
  write_cases(cases);
  for (int16_t measure = MEASURE_SQUARED_EUCLIDEAN; measure <= MEASURE_ONE_MINUS_R; ++measure) {
    SCOPED_TRACE(measure);
    int n = 0;
    uint8_t in_memory = 0;
    // Passing the measure as the rule too covers seven measures and seven rules in seven rounds
    // instead of 49. No reference values are used: what is checked is that the three runs agree.
    run_both_ways([&] { open_cases(measure, measure, OBJECTS_CASES); }, n, in_memory);
    EXPECT_EQ(in_memory, 1);
    ASSERT_EQ(n, 53);
    free_scratch_store();
  }
}

TEST_F(JoiningDriverTest, CaseStoreBoundariesFollowTheRealSizesOfTheTables) {
  // 89 cases fit (89 x 89 = 7921 elements), 90 do not (8100 > 8000), nor 100
  // or 101; every size gives the spanning-tree heights, in either place.
  for (int cases : {89, 90, 100, 101}) {
    SCOPED_TRACE(cases);
    const std::vector<std::vector<double>> points = plane_points(cases);
    write_cases(points);
    int n = 0;
    uint8_t in_memory = 0;
    const test::JoiningOutcome o = run_both_ways(
        [&] { open_cases(MEASURE_SQUARED_EUCLIDEAN, RULE_SINGLE, OBJECTS_CASES); }, n, in_memory);
    EXPECT_EQ(in_memory, cases <= 89 ? 1 : 0);
    ASSERT_EQ(n, cases);
    const std::vector<double> expected = spanning_tree_heights(points);
    std::vector<float> heights = o.heights;
    std::sort(heights.begin(), heights.end());
    // The bound follows the largest height, not each one: single linkage forms 0.5 (a + b) - 0.5
    // |a - b| in single precision, so a small height taken beside a large distance carries the
    // rounding of the large one.
    for (size_t s = 0; s < expected.size(); ++s) EXPECT_NEAR(heights[s], expected[s], 1e-6 * expected.back());
    free_scratch_store();
  }
}

// Variables have a higher limit than the cases above: 100 x 100 = 10000 elements still stay in
// memory, 101 x 101 = 10201 do not.
TEST_F(JoiningDriverTest, ManyVariablesOfFewCasesFitUpToAHundredVariables) {
  // 6 cases of 100 and 101 variables: variable k is a lattice point's pattern.
  for (int variables : {100, 101}) {
    SCOPED_TRACE(variables);
    std::vector<std::vector<double>> cases(6, std::vector<double>(static_cast<size_t>(variables)));
    // Variable k = 8 in case c = 2 gets 2 + 2.25 + 2 = 6.25. The pattern repeats after 77
    // variables, so variables 1 and 78 are equal and a zero distance takes part.
    for (int k = 0; k < variables; ++k)
      for (int c = 0; c < 6; ++c)
        cases[static_cast<size_t>(c)][static_cast<size_t>(k)] =
            (k % 7) * c + (k * k % 11) * 0.25 + c * c * 0.5;
    write_cases(cases);
    int n = 0;
    uint8_t in_memory = 0;
    run_both_ways([&] { open_cases(MEASURE_EUCLIDEAN, RULE_UNWEIGHTED_AVERAGE, OBJECTS_VARIABLES); }, n,
                  in_memory);
    EXPECT_EQ(in_memory, variables <= 100 ? 1 : 0);
    EXPECT_EQ(n, variables);
    // Variables 1 and 2 (k = 0, 1): sqrt(sum over cases of (v2 - v1)^2).
    double s = 0;
    // With these values v2 - v1 is c + 0.25, so the squares add up to 62.875 and the distance is
    // about 7.93.
    for (int c = 0; c < 6; ++c) {
      const double d = cases[static_cast<size_t>(c)][1] - cases[static_cast<size_t>(c)][0];
      s += d * d;
    }
    EXPECT_NEAR(get_real_element(WA_DISTANCES, 2, 1, n, distance_array()), std::sqrt(s), 1e-6 * std::sqrt(s));
    free_scratch_store();
  }
}

TEST_F(JoiningDriverTest, MatrixOfOrder101WithTenChosenVariablesGoesThroughTheStore) {
  // The distance between variables a and b of the big matrix is |a - b| +
  // a b / 1024; the same ten rows as a matrix of their own give the same tree.
  auto value = [](int a, int b) { return a == b ? 0.0 : std::abs(a - b) + a * b / 1024.0; };
  // Ten of the 101 variables, the last one among them; in the small matrix they become variables 1
  // to 10 in the same order.
  const std::vector<int16_t> chosen = {3, 17, 29, 40, 41, 58, 77, 90, 100, 101};
  test::MatrixSpec big;
  big.matrix.assign(101, std::vector<double>(101));
  for (int a = 1; a <= 101; ++a)
    for (int b = 1; b <= 101; ++b)
      big.matrix[static_cast<size_t>(a - 1)][static_cast<size_t>(b - 1)] = value(a, b);
  test::write_bytes(path("big.qex"), test::matrix_file(big));
  test::MatrixSpec small;
  small.matrix.assign(10, std::vector<double>(10));
  for (size_t i = 0; i < 10; ++i)
    for (size_t j = 0; j < 10; ++j) small.matrix[i][j] = value(chosen[i], chosen[j]);
  test::write_bytes(path("small.qex"), test::matrix_file(small));

  for (int16_t rule = RULE_SINGLE; rule <= RULE_WARD; ++rule) {
    test::use_matrix("small.qex", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    ClusterChoice.amalgamation_rule = rule;
    run_joining_then_leave();
    ASSERT_EQ(Session.analysis_status, STATUS_DONE);
    EXPECT_EQ(ArrayStoreControl.in_memory, 1);
    const std::vector<float> heights = outcome(10).heights;
    const std::vector<int16_t> steps = outcome(10).steps;
    free_scratch_store();

    test::use_matrix("big.qex", chosen);
    ClusterChoice.amalgamation_rule = rule;
    run_joining_then_leave();
    ASSERT_EQ(Session.analysis_status, STATUS_DONE);
    // The order of the matrix in the file decides, not the ten variables chosen from it: the same
    // ten stayed in memory above.
    EXPECT_EQ(ArrayStoreControl.in_memory, 0);
    EXPECT_EQ(ArrayStoreControl.access_fault, 0);
    EXPECT_EQ(outcome(10).heights, heights);
    EXPECT_EQ(outcome(10).steps, steps);
    free_scratch_store();
  }
}

TEST_F(JoiningDriverTest, DoubleMatrixOfOrderHundredIsTooBigForWorkArray) {
  // 5050 values of 8 bytes take 10100 elements: the store, decided before
  // the first value is read.
  test::MatrixSpec spec;
  spec.value_size = 8;
  spec.matrix.assign(100, std::vector<double>(100));
  for (int a = 0; a < 100; ++a)
    for (int b = 0; b < 100; ++b)
      spec.matrix[static_cast<size_t>(a)][static_cast<size_t>(b)] =
          a == b ? 0 : std::abs(a - b) + a * b / 4096.0;
  test::write_bytes(path("wide.qex"), test::matrix_file(spec));
  test::use_matrix("wide.qex", {1, 2, 50, 99, 100});
  run_joining_then_leave();
  EXPECT_EQ(Session.analysis_status, STATUS_DONE);
  EXPECT_EQ(ArrayStoreControl.in_memory, 0);
  EXPECT_EQ(ArrayStoreControl.access_fault, 0);
  EXPECT_EQ(WA_SCHEDULE.get(1), 1.0f);  // variables 1 and 2
  // Objects 5 and 4 are variables 100 and 99, so a = 99 and b = 98 in the formula: 1 + 9702 /
  // 4096, about 3.37. Variables 1 and 2 are closer, at exactly 1, and join first.
  EXPECT_EQ(get_real_element(WA_DISTANCES, 5, 4, 5, distance_array()),
            static_cast<float>(1 + 98 * 99 / 4096.0));
}

TEST_F(JoiningDriverTest, CorrelationsBecomeOneMinusR) {
  test::MatrixSpec spec;
  spec.type = MATRIX_CORRELATION;
  // In a correlation matrix file the diagonal holds the standard deviations, here 2, 1.5 and 4.
  spec.matrix = {{2.0, 0.8, 0.1}, {0.8, 1.5, 0.3}, {0.1, 0.3, 4.0}};
  spec.means = {10.0, 20.0, 30.0};
  test::write_bytes(path("cor.qex"), test::matrix_file(spec));
  // Objects follow the order of this list: object 1 is variable 3, object 2 is variable 1 and
  // object 3 is variable 2. So distance (3, 2) comes from r = 0.8 and (2, 1) from r = 0.1.
  test::use_matrix("cor.qex", {3, 1, 2});
  ClusterChoice.amalgamation_rule = RULE_COMPLETE;
  run_joining_then_leave();
  ASSERT_EQ(Session.analysis_status, STATUS_DONE);
  EXPECT_FLOAT_EQ(get_real_element(WA_DISTANCES, 3, 2, 3, distance_array()), 1.0f - 0.8f);
  EXPECT_FLOAT_EQ(get_real_element(WA_DISTANCES, 2, 1, 3, distance_array()), 1.0f - 0.1f);
  EXPECT_EQ(get_real_element(WA_DISTANCES, 1, 1, 3, distance_array()), JOINING_ZERO_DISTANCE);
  EXPECT_FLOAT_EQ(WA_SCHEDULE.get(1), 0.2f);
  // Complete linkage takes the larger of 1 - 0.1 and 1 - 0.3.
  EXPECT_FLOAT_EQ(WA_SCHEDULE.get(2), 0.9f);
  EXPECT_EQ(WA_OBJECT_MEANS.get(1), 30.0);
  EXPECT_EQ(WA_OBJECT_DEVIATIONS.get(1), 4.0);
  EXPECT_EQ(WA_OBJECT_NAMES.get(1).view(), "M3      ");
}

TEST_F(JoiningDriverTest, AZeroDiagonalOfACorrelationMatrixEndsWithTheZeroVarianceMessage) {
  test::MatrixSpec spec;
  spec.type = MATRIX_CORRELATION;
  spec.matrix = {{1.0, 0.5, 0.2}, {0.5, 0.0, 0.3}, {0.2, 0.3, 1.0}};
  test::write_bytes(path("cor.qex"), test::matrix_file(spec));
  test::use_matrix("cor.qex", {1, 2, 3});
  script({KEY_ENTER});
  run_joining_then_leave();
  EXPECT_EQ(Session.analysis_status, STATUS_ZERO_VARIANCE);
}

TEST_F(JoiningDriverTest, AMatrixFileShorterThanItsOrderIsNeverRead) {
  test::MatrixSpec spec;
  spec.matrix.assign(5, std::vector<double>(5, 1.0));
  std::string bytes = test::matrix_file(spec);
  bytes.resize(bytes.size() - 4);  // the last value is missing
  test::write_bytes(path("short.qex"), bytes);
  test::use_matrix("short.qex", {1, 2, 3});
  script({KEY_ENTER});
  run_joining_then_leave();
  // Had the matrix been taken, object_count would be the file's number of cases; the schedule
  // stays empty as well.
  EXPECT_NE(ClusterSpec.object_count, spec.cases);
  EXPECT_EQ(WA_SCHEDULE.get(1), 0.0f);
  EXPECT_GE(backend().beeps, 1);
}

TEST_F(JoiningDriverTest, IdenticalAndNegativeDistancesJoinAtTheSmallestHeight) {
  test::MatrixSpec spec;
  // The 0 between variables 1 and 2 and the -2 between 2 and 3 are both raised to
  // JOINING_ZERO_DISTANCE. After two joins at the bottom, variable 4 comes in at the smallest of
  // 4, 5 and 6.
  spec.matrix = {{0, 0, 3, 4}, {0, 0, -2, 5}, {3, -2, 0, 6}, {4, 5, 6, 0}};
  test::write_bytes(path("zeros.qex"), test::matrix_file(spec));
  test::use_matrix("zeros.qex", {1, 2, 3, 4});
  ClusterChoice.amalgamation_rule = RULE_SINGLE;
  run_joining_then_leave();
  ASSERT_EQ(Session.analysis_status, STATUS_DONE);
  EXPECT_EQ(get_real_element(WA_DISTANCES, 2, 1, 4, distance_array()), JOINING_ZERO_DISTANCE);
  EXPECT_EQ(get_real_element(WA_DISTANCES, 3, 2, 4, distance_array()), JOINING_ZERO_DISTANCE);
  EXPECT_EQ(WA_SCHEDULE.get(1), JOINING_ZERO_DISTANCE);
  // Single linkage in single precision: 0.5 (3 + 1E-35) - 0.5 |3 - 1E-35| is 0.
  EXPECT_EQ(WA_SCHEDULE.get(2), 0.0f);
  EXPECT_EQ(WA_SCHEDULE.get(3), 4.0f);
  // Still every height between two objects is negative in the tree sequence,
  // and the sequence ends only after the last object.
  for (int s = 2; s <= 6; s += 2) EXPECT_LT(WA_TREE_SEQUENCE.get(s), 0.0f);
  // Odd places hold object numbers from 1 up. A zero ends the sequence, so the height of exactly 0
  // at step 2 must not appear in it as a plain zero.
  for (int s = 1; s <= 7; s += 2) EXPECT_GE(WA_TREE_SEQUENCE.get(s), 1.0f);
  EXPECT_EQ(WA_TREE_SEQUENCE.get(8), 0.0f);
}

TEST_F(JoiningDriverTest, CasesAreNamedByTheirCaseNamesOrNumbers) {
  // Case 2 is deleted (missing): the names follow the cases joined.
  test::RawDataSpec spec;
  spec.cases = {{1, 2}, {-9999, 1}, {4, 4}, {9, 1}};
  spec.case_name_length = 10;
  spec.case_names = {"Townsville", "Deleted", "Springfield", "Ely"};
  test::write_bytes(path("data.qex"), test::raw_data_file(spec));
  open_cases(MEASURE_EUCLIDEAN, RULE_SINGLE, OBJECTS_CASES);
  run_joining_then_leave();
  ASSERT_EQ(Session.analysis_status, STATUS_DONE);
  EXPECT_EQ(WA_OBJECT_NAMES.get(1).view(), "Townsvil");
  EXPECT_EQ(WA_OBJECT_NAMES.get(2).view(), "Springfi");
  EXPECT_EQ(WA_OBJECT_NAMES.get(3).view(), "Ely     ");
  // The second object is case 3, because the deleted case gets no object.
  EXPECT_EQ(WA_OBJECT_CASES.get(2), 3);
  free_scratch_store();

  spec.case_name_length = 0;
  spec.cases.resize(20, {5, 5});
  // Cases 1 to 4 stay as they were, with case 2 still missing, so 19 objects remain and object 16
  // is case 17.
  for (int c = 4; c < 20; ++c) spec.cases[static_cast<size_t>(c)] = {static_cast<double>(c * c), 1.0 * c};
  test::write_bytes(path("data.qex"), test::raw_data_file(spec));
  open_cases(MEASURE_EUCLIDEAN, RULE_SINGLE, OBJECTS_CASES);
  run_joining_then_leave();
  ASSERT_EQ(Session.analysis_status, STATUS_DONE);
  EXPECT_EQ(WA_OBJECT_NAMES.get(1).view(), "C:     1");
  EXPECT_EQ(WA_OBJECT_NAMES.get(16).view(), "C:    17");
}

TEST_F(JoiningDriverTest, TooManyCasesAndTooManyVariablesShowTheirMessageLines) {
  watch_message_rows();
  write_cases(plane_points(301));
  open_cases(MEASURE_EUCLIDEAN, RULE_SINGLE, OBJECTS_CASES);
  script({KEY_ENTER});
  run_joining_then_leave();
  EXPECT_EQ(Session.analysis_status, STATUS_TOO_MANY_CASES);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(
      seen[0].substr(0, 81),
      test::text_field(" Too many rows (cases); the maximum number that can be joined is 300.", 80) + "|");
  EXPECT_EQ(seen[0].substr(81, 25), "press any key to continue");
  free_scratch_store();

  // More variables than any file can have: the list is refused before the
  // data file is touched.
  write_cases({{1, 2}, {3, 4}, {5, 7}});
  open_cases(MEASURE_EUCLIDEAN, RULE_SINGLE, OBJECTS_VARIABLES);
  // Set by hand after open_cases, because the file has just two variables.
  ClusterSpec.selected_variable_count = 301;
  // Zeroed so that any reading of the file would show in the check at the end.
  ClusterSpec.cases_read = 0;
  // Drops the first message so that the count below is for the second alone.
  seen.clear();
  script({KEY_ENTER});
  run_joining_then_leave();
  EXPECT_EQ(Session.analysis_status, STATUS_TOO_MANY_VARIABLES);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].substr(0, 81),
            test::text_field(" Too many variables; the maximum number that can be joined is 300.", 80) + "|");
  EXPECT_EQ(ClusterSpec.cases_read, 0);  // before any reading
}

}  // namespace
}  // namespace qex
