/*
 * Checks how a symmetric matrix, stored as one packed triangle, is addressed, unfolded into a full
 * matrix or a block of rows, and prepared for display. The unfolding tests share a small matrix
 * whose values spell out their own row and column, so a misplaced element shows at once. The
 * remaining tests cover the batch printing condition, which rests on global settings, and two
 * helpers that draw on the screen.
 */
#include "modules/reliability/packed_matrix.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "frame/session.h"
#include "modules/reliability/reliability_spec.h"
#include "services/number_format.h"
#include "services/work_markers.h"
#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

// The packed 4 x 4 matrix with element (i, j) = 10 i + j below the diagonal
// (its diagonal 11, 22, 33, 44), by rows.
std::vector<double> packed_four() {
  std::vector<double> p;
  // Row order is what packed_position counts: 32 is pushed fifth, and (3, 2) is 3 * 2 / 2 + 2 = 5.
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= i; ++j) p.push_back(10.0 * i + j);
  return p;
}

TEST(PackedMatrixTest, PositionsAreSymmetric) {
  EXPECT_EQ(packed_position(1, 1), 1);
  // The larger index counts as the row: 5 * 4 / 2 + 2 = 12, whichever way round the two are given.
  EXPECT_EQ(packed_position(5, 2), 12);
  EXPECT_EQ(packed_position(2, 5), 12);
  // 300 * 299 / 2 + 300 = 45150, more than a signed 16-bit number holds.
  EXPECT_EQ(packed_position(300, 300), 45150);
}

TEST(PackedMatrixTest, ExpandFillsBothTriangles) {
  // Columns are 5 apart but only 4 rows are used. Element (2, 3) is at index 2 * 5 + 1 = 11 and
  // must be 32.
  std::vector<float> full(5 * 4, -1.0f);
  expand_packed_matrix(packed_four(), 4, full, 5);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) {
      const int lo = std::min(i, j), hi = std::max(i, j);
      EXPECT_EQ(full[static_cast<size_t>((j - 1) * 5 + i - 1)], 10.0f * hi + lo) << i << "," << j;
    }
  EXPECT_EQ(full[4], -1.0f);  // row 5 of the leading dimension stays
}

// A segment of the last item alone: its row of the symmetric matrix against
// all items, 25 apart.
TEST(PackedMatrixTest, BlockHoldsASegmentAgainstAllItems) {
  std::vector<float> block(25 * 4, 0.0f);
  extract_packed_block(3, packed_four(), 2, block, 4);
  for (int j = 1; j <= 4; ++j) {
    // Items 3 and 4 become the block's first two rows. Row 3 ends with 43, since (3, 4) is stored
    // only as (4, 3).
    EXPECT_EQ(block[static_cast<size_t>(25 * (j - 1))], j <= 3 ? 30.0f + j : 43.0f) << j;
    EXPECT_EQ(block[static_cast<size_t>(1 + 25 * (j - 1))], j <= 4 ? 40.0f + j : 0.0f) << j;
  }
  EXPECT_EQ(block[2], 0.0f);
}

// The two markers become the missing pattern and the empty-cell pattern;
// values one bit away stay.
TEST(PackedMatrixTest, MarkersAreConvertedForDisplay) {
  const float near = std::bit_cast<float>(std::bit_cast<uint32_t>(CORRELATION_MISSING) + 1);
  const float near_shown = std::bit_cast<float>(std::bit_cast<uint32_t>(VALUE_NOT_SHOWN) ^ 1u);
  std::vector<float> m = {CORRELATION_MISSING, VALUE_NOT_SHOWN, near, 0.5f, near_shown, 7.0f};
  // Columns are 3 apart and 2 rows are converted: indexes 0, 1, 3 and 4 are in range, 2 and 5 are
  // not.
  convert_missing_markers(m, 3, 2, 2);
  EXPECT_EQ(std::bit_cast<uint32_t>(m[0]), MISSING_SINGLE_BITS);
  EXPECT_EQ(std::bit_cast<uint32_t>(m[1]), EMPTY_CELL_BITS);
  EXPECT_EQ(std::bit_cast<uint32_t>(m[2]), std::bit_cast<uint32_t>(near));  // outside the 2 rows
  EXPECT_EQ(m[3], 0.5f);
  EXPECT_EQ(std::bit_cast<uint32_t>(m[4]), std::bit_cast<uint32_t>(near_shown));
  EXPECT_EQ(m[5], 7.0f);
}

TEST(PackedMatrixTest, BatchPrintingNeedsOutputAndTheBatchMode) {
  reset_reliability_records();
  struct Case {
    int16_t output, mode, batch;
  };
  for (const Case& c : {Case{1, 2, 0}, Case{2, 2, 1}, Case{3, 2, 1}, Case{3, 1, 0}}) {
    Session.output_mode = c.output;
    ReliabilityOptions.printing_mode = c.mode;
    EXPECT_EQ(is_batch_printing(), c.batch) << c.output << " " << c.mode;
  }
  // Both settings are global, so they are put back for the tests that follow.
  reset_reliability_records();
  Session.output_mode = 1;
}

class ScreenHelpersTest : public test::HeadlessTest {};

TEST_F(ScreenHelpersTest, BusyDotsAlternateAndColumnsFill) {
  toggle_busy_dots(5, 10);
  const std::string first = text_at(5, 10, 3);
  toggle_busy_dots(5, 10);
  const std::string second = text_at(5, 10, 3);
  EXPECT_NE(first, second);
  // Either phase may come first; only the alternation is fixed.
  EXPECT_TRUE((first == "..." && second == "   ") || (first == "   " && second == "..."));
  fill_columns_at(7, 3, 4, '=');
  // Reading one column more on each side shows that the fill stays within columns 3 to 6.
  EXPECT_EQ(text_at(7, 2, 6), " ==== ");
}

}  // namespace
}  // namespace qex
