/*
 * Checks a memory pool that is limited by a byte count: how a text setting becomes its size, how
 * blocks use the count up and give it back, and that a size of 0 turns it off. The pool is shared
 * by the whole process, so a test that allocates first sets its size, and TearDown puts it back to
 * 0.
 */
#include "platform/extended_memory.h"

#include <gtest/gtest.h>

namespace qex {
namespace {

class ExtendedMemoryTest : public ::testing::Test {
 protected:
  void TearDown() override { reset_extended_memory(0); }
};

TEST_F(ExtendedMemoryTest, TheSettingGivesThePoolSize) {
  EXPECT_EQ(extended_memory_size_setting(nullptr), EXTENDED_MEMORY_DEFAULT_BYTES);
  EXPECT_EQ(extended_memory_size_setting(""), EXTENDED_MEMORY_DEFAULT_BYTES);
  EXPECT_EQ(extended_memory_size_setting("0"), 0u);
  EXPECT_EQ(extended_memory_size_setting("65536"), 65536u);
  EXPECT_EQ(extended_memory_size_setting("0x100"), 256u);
  // Text that is not wholly a non-negative number gives the default, while a number that is too
  // large is cut to the maximum.
  EXPECT_EQ(extended_memory_size_setting("-5"), EXTENDED_MEMORY_DEFAULT_BYTES);
  EXPECT_EQ(extended_memory_size_setting("12k"), EXTENDED_MEMORY_DEFAULT_BYTES);
  EXPECT_EQ(extended_memory_size_setting("99999999999"), EXTENDED_MEMORY_MAX_BYTES);
}

TEST_F(ExtendedMemoryTest, BlocksComeUntilThePoolIsSpentAndGoBack) {
  reset_extended_memory(1000);
  uint8_t* a = allocate_extended_memory(600);
  ASSERT_NE(a, nullptr);
  a[0] = 1;
  a[599] = 2;  // all of it is there
  EXPECT_EQ(extended_memory_free_bytes(), 400u);
  // One byte more than the 400 left is refused whole, and the count stays as it was.
  EXPECT_EQ(allocate_extended_memory(401), nullptr);
  uint8_t* b = allocate_extended_memory(400);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(extended_memory_free_bytes(), 0u);
  free_extended_memory(a);
  EXPECT_EQ(extended_memory_free_bytes(), 600u);
  free_extended_memory(a);  // no longer a block: ignored
  free_extended_memory(nullptr);
  EXPECT_EQ(extended_memory_free_bytes(), 600u);
  EXPECT_EQ(allocate_extended_memory(0), nullptr);
  // The memory given back serves the next block that fits in it; the pool
  // counts what is asked for.
  uint8_t* c = allocate_extended_memory(500);
  EXPECT_EQ(c, a);
  EXPECT_EQ(extended_memory_free_bytes(), 100u);
  free_extended_memory(c);
  free_extended_memory(b);
  EXPECT_EQ(extended_memory_free_bytes(), 1000u);
}

TEST_F(ExtendedMemoryTest, APoolOfNothingIsOff) {
  reset_extended_memory(0);
  EXPECT_EQ(extended_memory_free_bytes(), 0u);
  EXPECT_EQ(allocate_extended_memory(1), nullptr);
}

}  // namespace
}  // namespace qex
