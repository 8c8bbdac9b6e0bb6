/*
 * Checks the distances that the joining analysis computes between variables and between cases. The
 * usual path is a small table written as a data file, a full joining run with the chosen measure,
 * then a look at the run's status and at single elements of the distance matrix. The settings
 * travel in globals, so they have to be in place before the run starts. Runs that end in an error
 * stop at a key prompt, so those tests script an Enter key first.
 */
#include "modules/cluster/distance_measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/session.h"
#include "modules/cluster/cluster_data.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/element_accessors.h"
#include "modules/cluster/joining_driver.h"
#include "modules/cluster/joining_engine.h"
#include "modules/cluster/work_array.h"
#include "platform/console.h"
#include "platform/headless_console.h"
#include "services/case_weight.h"
#include "tests/cluster/cluster_files.h"
#include "tests/cluster/cluster_fixture.h"
#include "tests/cluster/reference_fixtures.h"

namespace qex {
namespace {

constexpr uint16_t KEY_ENTER = 0x1C0D;

// One reference line: the object pair i, j under the exponents p and r, with the expected distance
// for measure m at values[m - 1].
struct MeasureLine {
  std::string objects;
  int p = 0, r = 0, i = 0, j = 0;
  std::vector<double> values;  // measures 1 to 7
};

class DistanceMeasuresTest : public test::ClusterTest {
 protected:
  void write_table(const std::vector<std::vector<double>>& cases, int value_size = 4) {
    test::RawDataSpec spec;
    spec.cases = cases;
    spec.value_size = value_size;
    test::write_bytes(path("table.qex"), test::raw_data_file(spec));
  }
  void join(int16_t measure, int16_t objects, int selected = 0) {
    test::use_raw_data("table.qex", selected);
    ClusterSpec.method = METHOD_JOINING;
    ClusterChoice.distance_measure = measure;
    ClusterChoice.objects = objects;
    run_joining_then_leave();
  }
  // The matrix lies row by row with one row per object, so the row length n must be the number of
  // objects last joined, cases or variables. Objects count from 1, and the tests ask for i > j,
  // where the starting distances are kept.
  float d(int i, int j) {
    const int n = ClusterChoice.objects == OBJECTS_CASES ? ClusterSpec.object_count
                                                         : ClusterSpec.selected_variable_count;
    return get_real_element(WA_DISTANCES, i, j, n, distance_array());
  }
  // Row 24 fills the first 80 characters and the bar is at index 80, so the bottom row starts at
  // index 81; the tests cut their substrings by that.
  void watch_message_rows() {
    backend().on_key_wait = [this](const Console& c) {
      seen.push_back(screen_row_text(c, 24) + "|" + screen_row_text(c, 25));
    };
  }
  std::vector<std::string> seen;
};

TEST_F(DistanceMeasuresTest, EveryMeasureBetweenVariablesAndBetweenCasesMatchesTheReference) {
  std::ifstream in(test::reference_path("cluster_measures.txt"));
  ASSERT_TRUE(in.good());
  std::vector<std::vector<double>> table;
  std::vector<MeasureLine> lines;
  std::string text;
  while (std::getline(in, text)) {
    std::istringstream s(text);
    std::string word;
    s >> word;
    if (word == "data") {
      int k = 0;
      s >> k;
      std::vector<double> row;
      for (double x = 0; s >> x;) row.push_back(x);
      table.push_back(row);
    } else if (word == "variables" || word == "cases") {
      MeasureLine m;
      m.objects = word;
      s >> m.p >> m.r >> m.i >> m.j;
      for (double x = 0; s >> x;) m.values.push_back(x);
      lines.push_back(m);
    }
  }
  ASSERT_EQ(table.size(), 5u);
  ASSERT_EQ(lines.size(), 3u * (16 + 25));
  write_table(table);

  int compared = 0;
  for (int16_t measure = MEASURE_SQUARED_EUCLIDEAN; measure <= MEASURE_ONE_MINUS_R; ++measure) {
    for (const char* objects : {"variables", "cases"}) {
      for (int pr = 0; pr < 3; ++pr) {
        // The exponent pairs are (2, 2), (3, 2) and (1, 1). They matter to the power measure
        // alone, so the other measures run once, with the first pair.
        const int p = std::vector<int>{2, 3, 1}[static_cast<size_t>(pr)];
        const int r = std::vector<int>{2, 2, 1}[static_cast<size_t>(pr)];
        if (measure != MEASURE_POWER && pr > 0) continue;
        SCOPED_TRACE(std::string(objects) + " measure " + std::to_string(measure) + " p " +
                     std::to_string(p) + " r " + std::to_string(r));
        set_power_exponents(static_cast<int16_t>(p), static_cast<int16_t>(r));
        join(measure, std::string(objects) == "cases" ? OBJECTS_CASES : OBJECTS_VARIABLES);
        ASSERT_EQ(Session.analysis_status, STATUS_DONE);
        for (const MeasureLine& m : lines) {
          // One triangle is enough, and the lower one is where the joining leaves the distances it
          // started from.
          if (m.objects != objects || m.p != p || m.r != r || m.i <= m.j) continue;
          const double expected = m.values[static_cast<size_t>(measure - 1)];
          // The bound grows with the distance but stops shrinking at 1e-6: an expected 50 allows
          // 5e-5, an expected 0.2 still 1e-6.
          const double tolerance = measure == MEASURE_ONE_MINUS_R ? 2e-6 : 1e-6 * std::max(1.0, expected);
          EXPECT_NEAR(d(m.i, m.j), expected, tolerance) << "objects " << m.i << " " << m.j;
          if (measure == MEASURE_POWER && p == 2 && r == 2) {  // the Euclidean distance
            EXPECT_NEAR(d(m.i, m.j), m.values[MEASURE_EUCLIDEAN - 1], 1e-6 * expected);
          }
          ++compared;
        }
        free_scratch_store();
      }
    }
  }
  // Six measures run once and the power measure three times, so there are nine runs for each kind
  // of object; 4 variables give 6 pairs and 5 cases give 10. The count catches reference lines
  // that matched nothing.
  EXPECT_EQ(compared, 9 * (6 + 10));
}

TEST_F(DistanceMeasuresTest, SingleTermsOfTheMeasures) {
  float sum = 0.0f;
  // The Chebychev term keeps the largest absolute difference instead of adding, so sum goes 1, 3,
  // 3.
  for (float diff : {1.0f, -3.0f, 2.0f})
    accumulate_distance_term(sum, 5.0f + diff, 5.0f, MEASURE_CHEBYCHEV, 2);
  EXPECT_EQ(sum, 3.0f);
  sum = 0.0f;
  EXPECT_EQ(accumulate_distance_term(sum, 2.0f, 2.0f, MEASURE_DISAGREEMENT, 2), 0.0f);
  // Values are compared exactly, so the very next float already counts as a disagreement.
  EXPECT_EQ(accumulate_distance_term(sum, 2.0f, std::nextafter(2.0f, 3.0f), MEASURE_DISAGREEMENT, 2), 1.0f);
  sum = 1.0f;
  EXPECT_EQ(accumulate_distance_term(sum, 4.0f, 1.0f, 9, 2), 10.0f);  // unknown codes square the difference
  sum = 0.0f;
  EXPECT_EQ(accumulate_distance_term(sum, 1.0E7f, 0.0f, MEASURE_POWER, 1), MISSING_MARK);
  sum = 0.0f;
  EXPECT_EQ(accumulate_distance_term(sum, 9.9E6f, 0.0f, MEASURE_POWER, 1), 9.9E6f);
}

// Variables 1 and 2 differ in case 3 alone, 1 of 4 cases, hence 0.25; variables 1 and 3 differ in
// all four.
TEST_F(DistanceMeasuresTest, PercentDisagreementOfFourCasesWithOneDifferingPair) {
  write_table({{1, 1, 5}, {2, 2, 6}, {3, 4, 8}, {5, 5, 7}});
  join(MEASURE_DISAGREEMENT, OBJECTS_VARIABLES);
  ASSERT_EQ(Session.analysis_status, STATUS_DONE);
  EXPECT_FLOAT_EQ(d(2, 1), 0.25f);
  EXPECT_FLOAT_EQ(d(3, 1), 1.0f);
}

TEST_F(DistanceMeasuresTest, APowerDifferenceOfTenMillionEndsWithTheOverflowLine) {
  watch_message_rows();
  write_table({{0, 1.0E7, 1}, {1, 2, 3}});
  script({KEY_ENTER});
  join(MEASURE_POWER, OBJECTS_VARIABLES);
  EXPECT_EQ(Session.analysis_status, STATUS_OVERFLOW);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].substr(0, 81),
            test::text_field(" ERROR:  Numeric overflow; adjust the scale (via transformations).", 80) + "|");

  free_scratch_store();
  // Just under the limit the run goes through. No key is scripted, since no message is expected.
  write_table({{0, 9.9E6, 1}, {1, 2, 3}});
  join(MEASURE_POWER, OBJECTS_VARIABLES);
  EXPECT_EQ(Session.analysis_status, STATUS_DONE);
}

TEST_F(DistanceMeasuresTest, OneMinusRofAConstantObjectEndsWithTheZeroVarianceMessage) {
  watch_message_rows();
  write_table({{1, 4, 2}, {2, 4, 7}, {3, 4, 1}});
  script({KEY_ENTER});
  join(MEASURE_ONE_MINUS_R, OBJECTS_VARIABLES);  // variable 2 is constant
  EXPECT_EQ(Session.analysis_status, STATUS_ZERO_VARIANCE);
  ASSERT_EQ(seen.size(), 1u);
  // On the bottom row, with the key prompt behind it.
  EXPECT_EQ(seen[0].substr(81, 56), " ERROR:  zero variances; correlation cannot be computed.");
  EXPECT_EQ(seen[0].substr(81 + 56, 18), "  Press any key...");

  free_scratch_store();
  // Now variable 2 varies and case 2 is the flat one: when cases are joined, the variance is taken
  // across the variables of a case.
  write_table({{1, 4, 2}, {2, 2, 2}, {3, 4, 1}});
  script({KEY_ENTER});
  join(MEASURE_ONE_MINUS_R, OBJECTS_CASES);  // case 2 is constant
  EXPECT_EQ(Session.analysis_status, STATUS_ZERO_VARIANCE);
}

TEST_F(DistanceMeasuresTest, ASingleValidCaseIsTooFewObservations) {
  write_table({{1, 2}, {-9999, 3}, {4, -9999}});
  script({KEY_ENTER});
  join(MEASURE_EUCLIDEAN, OBJECTS_VARIABLES);
  EXPECT_EQ(Session.analysis_status, STATUS_TOO_FEW_OBSERVATIONS);
  EXPECT_EQ(ClusterSpec.cases_read, 3);
  EXPECT_EQ(ClusterSpec.valid_cases, 1.0);
}

TEST_F(DistanceMeasuresTest, WeightsRepeatACaseForEveryPassOfItsWeight) {
  // Variable 3 is the weight: 2.7 counts three times, 1.5 once, 0 not at all.
  write_table({{1, 2, 2.7}, {4, 3, 1.5}, {9, 9, 0.0}, {2, 6, 1.0}});
  WeightSpec.on = 1;
  WeightSpec.variable = 3;
  join(MEASURE_SQUARED_EUCLIDEAN, OBJECTS_VARIABLES, 2);
  ASSERT_EQ(Session.analysis_status, STATUS_DONE);
  // The passes 3 + 1 + 0 + 1 give five reads and five objects, while the unweighted count and
  // valid_cases take each case of positive weight once.
  EXPECT_EQ(ClusterSpec.cases_read, 5);
  EXPECT_EQ(ClusterSpec.cases_read_unweighted, 3.0);
  EXPECT_EQ(ClusterSpec.valid_cases, 3.0);
  EXPECT_EQ(ClusterSpec.object_count, 5);
  // Case 1 adds (2 - 1)^2 three times, case 2 adds (3 - 4)^2 and case 4 adds (6 - 2)^2, which
  // makes 20.
  EXPECT_FLOAT_EQ(d(2, 1), 3 * 1.0f + 1.0f + 16.0f);
  // Means over the five passes: (1+1+1+4+2)/5 and (2+2+2+3+6)/5.
  EXPECT_DOUBLE_EQ(WA_OBJECT_MEANS.get(1), 9.0 / 5);
  EXPECT_DOUBLE_EQ(WA_OBJECT_MEANS.get(2), 15.0 / 5);
}

TEST_F(DistanceMeasuresTest, MissingValuesBecomeTheVariableMeansWhenAsked) {
  // Variable 1's mean over its valid values is 3; case 2 then counts with 3.
  write_table({{1, 2}, {-9999, 4}, {5, 7}, {3, 1}});
  test::use_raw_data("table.qex");
  // This has to be set between use_raw_data and the run, so the steps of join are written out
  // here.
  ClusterSpec.missing_data_mode = MISSING_MEANS;
  ClusterChoice.distance_measure = MEASURE_CITY_BLOCK;
  ClusterChoice.objects = OBJECTS_VARIABLES;
  run_joining_then_leave();
  ASSERT_EQ(Session.analysis_status, STATUS_DONE);
  EXPECT_EQ(WA_VARIABLE_MEANS.get(1), 3.0);
  // |2 - 1| + |4 - 3| + |7 - 5| + |1 - 3| = 6, with 3 in place of the missing value; no case is
  // dropped, so four stay valid.
  EXPECT_FLOAT_EQ(d(2, 1), 1 + 1 + 2 + 2);
  EXPECT_EQ(ClusterSpec.valid_cases, 4.0);
}

}  // namespace
}  // namespace qex
