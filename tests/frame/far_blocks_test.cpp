/*
 * Checks how DOS memory is handed out and taken back at three levels: the table of far blocks, the
 * window pool, and the plain wrappers beneath. Far blocks are asked for in bytes and the other two
 * in paragraphs of 16 bytes. Results are checked from outside, through the free paragraph count
 * and the size DOS holds for a block's segment. Several tests shrink the memory first, so that
 * running short is exact.
 */
#include <gtest/gtest.h>

#include <string>

#include "frame/dos_primitives.h"
#include "frame/window_stack.h"
#include "platform/dos_memory.h"
#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

using FarBlocks = test::HeadlessTest;

// The division drops the low four bits, so the result names a block only when the address is its
// paragraph-aligned start.
uint16_t segment(uint32_t linear) {
  return static_cast<uint16_t>(linear / 16);
}

TEST_F(FarBlocks, RequestsAreRoundedUpToWholeParagraphs) {
  const uint16_t all_free = get_free_paragraphs();
  const struct {
    int32_t bytes;
    // Sizes round up, so 17 bytes take 2 paragraphs, and a request for 0 bytes still takes one.
    int32_t paragraphs;
  } cases[] = {{1, 1}, {16, 1}, {17, 2}, {0, 1}, {32, 2}, {33, 3}, {16000, 1000}};
  int slot = 0;
  for (const auto& c : cases) {
    uint32_t out = 0;
    ASSERT_EQ(alloc_far_block(c.bytes, out), 0) << c.bytes;
    EXPECT_EQ(out % 16, 0u);
    EXPECT_EQ(dos_block_paragraphs(segment(out)), c.paragraphs) << c.bytes << " bytes";
    // Slots fill in order from the first, so the table must be empty when the test starts.
    EXPECT_EQ(FarBlockTable.slots[slot++], out);
  }
  EXPECT_EQ(DosError.code, 0);
  EXPECT_EQ(backend().beeps, 0);

  free_all_far_blocks();
  for (uint32_t s : FarBlockTable.slots) EXPECT_EQ(s, 0u);
  EXPECT_EQ(get_free_paragraphs(), all_free) << "every block went back to DOS";
}

TEST_F(FarBlocks, AllTenSlotsTakenRefusesSilently) {
  for (int i = 0; i < FAR_BLOCK_SLOTS; ++i) {
    uint32_t out = 0;
    ASSERT_EQ(alloc_far_block(100, out), 0);
  }
  uint32_t out = 12345;
  EXPECT_EQ(alloc_far_block(100, out), 1);  // no message: the empty key script would throw
  EXPECT_EQ(out, 12345u);
  EXPECT_EQ(backend().beeps, 0);

  // Freeing one gives back the last slot only, which the next block takes again.
  const uint32_t last = FarBlockTable.slots[FAR_BLOCK_SLOTS - 1];
  const uint32_t before = FarBlockTable.slots[FAR_BLOCK_SLOTS - 2];
  EXPECT_EQ(free_far_blocks(true), 0);
  EXPECT_EQ(FarBlockTable.slots[FAR_BLOCK_SLOTS - 1], 0u);
  EXPECT_EQ(FarBlockTable.slots[FAR_BLOCK_SLOTS - 2], before);
  // A size of -1 means that no block starts at this segment any more.
  EXPECT_EQ(dos_block_paragraphs(segment(last)), -1);
  ASSERT_EQ(alloc_far_block(100, out), 0);
  EXPECT_EQ(FarBlockTable.slots[FAR_BLOCK_SLOTS - 1], out);

  free_all_far_blocks();
  // The odd code is planted to show that the call clears it even when it finds nothing to free and
  // returns 1.
  DosError.code = 99;
  EXPECT_EQ(free_far_blocks(false), 1);  // nothing left to free
  EXPECT_EQ(DosError.code, 0);
}

TEST_F(FarBlocks, ShortMemoryWarnsWithMessageEight) {
  reset_dos_memory(64 * 1024);
  // The free memory is one stretch, so this is the largest request that fits; one byte more rounds
  // up to a paragraph that is not there.
  const int32_t largest = int32_t{get_free_paragraphs()} * 16;
  // This is the Enter key, which answers the warning. The script being empty afterwards proves
  // that the message waited for it.
  script({0x1C0D});
  backend().program_mode = true;
  backend().screen_out_path = path("wait.txt");

  uint32_t out = 7;
  EXPECT_EQ(alloc_far_block(largest + 1, out), 1);
  EXPECT_NE(read_file("wait.txt").find(" Out of DOS work space "), std::string::npos);
  EXPECT_TRUE(backend().script.empty());
  EXPECT_EQ(backend().beeps, 1);
  EXPECT_EQ(out, 7u);
  EXPECT_EQ(FarBlockTable.slots[0], 0u);

  EXPECT_EQ(alloc_far_block(largest, out), 0);  // exactly what is free still fits
  EXPECT_EQ(get_free_paragraphs(), 0);
  EXPECT_EQ(backend().beeps, 1);
}

TEST_F(FarBlocks, WarnIfNoMemoryOnlyWhenTheFlagIsSet) {
  EXPECT_EQ(warn_if_no_memory(false), 0);
  EXPECT_EQ(backend().beeps, 0);
  script({0x1C0D});
  EXPECT_EQ(warn_if_no_memory(true), 1);
  EXPECT_EQ(backend().beeps, 1);
  EXPECT_TRUE(backend().script.empty());
}

TEST_F(FarBlocks, WindowPoolFromDosGoesBackAtExit) {
  const uint16_t all_free = get_free_paragraphs();
  EXPECT_EQ(alloc_window_pool(1300), 20800u);
  EXPECT_EQ(WindowPool.from_dos, 1);
  // 1300 paragraphs are 20800 bytes, and level 1 starts at the last of them, base + 20799.
  EXPECT_EQ(WindowPool.levels[1], WindowPool.base() + 20800 - 1);
  DosError.code = 5;
  free_window_pool_block();
  EXPECT_EQ(WindowPool.base(), 0u);
  EXPECT_EQ(DosError.code, 0);
  EXPECT_EQ(get_free_paragraphs(), all_free);

  // A pool in the program's own storage is not DOS's to take back.
  const uint32_t own = alloc_dos_memory(WINDOW_POOL_SIZE / 16);
  set_window_pool(own);
  free_window_pool_block();
  // The pool is let go, its base back at 0, but the block keeps its full size because DOS did not
  // supply it through alloc_window_pool.
  EXPECT_EQ(dos_block_paragraphs(segment(own)), int32_t{WINDOW_POOL_SIZE / 16});
  EXPECT_EQ(WindowPool.base(), 0u);
}

TEST_F(FarBlocks, WindowPoolFromShortMemoryTakesWhatThereIs) {
  reset_dos_memory(ARENA_RESERVED_BYTES + 16 + 800 * 16);  // 800 paragraphs behind one header
  // The pool settles for less than it asked: 800 paragraphs, or 12800 bytes, instead of 1300. With
  // nothing left, the next call returns 0 and leaves the base at 0.
  EXPECT_EQ(alloc_window_pool(1300), 800u * 16);
  EXPECT_EQ(get_free_paragraphs(), 0);
  EXPECT_EQ(alloc_window_pool(1300), 0u);
  EXPECT_EQ(WindowPool.base(), 0u);
}

TEST_F(FarBlocks, DosMemoryWrappersReportThroughDosError) {
  DosError.code = 0;
  const uint32_t a = alloc_dos_memory(10);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(a % 16, 0u);
  resize_dos_memory(a, 20);
  EXPECT_EQ(DosError.code, 0);
  EXPECT_EQ(dos_block_paragraphs(segment(a)), 20);

  free_dos_memory(a + 8);  // not a block's start
  EXPECT_EQ(DosError.code, DOS_INVALID_BLOCK);
  DosError.code = 0;
  free_dos_memory(a);
  EXPECT_EQ(DosError.code, 0);
  // Freeing the same block twice is reported like a wrong address.
  free_dos_memory(a);
  EXPECT_EQ(DosError.code, DOS_INVALID_BLOCK);

  DosError.code = 0;
  // Unlike the window pool, this wrapper does not settle for less: one paragraph too many gives
  // address 0 and an error code.
  EXPECT_EQ(alloc_dos_memory(get_free_paragraphs() + 1), 0u);
  EXPECT_EQ(DosError.code, DOS_NO_MEMORY);
}

}  // namespace
}  // namespace qex
