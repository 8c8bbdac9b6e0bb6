// The reliability results screen after the panel and the driver: the scale
// without a matrix (no correlation item, the cursor on the analysis of
// variance), the tools refused while alpha is not positive, and a scale
// without variance that never shows the results.
#include "modules/reliability/reliability_results.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>
#include <string>

#include "frame/session.h"
#include "modules/reliability/item_analysis.h"
#include "modules/reliability/item_data_pass.h"
#include "modules/reliability/packed_matrix.h"
#include "modules/reliability/reliability_panel.h"
#include "modules/reliability/reliability_spec.h"
#include "services/number_format.h"
#include "services/work_markers.h"
#include "tests/reliability/module_fixture.h"

namespace qex {
namespace {

class ReliabilityResultsTest : public test::ReliabilityModuleTest {
 protected:
  // A raw data file of three items from the rows, named as the data file.
  void scale_of(const std::string& name, const std::string& rows) {
    write_file(name + ".csv", "X1,X2,X3\n" + rows);
    ASSERT_EQ(test::run_mkdata("raw " + name + ".csv " + name + ".qex"), 0) << read_file("mkdata.err");
    Session.input_file_name.assign(name + ".qex");
    Session.input_file_state = INPUT_NAMED;
  }
  // The panel with the items and the extra panel keys, then the driver (its
  // review left with Enter when there is one).
  void analyse(const std::string& list, const std::string& panel_keys, bool review) {
    keys("v" + list + "\r" + panel_keys + "\r");
    ASSERT_EQ(show_reliability_panel(), 0);
    if (review) keys("\r");
    ASSERT_EQ(run_item_analysis(), 0);
  }
};

TEST_F(ReliabilityResultsTest, WithoutMatrixTheCursorStartsOnTheAnalysisOfVariance) {
  name_scale_file();
  analyse("1-5", "c", false);  // c: no correlation matrix
  ASSERT_EQ(ReliabilitySpec.correlation_kind, CORR_NO_MATRIX);
  // The item under the cursor, Esc from its sheet; the item-total table; Esc.
  keys(" \x1Bi\x1B\x1B");
  show_reliability_results();
  // R's corrected item-total correlation of CALM and its alpha if deleted,
  // from the data pass's rest scores.
  EXPECT_TRUE(shown(" .796840 "));
  EXPECT_TRUE(shown(" .832417 "));
  EXPECT_TRUE(shown("Number of items with zero variance:   0"));
  EXPECT_TRUE(shown(".879117811"));  // R's alpha of the sample scale
  EXPECT_FALSE(shown("Standardized"));
  EXPECT_FALSE(shown("coRRelation"));
  EXPECT_TRUE(shown("Analysis of Variance"));
}

TEST_F(ReliabilityResultsTest, ToolsNeedAPositiveAlpha) {
  // X1 and X2 run against each other: alpha is negative.
  scale_of("negative", "1,4,2\n2,3,2\n3,2,3\n4,1,3\n");
  analyse("1-3", "", true);
  keys("wx\x1B");  // the what-if tool, the key for the message, Esc
  show_reliability_results();
  EXPECT_LT(ScaleStatistics.alpha, 0.0);
  EXPECT_TRUE(shown("This option not available."));
  EXPECT_FALSE(shown("Number of new items:"));
}

TEST_F(ReliabilityResultsTest, AScaleWithoutVarianceShowsNoResults) {
  // Every case sums to 10.
  scale_of("flat", "1,2,7\n2,1,7\n3,4,3\n4,3,3\n");
  analyse("1-3", "", true);
  keys("x");  // the key after the message
  show_reliability_results();
  EXPECT_TRUE(shown("The VARIANCE OF THE SUM SCALE IS ZERO; cannot compute alpha"));
  EXPECT_FALSE(shown("Reliability Results"));
}

// Dichotomous items with the cos-pi kind: the scale's variance comes from
// the tetrachoric matrix, and the correlation sheet names its kind.
TEST_F(ReliabilityResultsTest, TetrachoricCorrelationsOfDichotomousItems) {
  scale_of("dich", "1,1,1\n1,1,0\n0,0,0\n0,1,0\n1,0,1\n0,0,1\n1,1,1\n0,0,0\n");
  analyse("1-3", "cc", true);  // c twice: cos-pi tetrachoric correlations
  ASSERT_EQ(ReliabilitySpec.correlation_kind, CORR_TETRACHORIC_COSPI);
  keys("r\x1B\x1B");
  show_reliability_results();
  EXPECT_TRUE(shown("Reliability Results"));
  EXPECT_TRUE(shown("Tetrachoric Correlations"));
  EXPECT_TRUE(shown("Cos pi Formula"));
  // Items 1 and 2 agree in 6 of 8 cases: n11 3, n12 1, n21 1, n22 3.
  EXPECT_NEAR(ReliabilityArrays.matrix[2], std::cos(3.1415927410125732 / 4.0), 1e-15);
  double variance = 0.0;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      variance += ReliabilityArrays.matrix[static_cast<size_t>(packed_position(i, j))] *
                  ReliabilityArrays.deviations[static_cast<size_t>(i)] *
                  ReliabilityArrays.deviations[static_cast<size_t>(j)];
  EXPECT_NEAR(ScaleStatistics.scale_variance, variance, 1e-12);
}

// 51 items: the correlation sheet comes in segments of 25, 25 and 1 items.
TEST_F(ReliabilityResultsTest, FiftyOneItemsGiveThreeCorrelationSegments) {
  std::string csv;
  for (int v = 1; v <= 51; ++v) csv += (v > 1 ? ",X" : "X") + std::to_string(v);
  csv += "\n";
  for (int c = 1; c <= 4; ++c) {
    for (int v = 1; v <= 51; ++v) csv += (v > 1 ? "," : "") + std::to_string(c * c + (v % 3) * c);
    csv += "\n";
  }
  write_file("wide.csv", csv);
  ASSERT_EQ(test::run_mkdata("raw wide.csv wide.qex"), 0) << read_file("mkdata.err");
  Session.input_file_name.assign("wide.qex");
  Session.input_file_state = INPUT_NAMED;
  analyse("1-51", "", true);
  keys("r\x1By\x1By\x1B\x1B");  // each segment left with Esc, MORE? yes twice
  show_reliability_results();
  EXPECT_TRUE(shown("Correlations, segment  1"));
  EXPECT_TRUE(shown("Correlations, segment  3"));
  EXPECT_FALSE(shown("Correlations, segment  4"));
}

// The double-precision markers are compared in single precision; a value one
// step beside a marker stays.
TEST(ConvertMissingMarkersDouble, OnlyTheTwoMarkersChange) {
  const double near_marker = std::nextafter(static_cast<double>(std::nextafter(VALUE_NOT_SHOWN, 0.0f)), 0.0);
  std::vector<double> m = {static_cast<double>(VALUE_NOT_SHOWN), CORRELATION_MISSING_WIDE, 0.5, near_marker};
  convert_missing_markers_double(m, 2, 2, 2);
  EXPECT_EQ(std::bit_cast<uint64_t>(m[0]),
            std::bit_cast<uint64_t>(static_cast<double>(std::bit_cast<float>(0xFFFFFFFDu))));
  EXPECT_EQ(std::bit_cast<uint64_t>(m[1]), std::bit_cast<uint64_t>(make_missing_double(1)));
  EXPECT_EQ(m[2], 0.5);
  EXPECT_EQ(m[3], near_marker);
}

}  // namespace
}  // namespace qex
