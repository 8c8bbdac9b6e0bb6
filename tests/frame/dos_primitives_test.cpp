/*
 * Runs the DOS-style file calls on files the fixture writes and reads back, moving the data
 * through a block of arena memory. Failures show in DosError.code, which success leaves alone, so
 * the tests set it to 0 before the calls they judge. Offsets are passed with each transfer,
 * counted from the start of the file.
 */
#include "frame/dos_primitives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/far_memory.h"
#include "platform/dos_files.h"
#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

class DosFileWrappers : public test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    block_ = alloc_dos_memory(16);
    ASSERT_NE(block_, 0u);
  }
  std::string far_text(uint32_t n) {
    std::span<uint8_t> bytes = set_arg_to_linear(block_, n);
    return std::string(bytes.begin(), bytes.end());
  }
  // The text must fit the block's 16 paragraphs, 256 bytes, since memcpy checks no bounds.
  void put_far_text(std::string_view text) {
    std::span<uint8_t> bytes = set_arg_to_linear(block_, static_cast<uint32_t>(text.size()));
    std::memcpy(bytes.data(), text.data(), text.size());
  }
  uint32_t block_ = 0;
};

TEST_F(DosFileWrappers, OpenFindsTheNameWhateverItsCase) {
  write_file("STUDY.qex", "abcdef");
  DosError.code = 0;
  const int h = open_dos_file("study.QEX                               ");  // a padded 40-character field
  ASSERT_GE(h, 0);
  // From offset 2 of six bytes, four remain. The short count is no error: the code is still 0
  // after the close.
  EXPECT_EQ(read_file_block(h, 2, block_, 10), 4);  // short at the end of the file
  EXPECT_EQ(far_text(4), "cdef");
  close_dos_file(h);
  EXPECT_EQ(DosError.code, 0);

  delete_dos_file("Study.Qex");
  EXPECT_EQ(DosError.code, 0);
  EXPECT_FALSE(exists("STUDY.qex"));
}

TEST_F(DosFileWrappers, ZeroLengthWriteCutsTheFileAtThePosition) {
  DosError.code = 0;
  const int h = create_dos_file("out.dat");
  ASSERT_GE(h, 0);
  put_far_text("0123456789");
  EXPECT_EQ(write_file_block(h, 0, block_, 10), 10);
  // A write of no bytes at offset 4 sets the file's length to 4, as in DOS, so "456789" is lost.
  EXPECT_EQ(write_file_block(h, 4, block_, 0), 0);
  close_dos_file(h);
  EXPECT_EQ(DosError.code, 0);
  EXPECT_EQ(read_file("out.dat"), "0123");
}

TEST_F(DosFileWrappers, RenameNeverReplacesAFile) {
  write_file("a.txt", "old a");
  write_file("b.txt", "old b");
  DosError.code = 0;
  rename_dos_file("a.txt", "b.txt");
  EXPECT_EQ(DosError.code, DOS_ACCESS_DENIED);
  EXPECT_EQ(read_file("a.txt"), "old a");
  EXPECT_EQ(read_file("b.txt"), "old b");

  DosError.code = 0;
  // The source is found although its case differs, and the rename works because no c.txt exists
  // yet.
  rename_dos_file("A.TXT", "c.txt");
  EXPECT_EQ(DosError.code, 0);
  EXPECT_FALSE(exists("a.txt"));
  EXPECT_EQ(read_file("c.txt"), "old a");
}

TEST_F(DosFileWrappers, FailuresSetDosErrorAndSuccessLeavesIt) {
  DosError.code = 0;
  EXPECT_LT(open_dos_file("missing.qex"), 0);
  EXPECT_EQ(DosError.code, DOS_FILE_NOT_FOUND);
  DosError.code = 0;
  // A drive prefix gives the path error, not the missing-file error above.
  EXPECT_LT(open_dos_file("C:STUDY.QEX"), 0);
  EXPECT_EQ(DosError.code, DOS_PATH_NOT_FOUND);
  DosError.code = 0;
  close_dos_file(9999);
  EXPECT_EQ(DosError.code, DOS_INVALID_HANDLE);

  // Codes survive later calls that succeed, so a caller may test after a run of them.
  write_file("x.dat", "xyz");
  const int h = open_dos_file("x.dat");
  ASSERT_GE(h, 0);
  EXPECT_EQ(read_file_block(h, 0, block_, 3), 3);
  close_dos_file(h);
  EXPECT_EQ(DosError.code, DOS_INVALID_HANDLE);
}

TEST_F(DosFileWrappers, TransfersOutsideTheArenaMoveNothing) {
  write_file("x.dat", "xyz");
  const int h = open_dos_file("x.dat");
  ASSERT_GE(h, 0);
  DosError.code = 0;
  EXPECT_EQ(read_file_block(h, 0, 0x10, 3), 0);  // in the reserved page
  EXPECT_NE(DosError.code, 0);
  DosError.code = 0;
  // One of the three bytes would still lie inside the arena, yet the transfer is refused whole,
  // not cut to one.
  EXPECT_EQ(write_file_block(h, 0, ARENA_BYTES - 1, 3), 0);
  EXPECT_NE(DosError.code, 0);
  close_dos_file(h);
  EXPECT_EQ(read_file("x.dat"), "xyz");
}

}  // namespace
}  // namespace qex
