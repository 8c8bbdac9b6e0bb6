// The item data pass at its edges: items without variance, too few cases for
// the moments, no valid case, the means pass's refusal, weighted cases with
// missing data, and a read error.
#include "modules/reliability/item_data_pass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/session.h"
#include "modules/reliability/reliability_spec.h"
#include "services/case_weight.h"
#include "services/weighted_cases.h"
#include "services/file_units.h"
#include "services/matrix_file.h"
#include "services/work_markers.h"
#include "tests/reliability/reliability_fixture.h"
#include "tests/support/mkdata_tool.h"
#include "tests/support/raw_data_in_use.h"

namespace qex {
namespace {

class ItemDataPassTest : public test::ReliabilityTest {
 protected:
  // Items X1..Xm (and a weight W when `weight`) from CSV rows; -9999 or an
  // empty cell is missing.
  void open(int m, const std::string& rows, bool weight = false) {
    std::string head;
    for (int i = 1; i <= m; ++i) head += (i > 1 ? ",X" : "X") + std::to_string(i);
    if (weight) head += ",W";
    test::make_raw_with_mkdata("d", head + "\n" + rows, "");
    ASSERT_EQ(test::open_raw_data_in_use("d.qex", records_), 0);
    const size_t n = static_cast<size_t>(m);
    items_.clear();
    codes_.clear();
    for (int16_t i = 1; i <= m; ++i) {
      items_.push_back(i);
      codes_.push_back(missing_code_bits(records_.bytes[4], i, 4));
    }
    means_.assign(n, 0);
    sds_.assign(n, 0);
    matrix_.assign(n * (n + 1) / 2, 0);
    rest_sd_.assign(n, 0);
    rest_r_.assign(n, 0);
    pass_ = ItemPass{};
    pass_.items = items_;
    pass_.missing_codes = codes_;
    pass_.means = means_;
    pass_.deviations = sds_;
    pass_.matrix = matrix_;
    pass_.rest_deviations = rest_sd_;
    pass_.rest_correlations = rest_r_;
    WeightSpec.on = weight ? 1 : 0;
    WeightSpec.variable = static_cast<int16_t>(m + 1);
  }
  double r(int i, int j) const { return matrix_[static_cast<size_t>(symmetric_element_number(i, j) - 1)]; }

  test::HeaderRecordStore records_;
  std::vector<int16_t> items_;
  std::vector<uint64_t> codes_;
  std::vector<double> means_, sds_, matrix_;
  std::vector<float> rest_sd_, rest_r_;
  ItemPass pass_;
};

TEST_F(ItemDataPassTest, AnItemWithoutVarianceHasNoCorrelations) {
  // X2 is constant, X3 is X1.
  open(3, "1,5,1\n2,5,2\n4,5,4\n7,5,7\n");
  EXPECT_EQ(compute_pearson_correlations(pass_), ITEM_PASS_STATUS);
  EXPECT_EQ(Session.analysis_status, ITEM_STATUS_ZERO_VARIANCE);
  EXPECT_EQ(sds_[1], 0.0);
  EXPECT_EQ(r(2, 1), CORRELATION_MISSING_WIDE);
  EXPECT_EQ(r(3, 2), CORRELATION_MISSING_WIDE);
  EXPECT_DOUBLE_EQ(r(3, 1), 1.0);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(r(i, i), 1.0);

  // Without a matrix the item's rest correlation is 0; its rest varies, so
  // no status.
  EXPECT_EQ(compute_item_total_statistics(pass_), ITEM_PASS_DONE);
  EXPECT_EQ(sds_[1], 0.0);
  EXPECT_EQ(rest_r_[1], 0.0f);
  EXPECT_GT(rest_sd_[1], 0.0f);
}

TEST_F(ItemDataPassTest, TheScaleMomentsNeedEnoughCases) {
  // n = 1: no skewness; n = 2: skewness but no kurtosis.
  open(2, "1,2\n");
  EXPECT_EQ(compute_pearson_correlations(pass_), ITEM_PASS_STATUS);
  EXPECT_EQ(ScaleStatistics.skewness, 0.0);
  EXPECT_EQ(ScaleStatistics.kurtosis, 0.0);
  EXPECT_EQ(ScaleStatistics.scale_mean, 3.0);
  EXPECT_EQ(ScaleStatistics.minimum, 3.0);
  EXPECT_EQ(ScaleStatistics.maximum, 3.0);
  close_unit(UNIT_DATA);

  open(2, "1,2\n3,5\n");
  EXPECT_EQ(compute_pearson_correlations(pass_), ITEM_PASS_DONE);
  EXPECT_EQ(ScaleStatistics.kurtosis, 0.0);
  EXPECT_EQ(ScaleStatistics.scale_variance, 6.25);  // scores 3 and 8, divisor N
  EXPECT_EQ(ScaleStatistics.scale_sd, 2.5);
  EXPECT_EQ(ScaleStatistics.skewness, 0.0);  // two points are symmetric
  EXPECT_EQ(ScaleStatistics.scale_sum, 11.0);
}

TEST_F(ItemDataPassTest, NoValidCaseGivesStatusThree) {
  open(2, "1,-9999\n-9999,2\n");
  for (auto* run : {&compute_pearson_correlations, &compute_item_total_statistics}) {
    EXPECT_EQ(run(pass_), ITEM_PASS_STATUS);
    EXPECT_EQ(Session.analysis_status, ITEM_STATUS_NO_VALID_CASE);
    EXPECT_EQ(ReliabilitySpec.cases_read, 2);
    EXPECT_EQ(ReliabilitySpec.valid_cases, 0);
  }
}

TEST_F(ItemDataPassTest, MeanSubstitutionNeedsTwoValuesOfEachItem) {
  open(2, "1,-9999\n2,-9999\n3,4\n");
  pass_.missing_data = MISSING_MEANS;
  EXPECT_EQ(compute_pearson_correlations(pass_), ITEM_PASS_STATUS);
  EXPECT_EQ(Session.analysis_status, ITEM_STATUS_NO_VALID_CASE);
  EXPECT_EQ(ReliabilitySpec.valid_cases, 0);  // the main pass did not run
}

TEST_F(ItemDataPassTest, AWeightedCaseWithMissingDataCountsAllItsUses) {
  // Case 2 weighs 3 and misses X2.
  open(2, "1,2,1\n2,-9999,3\n4,3,1\n", true);
  EXPECT_EQ(compute_pearson_correlations(pass_), ITEM_PASS_DONE);
  EXPECT_EQ(ReliabilitySpec.cases_read, 5);
  EXPECT_EQ(ReliabilitySpec.distinct_cases_read, 3.0);
  EXPECT_EQ(ReliabilitySpec.valid_cases, 2);
  EXPECT_EQ(ReliabilitySpec.distinct_valid_cases, 2.0);

  // Substituted, it is used three times with X2's mean over the present
  // values, 2.5.
  pass_.missing_data = MISSING_MEANS;
  EXPECT_EQ(compute_pearson_correlations(pass_), ITEM_PASS_DONE);
  EXPECT_EQ(ReliabilitySpec.cases_read, 5);
  EXPECT_EQ(ReliabilitySpec.valid_cases, 5);
  EXPECT_EQ(ReliabilitySpec.distinct_valid_cases, 3.0);
  EXPECT_EQ(pass_.substituted_cases, 3);
  EXPECT_EQ(means_[1], (2 + 3 * 2.5 + 3) / 5);
}

TEST_F(ItemDataPassTest, AReadErrorEndsThePassWithStatusFour) {
  open(2, "1,2\n3,4\n");
  Session.case_count = 3;  // one case more than the file holds
  script({0x1C0D});
  EXPECT_EQ(compute_pearson_correlations(pass_), ITEM_PASS_FAILED);
  EXPECT_EQ(Session.analysis_status, ITEM_STATUS_READ_ERROR);
}

}  // namespace
}  // namespace qex

namespace qex {
namespace {

class ModuleItemPassTest : public test::ReliabilityTest {};

TEST_F(ModuleItemPassTest, ThePassTakesTheItemListAsThePanelLeftIt) {
  test::make_raw_with_mkdata("d", "A,B,C\n1,5,2\n2,3,4\n4,4,5\n6,1,9\n", "");
  test::HeaderRecordStore records;
  ASSERT_EQ(test::open_raw_data_in_use("d.qex", records), 0);
  reset_reliability_records();
  // Items C and A; split half with C against A.
  ReliabilitySpec.item_count = 2;
  ReliabilityArrays.items[1] = 3;
  ReliabilityArrays.items[2] = 1;
  ReliabilityArrays.missing[1] = missing_code_bits(records.bytes[4], 3, 4);
  ReliabilityArrays.missing[2] = missing_code_bits(records.bytes[4], 1, 4);
  ReliabilityOptions.split_half = OPTION_YES;
  HalfListsAndCodes.first_half_count = 1;
  HalfListsAndCodes.second_half_count = 1;
  ReliabilityArrays.half1[1] = 3;
  ReliabilityArrays.half2[1] = 1;

  ItemPass pass = reliability_item_pass();
  EXPECT_EQ(compute_pearson_correlations(pass), ITEM_PASS_DONE);
  EXPECT_EQ(ReliabilityArrays.means[1], 5.0);
  EXPECT_EQ(ReliabilityArrays.means[2], 13.0 / 4);
  EXPECT_EQ(ReliabilityArrays.matrix[3], 1.0);  // (2, 2)
  EXPECT_EQ(ReliabilitySpec.valid_cases, 4);

  pass = reliability_item_pass();
  EXPECT_EQ(compute_item_total_statistics(pass), ITEM_PASS_DONE);
  EXPECT_EQ(ItemTotalArrays.half1_positions[1], 1);
  EXPECT_EQ(ItemTotalArrays.half2_positions[1], 2);
  // With two items the rest of each is the other: both correlations are r(A, C).
  EXPECT_FLOAT_EQ(ItemTotalArrays.rest_correlations[1], ItemTotalArrays.rest_correlations[2]);
  EXPECT_FLOAT_EQ(ItemTotalArrays.rest_correlations[1], static_cast<float>(ScaleStatistics.half_correlation));
}

}  // namespace
}  // namespace qex
