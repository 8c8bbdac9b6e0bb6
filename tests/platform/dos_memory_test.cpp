#include "platform/dos_memory.h"

#include <gtest/gtest.h>

namespace qex {
namespace {

// 128 KiB of DOS memory: paragraphs 256 (the first header, behind the reserved
// page) to 8191, so the first block starts at segment 257 and the largest free
// block is 8192 - 256 - 1 paragraphs.
constexpr uint32_t MEMORY_BYTES = 0x20000;
constexpr uint16_t FIRST_SEGMENT = 257;
constexpr uint16_t ALL_FREE = 8192 - 256 - 1;

class DosMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(init_arena());
    ASSERT_GE(arena().size(), MEMORY_BYTES);
    reset_dos_memory(MEMORY_BYTES);
  }
  void TearDown() override { reset_dos_memory(); }

  uint16_t alloc(uint32_t paragraphs) {
    uint16_t err = 0;
    uint16_t seg = dos_allocate(paragraphs, err);
    EXPECT_EQ(err, 0) << "allocating " << paragraphs;
    return seg;
  }
  void release(uint16_t seg) {
    uint16_t err = 0;
    EXPECT_TRUE(dos_free(seg, err));
    EXPECT_EQ(err, 0);
  }
};

TEST_F(DosMemory, FirstFitWithOneHeaderParagraphPerBlock) {
  EXPECT_EQ(dos_largest_free_paragraphs(), ALL_FREE);
  const uint16_t a = alloc(10), b = alloc(20);
  EXPECT_EQ(a, FIRST_SEGMENT);
  EXPECT_EQ(b, FIRST_SEGMENT + 11);  // behind a and b's own header
  EXPECT_EQ(dos_largest_free_paragraphs(), ALL_FREE - 11 - 21);

  // The hole a leaves is taken first by anything that fits in it.
  release(a);
  const uint16_t c = alloc(5);
  EXPECT_EQ(c, FIRST_SEGMENT);
  const uint16_t d = alloc(4);  // the rest of the hole: 10 - 5 - 1 header
  EXPECT_EQ(d, FIRST_SEGMENT + 6);
  EXPECT_EQ(alloc(1), b + 21);  // the hole is full: the block lands behind b

  // Giving everything back joins the pieces into one block again.
  release(b);
  release(c);
  release(d);
  release(b + 21);
  EXPECT_EQ(dos_largest_free_paragraphs(), ALL_FREE);
}

TEST_F(DosMemory, RefusalsLeaveMemoryAndOtherBlocksAlone) {
  const uint16_t all = alloc(ALL_FREE);
  EXPECT_EQ(dos_largest_free_paragraphs(), 0);
  uint16_t err = 0;
  EXPECT_EQ(dos_allocate(1, err), 0);
  EXPECT_EQ(err, DOS_NO_MEMORY);
  err = 0;
  EXPECT_EQ(dos_allocate(DOS_MAX_PARAGRAPHS + 1, err), 0);
  EXPECT_EQ(err, DOS_NO_MEMORY);
  EXPECT_EQ(dos_block_paragraphs(all), ALL_FREE);

  for (uint16_t bad : {uint16_t(0), uint16_t(all + 1), uint16_t(FIRST_SEGMENT - 1)}) {
    err = 0;
    EXPECT_FALSE(dos_free(bad, err)) << bad;
    EXPECT_EQ(err, DOS_INVALID_BLOCK) << bad;
  }
  release(all);
  err = 0;
  EXPECT_FALSE(dos_free(all, err));  // twice
  EXPECT_EQ(err, DOS_INVALID_BLOCK);
}

TEST_F(DosMemory, SuccessLeavesTheErrorWordAlone) {
  uint16_t err = 77;
  const uint16_t seg = dos_allocate(3, err);
  EXPECT_TRUE(dos_resize(seg, 5, err));
  EXPECT_TRUE(dos_free(seg, err));
  EXPECT_EQ(err, 77);
}

TEST_F(DosMemory, ResizeInPlace) {
  const uint16_t a = alloc(10);
  uint16_t err = 0;
  // Growing takes from the free memory behind; shrinking gives it back.
  EXPECT_TRUE(dos_resize(a, 100, err));
  EXPECT_EQ(dos_block_paragraphs(a), 100);
  EXPECT_EQ(dos_largest_free_paragraphs(), ALL_FREE - 101);
  EXPECT_TRUE(dos_resize(a, 10, err));
  EXPECT_EQ(dos_largest_free_paragraphs(), ALL_FREE - 11);

  // A block right behind stops it growing; the block stays as it was.
  const uint16_t b = alloc(10);
  EXPECT_FALSE(dos_resize(a, 11, err));
  EXPECT_EQ(err, DOS_NO_MEMORY);
  EXPECT_EQ(dos_block_paragraphs(a), 10);
  EXPECT_EQ(dos_block_paragraphs(b), 10);

  // Growing into a freed neighbour joins it.
  release(b);
  err = 0;
  EXPECT_TRUE(dos_resize(a, 15, err));
  EXPECT_EQ(err, 0);
  EXPECT_EQ(alloc(1), a + 16);

  err = 0;
  EXPECT_FALSE(dos_resize(a + 1, 1, err));
  EXPECT_EQ(err, DOS_INVALID_BLOCK);
}

TEST_F(DosMemory, CoversNoMoreThanTheArena) {
  reset_dos_memory(0xFFFFFFF0u);
  EXPECT_EQ(dos_largest_free_paragraphs(), arena().size() / 16 - 256 - 1);
}

}  // namespace
}  // namespace qex
