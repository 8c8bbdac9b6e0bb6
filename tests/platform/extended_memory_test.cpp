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
  EXPECT_EQ(extended_memory_size_setting("-5"), EXTENDED_MEMORY_DEFAULT_BYTES);
  EXPECT_EQ(extended_memory_size_setting("12k"), EXTENDED_MEMORY_DEFAULT_BYTES);
  EXPECT_EQ(extended_memory_size_setting("99999999999"), EXTENDED_MEMORY_MAX_BYTES);
}

TEST_F(ExtendedMemoryTest, BlocksComeZeroedUntilThePoolIsSpentAndGoBack) {
  reset_extended_memory(1000);
  uint8_t* a = allocate_extended_memory(600);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[599], 0);
  EXPECT_EQ(extended_memory_free_bytes(), 400u);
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
}

TEST_F(ExtendedMemoryTest, APoolOfNothingIsOff) {
  reset_extended_memory(0);
  EXPECT_EQ(extended_memory_free_bytes(), 0u);
  EXPECT_EQ(allocate_extended_memory(1), nullptr);
}

}  // namespace
}  // namespace qex
