/*
 * Pins down the byte moves, swaps, address conversions and record sort that work on arena memory.
 * The tests lay bytes into one allocated block, run an operation and compare a copy of the result
 * with the expected bytes. The direction of a copy is part of its contract, because overlapping
 * ranges come out differently each way. A range that does not fit makes the operation return false
 * with nothing moved.
 */
#include "frame/far_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

class FarMemory : public test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // The size is in paragraphs, so the block holds 16000 bytes; the largest table sorted below
    // needs 34 slots of 16 bytes, or 544.
    block_ = alloc_dos_memory(1000);
    ASSERT_NE(block_, 0u);
  }
  // This is a view of the arena itself, so writing through it changes the block. It comes back
  // empty when the range leaves the arena.
  std::span<uint8_t> far(uint32_t offset, uint32_t n) { return set_arg_to_linear(block_ + offset, n); }
  // The bytes must fit the arena from this offset on, because std::copy does not check the size of
  // the view.
  void put(uint32_t offset, const std::vector<uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), far(offset, static_cast<uint32_t>(bytes.size())).begin());
  }
  // Returns a copy, so a later move in the arena does not alter what was read.
  std::vector<uint8_t> get(uint32_t offset, uint32_t n) {
    std::span<uint8_t> s = far(offset, n);
    return {s.begin(), s.end()};
  }
  uint32_t block_ = 0;
};

const std::vector<uint8_t> DIGITS = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

TEST_F(FarMemory, OverlappingForwardCopiesReplicateBytes) {
  put(0, DIGITS);
  // Bytes move one at a time from the lowest address. Byte 0 goes to 1, then that new value goes
  // to 2, and so on up to 9. A memmove would shift the digits instead and break this rule.
  ASSERT_TRUE(copy_linear(block_, block_ + 1, 9));
  EXPECT_EQ(get(0, 11), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10}));

  // A gap of two replicates a pair.
  put(0, DIGITS);
  ASSERT_TRUE(copy_bytes(linear_to_far(block_), linear_to_far(block_ + 2), 8));
  EXPECT_EQ(get(0, 11), (std::vector<uint8_t>{0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 10}));

  // The same within one of the program's own buffers.
  std::vector<uint8_t> own = DIGITS;
  ASSERT_TRUE(copy_bytes(std::span<const uint8_t>(own), std::span<uint8_t>(own).subspan(1), 9));
  EXPECT_EQ(own, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10}));
}

TEST_F(FarMemory, BackwardCopiesShiftOverlappingBytesIntact) {
  put(0, DIGITS);
  // The last byte moves first: 8 goes to place 9 before place 8 is overwritten by 7. Both
  // addresses still name the start of their ranges, not the end.
  ASSERT_TRUE(copy_linear_backward(block_, block_ + 1, 9));
  EXPECT_EQ(get(0, 11), (std::vector<uint8_t>{0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10}));

  std::vector<uint8_t> own = DIGITS;
  ASSERT_TRUE(copy_bytes_backward(std::span<const uint8_t>(own), std::span<uint8_t>(own).subspan(2), 8));
  EXPECT_EQ(own, (std::vector<uint8_t>{0, 1, 0, 1, 2, 3, 4, 5, 6, 7, 10}));
}

TEST_F(FarMemory, CopiesAndSwapsBetweenBuffersAndFarMemory) {
  std::array<uint8_t, 4> buffer = {1, 2, 3, 4};
  ASSERT_TRUE(copy_to_linear(buffer, block_ + 100, 4));
  std::array<uint8_t, 4> back{};
  ASSERT_TRUE(copy_from_linear(back, block_ + 100, 4));
  EXPECT_EQ(back, buffer);

  put(200, {9, 8, 7, 6});
  ASSERT_TRUE(swap_linear(block_ + 100, block_ + 200, 4));
  EXPECT_EQ(get(100, 4), (std::vector<uint8_t>{9, 8, 7, 6}));
  EXPECT_EQ(get(200, 4), (std::vector<uint8_t>{1, 2, 3, 4}));

  std::array<uint8_t, 4> mine = {5, 5, 5, 5};
  ASSERT_TRUE(swap_far_linear(mine, block_ + 100, 4));
  EXPECT_EQ(mine, (std::array<uint8_t, 4>{9, 8, 7, 6}));
  EXPECT_EQ(get(100, 4), (std::vector<uint8_t>{5, 5, 5, 5}));

  std::array<uint8_t, 3> x = {1, 2, 3}, y = {4, 5, 6};
  // The count is smaller than the arrays, so the third elements, 3 and 6, stay where they are.
  ASSERT_TRUE(swap_bytes(x, y, 2));
  EXPECT_EQ(x, (std::array<uint8_t, 3>{4, 5, 3}));
  EXPECT_EQ(y, (std::array<uint8_t, 3>{1, 2, 6}));
}

TEST_F(FarMemory, BadRangesMoveNothing) {
  put(0, DIGITS);
  std::array<uint8_t, 4> buffer = {7, 7, 7, 7};
  EXPECT_TRUE(copy_linear(block_, block_ + 1, 0));  // n = 0 copies nothing
  EXPECT_FALSE(copy_linear(0x10, block_, 4));       // the reserved page
  // Two of the four bytes would fit, but the copy is refused as a whole.
  EXPECT_FALSE(copy_linear(block_, ARENA_BYTES - 2, 4));
  EXPECT_FALSE(copy_to_linear(buffer, block_, 5));  // more than the buffer holds
  EXPECT_FALSE(copy_from_linear(buffer, block_, 5));
  EXPECT_FALSE(swap_linear(block_, 0x10, 4));
  EXPECT_EQ(get(0, 11), DIGITS);
  EXPECT_EQ(buffer, (std::array<uint8_t, 4>{7, 7, 7, 7}));
  // The view is empty, not shortened to the two bytes that exist.
  EXPECT_TRUE(set_arg_to_linear(ARENA_BYTES - 2, 4).empty());
}

TEST_F(FarMemory, LinearAddressesAndNormalisedFarPointers) {
  // A normalised pointer keeps its offset below 16: 0x12345 splits into segment 0x1234 and offset
  // 5.
  const FarPtr p = linear_to_far(0x12345);
  EXPECT_EQ(p.segment(), 0x1234);
  EXPECT_EQ(p.offset(), 0x5);
  // Segment times 16 plus offset gives 0x10000 + 0x2345. Many pairs name the same byte, so compare
  // linear addresses, not pairs.
  EXPECT_EQ(far_to_linear(FarPtr::from_seg_off(0x1000, 0x2345)), 0x12345u);
  EXPECT_EQ(far_to_linear(p), 0x12345u);
}

// The 12-character names of a directory list, in the 1-based layout the sort
// takes: the base lies one record below the first name.
TEST_F(FarMemory, SortsTwelveCharacterRecords) {
  // One name occurs twice, and another differs from it in the twelfth character alone, so the sort
  // must cope with equal records and compare to the end of the name.
  const std::vector<std::string> names = {"STUDY   .QEX", "alpha   .qex", "ZETA    .QEX", "STUDY   .QEA",
                                          "B       .QEX", "Study   .QEX", "~QEX    .1  ", "STUDY   .QEX",
                                          "A1      .QEX", "A       .QEX"};
  // The slot at the base belongs to no record; the filler shows whether the sort writes there.
  put(0, std::vector<uint8_t>(12, 0xEE));
  for (size_t i = 0; i < names.size(); ++i)
    put(12 * static_cast<uint32_t>(i + 1), {names[i].begin(), names[i].end()});
  sort_far_records(static_cast<int32_t>(names.size()), block_, 12);

  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());  // byte order: capitals before small letters
  for (size_t i = 0; i < expected.size(); ++i) {
    std::vector<uint8_t> got = get(12 * static_cast<uint32_t>(i + 1), 12);
    EXPECT_EQ(std::string(got.begin(), got.end()), expected[i]) << "record " << i + 1;
  }
  EXPECT_EQ(get(0, 12), std::vector<uint8_t>(12, 0xEE)) << "the slot below the first record is not touched";
}

TEST_F(FarMemory, SortOrdersTablesOfEverySize) {
  // The fixed seed gives the same tables on each run, so a failure can be repeated.
  std::mt19937 random(7);
  // The sizes take in the empty table, a single record and counts on either side of powers of two,
  // such as 7, 8 and 10.
  for (int32_t n : {0, 1, 2, 3, 4, 7, 8, 10, 16, 31, 33}) {
    std::vector<std::string> keys;
    for (int32_t i = 0; i < n; ++i) {
      std::string k(12, ' ');
      // The byte 0xE9 is negative where char is signed, so it reveals a sort that compares signed
      // values.
      for (char& ch : k) ch = static_cast<char>("AaBb~\xE9"[random() % 6]);
      k[0] = static_cast<char>("AB"[random() % 2]);  // many equal leading bytes
      keys.push_back(k);
    }
    // Records of 16 bytes: the key and a tail that must travel with it.
    for (int32_t i = 0; i < n; ++i) {
      std::vector<uint8_t> rec(keys[static_cast<size_t>(i)].begin(), keys[static_cast<size_t>(i)].end());
      // The tail holds the record's first position and a check value made from it; record 3
      // carries 3 and 0x59.
      for (uint8_t b : {uint8_t(i), uint8_t(i ^ 0x5A), uint8_t(0), uint8_t(0)}) rec.push_back(b);
      put(16 * static_cast<uint32_t>(i + 1), rec);
    }
    sort_far_records(n, block_, 16);

    std::vector<std::string> expected = keys;
    // Comparing as unsigned bytes puts 0xE9 after the tilde, the order the sort must give.
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
      return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                          [](char x, char y) { return uint8_t(x) < uint8_t(y); });
    });
    for (int32_t i = 0; i < n; ++i) {
      std::vector<uint8_t> rec = get(16 * static_cast<uint32_t>(i + 1), 16);
      const std::string key(rec.begin(), rec.begin() + 12);
      EXPECT_EQ(key, expected[static_cast<size_t>(i)]) << "n = " << n << ", record " << i + 1;
      // Equal keys may land in either order, so the test does not demand a certain position. It
      // follows the stored index back and asks that the key there be the same.
      const size_t from = rec[12];
      ASSERT_LT(from, keys.size());
      EXPECT_EQ(keys[from], key) << "the record's tail was separated from its key";
      // The second tail byte must match the first, which catches a tail pieced together from two
      // records.
      EXPECT_EQ(rec[13], uint8_t(from ^ 0x5A));
    }
  }
}

}  // namespace
}  // namespace qex
