/*
 * Checks the functions that get and put single elements of the work array tables, which lie either
 * in memory or in the array store. ArrayStoreControl.in_memory decides between the two, and a
 * refused access is reported through access_fault instead of a return code. The in-memory tests
 * also look at the raw bytes, while the store test opens a store and defines its arrays before it
 * clears in_memory.
 */
#include "modules/cluster/element_accessors.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <string>

#include "modules/cluster/array_store.h"
#include "modules/cluster/cluster_spec.h"
#include "tests/cluster/cluster_fixture.h"

namespace qex {
namespace {

class ElementAccessorsTest : public test::ClusterTest {};

TEST_F(ElementAccessorsTest, InMemoryElementsLieRowByRowInTheirTable) {
  ArrayStoreControl.element_limit = ELEMENT_LIMIT_DATA;
  // Row 3, column 4 in rows of 10 is (3 - 1) x 10 + 4 = 24, counted from 1, so its bytes start at
  // 23 x 4. In row 1 the row length drops out, which is why 0 will do below.
  put_real_element(2.5f, WA_DISTANCES, 3, 4, 10, 2);  // index 24
  EXPECT_EQ(get_real_element(WA_DISTANCES, 3, 4, 10, 2), 2.5f);
  EXPECT_EQ(get_real_element(WA_DISTANCES, 1, 24, 0, 2), 2.5f);
  float raw = 0;
  std::memcpy(&raw, work_array_bytes() + WA_DISTANCES.offset + 23 * 4, 4);
  EXPECT_EQ(raw, 2.5f);
  put_short_element(-7, WA_MEMBER_LISTS, 2, 1, 5, 3);
  EXPECT_EQ(get_short_element(WA_MEMBER_LISTS, 2, 1, 5, 3), -7);
  EXPECT_EQ(get_real_difference(WA_DISTANCES, 3, 4, 10, 2, WA_DISTANCES, 1, 1, 10, 2), 2.5f);
  EXPECT_EQ(ArrayStoreControl.access_fault, 0);
}

TEST_F(ElementAccessorsTest, AnIndexPastTheLimitInMemoryIsRefusedAndNeverMovesToTheStore) {
  ArrayStoreControl.element_limit = ELEMENT_LIMIT_DATA;
  // The limit is the last element still allowed; the one after it sets the fault flag, is not
  // written and reads back as not a number.
  put_real_element(1.0f, WA_DISTANCES, 1, ELEMENT_LIMIT_DATA, 1, 2);
  EXPECT_EQ(ArrayStoreControl.access_fault, 0);
  put_real_element(9.0f, WA_DISTANCES, 1, ELEMENT_LIMIT_DATA + 1, 1, 2);
  EXPECT_EQ(ArrayStoreControl.access_fault, 1);
  EXPECT_EQ(ArrayStoreControl.in_memory, 1);
  EXPECT_TRUE(std::isnan(get_real_element(WA_DISTANCES, 1, ELEMENT_LIMIT_DATA + 1, 1, 2)));
  float raw = 0;
  std::memcpy(&raw, work_array_bytes() + WA_DISTANCES.offset + ELEMENT_LIMIT_DATA * 4, 4);
  EXPECT_EQ(raw, 0.0f);

  // Nor past a table's own room, whatever the limit says.
  ArrayStoreControl.access_fault = 0;
  ArrayStoreControl.element_limit = 1 << 20;
  put_short_element(3, WA_STEP_MEMBERS, 1, WORK_TABLE_ELEMENTS + 1, 1, 4);
  EXPECT_EQ(ArrayStoreControl.access_fault, 1);
}

TEST_F(ElementAccessorsTest, InTheStoreElementsGoToTheirArrayCountedFromZero) {
  ASSERT_EQ(open_array_store(1000), 0);
  ASSERT_EQ(define_store_arrays({10, 100, 100, 100, 72 * 3}), 5);
  ArrayStoreControl.in_memory = 0;
  put_real_element(-1.25f, WA_DISTANCES, 2, 3, 10, distance_array());
  uint32_t bits = 0;
  // (2 - 1) x 10 + 3 = 13, which is element 12 when counted from zero.
  get_store_element(bits, 12, 2);
  EXPECT_EQ(std::bit_cast<float>(bits), -1.25f);
  EXPECT_EQ(get_real_element(WA_DISTANCES, 2, 3, 10, 2), -1.25f);

  // A 16-bit element is widened to a whole store element.
  put_short_element(-5, WA_MEMBER_LISTS, 1, 1, 10, member_list_array());
  get_store_element(bits, 0, 3);
  // The sign is kept: -5 fills the upper 16 bits with ones.
  EXPECT_EQ(bits, 0xFFFFFFFBu);
  EXPECT_EQ(get_short_element(WA_MEMBER_LISTS, 1, 1, 10, 3), -5);

  // A tree row takes 18 elements from element 72 (r - 1).
  std::array<uint8_t, TREE_ROW_WIDTH> row{};
  for (int c = 0; c < TREE_ROW_WIDTH; ++c) row[static_cast<size_t>(c)] = static_cast<uint8_t>('A' + c % 26);
  put_tree_row(2, row, tree_row_array());
  get_store_element(bits, 72, 5);
  EXPECT_EQ(bits, 0x44434241u);  // "ABCD"
  // A row is 70 characters: 17 elements of four carry 68, so the eighteenth holds the last two and
  // its upper half is masked off.
  get_store_element(bits, 72 + 17, 5);
  EXPECT_EQ(bits & 0xFFFFu, 0x5251u);  // characters 69 and 70: "QR"
  std::array<uint8_t, TREE_ROW_WIDTH> back{};
  get_tree_row(2, back, 5);
  EXPECT_EQ(back, row);
  EXPECT_EQ(ArrayStoreControl.access_fault, 0);
}

TEST_F(ElementAccessorsTest, DisplayNamesHaveTheirFixedLengths) {
  for (std::string_view name : DistanceMeasureNames) EXPECT_EQ(name.size(), 32u) << name;
  for (std::string_view name : AmalgamationRuleNames) EXPECT_EQ(name.size(), 38u) << name;
  EXPECT_EQ(amalgamation_rule_name(7).substr(0, 13), "Ward`s method");
  // Code 9 has no name of its own and falls back to that of rule 1.
  EXPECT_EQ(amalgamation_rule_name(9), amalgamation_rule_name(1));
}

TEST_F(ElementAccessorsTest, WorkArrayHoldsThePowerExponentsAndTheWindowPoolAtItsTop) {
  EXPECT_EQ(power_exponent_p(), 2);
  EXPECT_EQ(power_exponent_r(), 2);
  set_power_exponents(3, 1);
  EXPECT_EQ(power_exponent_p(), 3);
  EXPECT_EQ(power_exponent_r(), 1);
  EXPECT_EQ(WindowPool.base() + WINDOW_POOL_SIZE, work_array_end());
  // One past 300 objects reads as zero, not as the not-a-number of a refused matrix element, so
  // the flag is what tells it from a real mean of 0.
  EXPECT_EQ(WA_OBJECT_MEANS.get(301), 0.0);
  EXPECT_EQ(ArrayStoreControl.access_fault, 1);
}

}  // namespace
}  // namespace qex
