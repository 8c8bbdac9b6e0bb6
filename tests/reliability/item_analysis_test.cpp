#include "modules/reliability/item_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "frame/session.h"
#include "modules/reliability/item_data_pass.h"
#include "modules/reliability/item_sheets.h"
#include "modules/reliability/packed_matrix.h"
#include "modules/reliability/reliability_module.h"
#include "modules/reliability/reliability_panel.h"
#include "modules/reliability/reliability_spec.h"
#include "services/case_weight.h"
#include "services/file_units.h"
#include "services/output_channel.h"
#include "tests/reliability/module_fixture.h"
#include "tests/support/reference_path.h"

namespace qex {
namespace {

// One run of tests/reference/item_analysis_scale.txt.
struct ScaleReference {
  int n = 0;
  std::map<int, double> mean, sd;
  std::map<std::pair<int, int>, double> cor, cov;
  double scale_mean = 0, scale_variance = 0, scale_sd = 0;
};

ScaleReference read_reference(const std::string& run) {
  std::ifstream in(test::reference_path("item_analysis_scale.txt"));
  EXPECT_TRUE(in.good());
  ScaleReference r;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string word;
    s >> word;
    if (word == "run") {
      std::string name;
      s >> name;
      inside = name == run;
    } else if (!inside) {
      continue;
    } else if (word == "n") {
      s >> r.n;
    } else if (word == "mean" || word == "sd") {
      int i = 0;
      double v = 0;
      s >> i >> v;
      (word == "mean" ? r.mean : r.sd)[i] = v;
    } else if (word == "cor" || word == "cov") {
      int i = 0, j = 0;
      double v = 0;
      s >> i >> j >> v;
      (word == "cor" ? r.cor : r.cov)[{i, j}] = v;
    } else if (word == "scale") {
      s >> r.scale_mean >> r.scale_variance >> r.scale_sd;
    } else if (word == "end") {
      inside = false;
    }
  }
  return r;
}

class ItemAnalysisTest : public test::ReliabilityModuleTest {
 protected:
  // The items typed on the panel and the analysis started.
  void choose_items(std::string_view list) {
    name_scale_file();
    keys(std::string("v") + std::string(list) + "\r\r");
    ASSERT_EQ(show_reliability_panel(), 0);
  }
  void expect_items_match(const ScaleReference& r) {
    ASSERT_EQ(ReliabilitySpec.valid_cases, r.n);
    for (int i = 1; i <= 5; ++i) {
      EXPECT_NEAR(ReliabilityArrays.means[static_cast<size_t>(i)], r.mean.at(i), 1e-12) << i;
      EXPECT_NEAR(ReliabilityArrays.deviations[static_cast<size_t>(i)], r.sd.at(i), 1e-12) << i;
      EXPECT_EQ(ReliabilityArrays.matrix[static_cast<size_t>(packed_position(i, i))], 1.0);
      for (int j = 1; j <= i; ++j)
        EXPECT_NEAR(item_covariance(i, j), r.cov.at({i, j}), 1e-12) << i << "," << j;
      for (int j = 1; j < i; ++j)
        EXPECT_NEAR(ReliabilityArrays.matrix[static_cast<size_t>(packed_position(i, j))], r.cor.at({i, j}),
                    1e-12)
            << i << "," << j;
    }
  }
};

TEST_F(ItemAnalysisTest, TheItemsOfTheSampleScaleMatchR) {
  choose_items("1-5");
  keys("\r");  // the review: go on
  EXPECT_EQ(run_item_analysis(), 0);
  expect_items_match(read_reference("casewise"));
  EXPECT_EQ(ReliabilitySpec.cases_read, 24);
  EXPECT_EQ(ReliabilityOptions.reuse_flag, REUSE_NONE);
  EXPECT_TRUE(shown("     24 cases selected,       4 with missing data"));
  EXPECT_TRUE(shown("     20 valid cases accepted"));
}

TEST_F(ItemAnalysisTest, WeightedCasesAreUsedAsOftenAsTheirWeightSays) {
  choose_items("1-5");
  WeightSpec.on = 1;
  WeightSpec.variable = 6;
  keys("\x1B");  // the review: back
  EXPECT_EQ(run_item_analysis(), 1);
  expect_items_match(read_reference("weighted"));
  EXPECT_TRUE(shown("cases selected before weighting,"));
  WeightSpec.on = 0;
}

// A subset of the last pass's items is analysed from its statistics: the
// scale of items 1, 3 and 4 as R computes it over the same 20 cases.
TEST_F(ItemAnalysisTest, ASubsetReusesTheLastPass) {
  choose_items("1-5");
  keys("\r");
  ASSERT_EQ(run_item_analysis(), 0);
  // The results side keeps the list; the panel then takes a subset.
  Session.keep_list = 1;
  keys(std::string("v\0\x4F", 3) + std::string(6, '\x08') + "1 3 4\r\r");
  ASSERT_EQ(show_reliability_panel(), 0);
  ASSERT_EQ(ReliabilitySpec.item_count, 3);
  keys("y\r");
  EXPECT_EQ(run_item_analysis(), 0);
  EXPECT_EQ(ReliabilityOptions.reuse_flag, REUSE_LAST_PASS);
  EXPECT_TRUE(shown("Do you want to proceed without reading the data file again?"));
  const ScaleReference r = read_reference("casewise");
  EXPECT_NEAR(ScaleStatistics.scale_mean, r.scale_mean, 1e-12);
  EXPECT_NEAR(ScaleStatistics.scale_variance, r.scale_variance, 1e-12);
  EXPECT_NEAR(ScaleStatistics.scale_sd, r.scale_sd, 1e-12);
  EXPECT_NEAR(ScaleStatistics.scale_sum, 20 * r.scale_mean, 1e-10);
  EXPECT_NEAR(ReliabilityArrays.means[2], r.mean.at(3), 1e-12);
  EXPECT_NEAR(ReliabilityArrays.matrix[static_cast<size_t>(packed_position(3, 2))], r.cor.at({4, 3}), 1e-12);
}

// With output to a disk file and a report style above 1 the case counts are
// printed, each number 8 columns wide with its text from column 10.
TEST_F(ItemAnalysisTest, TheCaseCountsArePrinted) {
  choose_items("1-5");
  Session.output_mode = 2;
  Session.report_style = 2;
  PrintLayout.output_unit = UNIT_OUTPUT_FILE;
  create_unit_file(UNIT_OUTPUT_FILE, "report.txt");
  ASSERT_GT(FileUnits.handle(UNIT_OUTPUT_FILE), 0);
  WeightSpec.on = 1;
  WeightSpec.variable = 6;
  keys("\r");
  EXPECT_EQ(run_item_analysis(), 0);
  close_unit(UNIT_OUTPUT_FILE);
  const std::string text = read_file("report.txt");
  EXPECT_NE(text.find("      24 cases in data file"), std::string::npos) << text;
  EXPECT_NE(text.find("      27 valid cases accepted       (before weighting: 20"), std::string::npos)
      << text;
  WeightSpec.on = 0;
  Session.output_mode = 1;
}

// The tetrachoric kinds take only cases whose items all hold one of the two
// codes (1 and 0): the five-point items of the sample leave no valid case,
// and the panel comes back.
TEST_F(ItemAnalysisTest, TetrachoricKindsTakeOnlyDichotomousCases) {
  choose_items("1-5");
  ReliabilitySpec.correlation_kind = CORR_TETRACHORIC_COSPI;
  keys(" ");
  EXPECT_EQ(run_item_analysis(), 1);
  EXPECT_TRUE(shown("NOT ENOUGH VALID CASES (0)"));
}

// The count of cases whose missing data were substituted stays that of the
// pass whose statistics are reused.
TEST_F(ItemAnalysisTest, AReusedPassKeepsItsSubstitutedCount) {
  ReliabilitySpec.missing_data = MISSING_MEANS;
  choose_items("1-5");
  keys("\r");
  ASSERT_EQ(run_item_analysis(), 0);
  ASSERT_EQ(ReliabilitySpec.cases_read, 4);
  Session.keep_list = 1;
  keys(std::string("v\0\x4F", 3) + std::string(6, '\x08') + "1 3 4\r\r");
  ASSERT_EQ(show_reliability_panel(), 0);
  keys("y\r");
  EXPECT_EQ(run_item_analysis(), 0);
  EXPECT_EQ(ReliabilityOptions.reuse_flag, REUSE_LAST_PASS);
  EXPECT_EQ(ReliabilitySpec.cases_read, 4);
  EXPECT_TRUE(shown("     24 cases selected,       4 with missing data"));
  ReliabilitySpec.missing_data = MISSING_CASEWISE;
}

TEST_F(ItemAnalysisTest, ListSubsetTest) {
  const std::vector<int16_t> kept{3, 5, 7, 9};
  uint8_t flag = 1;
  is_list_subset(std::vector<int16_t>{9, 3}, 2, kept, 4, flag);
  EXPECT_EQ(flag, 1);
  is_list_subset(std::vector<int16_t>{9, 4}, 2, kept, 4, flag);
  EXPECT_EQ(flag, 0);
}

// Fewer than three valid cases: the pass says so and the panel comes back.
TEST_F(ItemAnalysisTest, NotEnoughValidCases) {
  write_file("few.csv", "A,B,C\n1,2,3\n2,2,4\n");
  ASSERT_EQ(test::run_mkdata("raw few.csv few.qex"), 0) << read_file("mkdata.err");
  Session.input_file_name.assign("few.qex");
  Session.input_file_state = INPUT_NAMED;
  keys("v1-3\r\r");
  ASSERT_EQ(show_reliability_panel(), 0);
  keys(" ");
  EXPECT_EQ(run_item_analysis(), 1);
  EXPECT_TRUE(shown("NOT ENOUGH VALID CASES (2)"));
}

// More than 50 items are reviewed in segments of 25 against all items; the
// last segment holds one item.
TEST_F(ItemAnalysisTest, LargeMatricesAreShownInSegments) {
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
  keys("v1-51\r\r");
  ASSERT_EQ(show_reliability_panel(), 0);
  // r, then through the three segments (Esc leaves each sheet) and back to the first.
  keys("r\x1By\x1By\x1By\x1Bn\x1B");
  EXPECT_EQ(run_item_analysis(), 1);
  EXPECT_TRUE(shown("CORRELATIONS, segment 1"));
  EXPECT_TRUE(shown("CORRELATIONS, segment 3"));
  EXPECT_TRUE(shown("MORE? "));
}

TEST_F(ItemAnalysisTest, TheDivisorSwitchChangesTheShownDeviations) {
  EXPECT_EQ(shown_deviation(2.0, 5), 2.0);  // start value of the test session: divisor N
  Session.sd_divisor = SD_DIVISOR_N_MINUS_1;
  EXPECT_DOUBLE_EQ(shown_deviation(2.0, 5), std::sqrt(4.0 * 5.0 / 4.0));
  EXPECT_EQ(shown_deviation(2.0, 1), 2.0);
  Session.sd_divisor = SD_DIVISOR_N;
}

}  // namespace
}  // namespace qex
