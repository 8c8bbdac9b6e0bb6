// The data pass of the tetrachoric kinds: cases with a value that is neither
// code are dropped whole, the tables count every use of a case (a weight far
// above 32000 included), and the coefficients come from those tables.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frame/session.h"
#include "modules/reliability/packed_matrix.h"
#include "modules/reliability/tetrachoric.h"
#include "services/case_weight.h"
#include "services/weighted_cases.h"
#include "tests/reliability/item_pass_reference.h"
#include "tests/reliability/reliability_fixture.h"

namespace qex {
namespace {

class TetrachoricPassTest : public test::ReliabilityTest {};

TEST_F(TetrachoricPassTest, TablesCountEveryUseOfEveryCase) {
  test::ItemPassReference r;
  r.items = 3;
  r.weighted = true;
  // x1 x2 x3 weight; the case with the 2 is dropped, the first is used 40000 times.
  r.data = {{1, 1, 0, 40000}, {0, 0, 1, 1}, {1, 0, 0, 1}, {0, 1, 1, 1}, {1, 1, 1, 1},
            {0, 0, 0, 1},     {0, 1, 0, 1}, {1, 2, 0, 1}, {1, 0, 1, 1}};
  test::HeaderRecordStore records;
  test::open_item_fixture(r, "dich", records);
  std::vector<int16_t> items = {1, 2, 3};
  std::vector<uint64_t> codes;
  for (int16_t i = 1; i <= 3; ++i) codes.push_back(missing_code_bits(records.bytes[4], i, 4));
  std::vector<double> means(3), deviations(3), matrix(6);
  WeightSpec.on = 1;
  WeightSpec.variable = 4;
  ItemPass pass;
  pass.items = items;
  pass.missing_codes = codes;
  pass.means = means;
  pass.deviations = deviations;
  pass.matrix = matrix;

  for (const int16_t kind : {CORR_TETRACHORIC_COSPI, CORR_TETRACHORIC_ITERATIVE}) {
    EXPECT_EQ(compute_tetrachoric_correlations(pass, 1, 0, kind), ITEM_PASS_DONE);
    EXPECT_EQ(ReliabilitySpec.valid_cases, 40007);
    EXPECT_EQ(ReliabilitySpec.distinct_valid_cases, 8.0);
    // Items 2 and 1 (the first index the category of item 2): code 1 first.
    const TetrachoricCountsRecord& t = TetrachoricCounts;
    EXPECT_EQ(t.n11[0], 40001);
    EXPECT_EQ(t.n12[0], 2);
    EXPECT_EQ(t.n21[0], 2);
    EXPECT_EQ(t.n22[0], 2);
    // Items 3 and 1, items 3 and 2.
    EXPECT_EQ(t.n11[1] + t.n12[1] + t.n21[1] + t.n22[1], 40007);
    EXPECT_EQ(t.n21[1], 40001);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(matrix[static_cast<size_t>(packed_position(i, i) - 1)], 1.0);
    const double want = tetrachoric_coefficient(kind, 40001, 2, 2, 2);
    EXPECT_EQ(matrix[static_cast<size_t>(packed_position(2, 1) - 1)], want);
    EXPECT_GT(want, 0.9);
    EXPECT_NEAR(means[0], 40003.0 / 40007.0, 1e-12);
  }
}

}  // namespace
}  // namespace qex
