// The values the sheet graphs collect from the data file: a weighted case as
// often as its weight says, a case missing on either item of a pair dropped
// with casewise deletion or given the item's mean with mean substitution,
// and at most the limit.
#include "modules/reliability/sheet_graphs.h"

#include <gtest/gtest.h>

#include <vector>

#include "modules/reliability/reliability_spec.h"
#include "services/case_weight.h"
#include "services/weighted_cases.h"
#include "tests/reliability/item_pass_reference.h"
#include "tests/reliability/reliability_fixture.h"

namespace qex {
namespace {

class SheetGraphsTest : public test::ReliabilityTest {
 protected:
  void SetUp() override {
    ReliabilityTest::SetUp();
    reset_reliability_records();
    test::ItemPassReference r;
    r.items = 2;
    r.weighted = true;
    // x1 x2 weight; -9999 is the missing-data code.
    r.data = {{1, 10, 2.5}, {2, -9999, 1}, {3, 30, 1.7}, {4, 40, 2.0}, {5, 50, 0}};
    test::open_item_fixture(r, "graphs", records_);
    for (int i = 1; i <= 2; ++i) {
      ReliabilityArrays.items[static_cast<size_t>(i)] = static_cast<int16_t>(i);
      ReliabilityArrays.missing[static_cast<size_t>(i)] = missing_code_bits(records_.bytes[4], i, 4);
    }
    ReliabilityArrays.means[2] = 25.0;
    WeightSpec.on = 1;
    WeightSpec.variable = 3;
  }
  test::HeaderRecordStore records_;
};

TEST_F(SheetGraphsTest, WeightsAndMissingValues) {
  std::vector<float> v(40);
  int32_t n = 20;
  ASSERT_EQ(collect_graph_values(1, 1, v, 2, 2, n, ReliabilityArrays.missing[1], ReliabilityArrays.missing[2]), 0);
  // Case 1 three times, case 3 once, case 4 twice; case 2 lacks x2, case 5 has no weight.
  ASSERT_EQ(n, 6);
  const std::vector<float> want = {1, 10, 1, 10, 1, 10, 3, 30, 4, 40, 4, 40};
  for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(v[k], want[k]) << k;

  ReliabilitySpec.missing_data = MISSING_MEANS;
  n = 20;
  ASSERT_EQ(collect_graph_values(1, 1, v, 2, 2, n, ReliabilityArrays.missing[1], ReliabilityArrays.missing[2]), 0);
  ASSERT_EQ(n, 7);
  EXPECT_EQ(v[6], 2.0f);
  EXPECT_EQ(v[7], 25.0f);

  // Single values, at most four: the first four after the notice.
  backend().script.push_back(' ');
  n = 4;
  ASSERT_EQ(collect_graph_values(2, 2, v, 0, 0, n, ReliabilityArrays.missing[2], 0), 0);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(v[3], 25.0f);
}

}  // namespace
}  // namespace qex
