// The file units: chunked and positioned transfers, the checked write with its
// user stop and recovery, and the work files.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <numeric>

#include "frame/dos_primitives.h"
#include "platform/arena.h"
#include "services/line_buffer.h"
#include "tests/services/output_fixture.h"

namespace qex::test {
namespace {

using FileUnitsTest = OutputTest;

// The i / 251 term makes bytes at equal offsets in different chunks differ. Since 32000 is a
// multiple of 256, i * 7 alone would give byte 32000 the same value as byte 0; with the term it is
// 127 against 0, so a chunk copied from the wrong offset shows up in the comparison.
std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
  return v;
}

// The range constructor takes its length from the iterators, so zero bytes in the pattern stay in
// the string instead of ending it.
std::string as_text(const std::vector<uint8_t>& v) {
  return std::string(v.begin(), v.end());
}

TEST_F(FileUnitsTest, BlockTransfersMoveChunksAndAdvanceThePosition) {
  // Reading looks for the user's break once per chunk of at most 32000 bytes.
  struct Case {
    int32_t count;
    int chunks;
  };
  // 70000 splits into 32000 + 32000 + 6000, and 32001 leaves a last chunk of one byte. 64000 and
  // 32000 are exact multiples and must not cause a further, empty chunk with its own peek.
  for (Case c : {Case{70000, 3}, Case{64000, 2}, Case{32001, 2}, Case{32000, 1}, Case{1, 1}}) {
    SCOPED_TRACE(c.count);
    const auto data = pattern(static_cast<size_t>(c.count));
    create_unit_file(UNIT_DATA, "block.dat");
    FileUnits.byte_count = c.count;
    ASSERT_EQ(write_unit_block(UNIT_DATA, data), 0);
    EXPECT_EQ(FileUnits.position(UNIT_DATA), c.count);
    EXPECT_EQ(read_file("block.dat"), as_text(data));

    // The write left the position at the end of the data, so it has to be set back before the same
    // bytes can be read.
    FileUnits.position(UNIT_DATA) = 0;
    std::vector<uint8_t> back(data.size());
    // Zeroed after the write, so that the count below covers the read alone.
    console_->peeks = 0;
    ASSERT_EQ(read_unit_block(UNIT_DATA, back), 0);
    EXPECT_EQ(back, data);
    EXPECT_EQ(console_->peeks, c.chunks);
    EXPECT_EQ(FileUnits.position(UNIT_DATA), c.count);
  }
}

// 60000 bytes need two chunks, 32000 and 28000, so the break at the second peek comes when the
// first chunk has already been read. The position must still be 100 and not 32100. The file holds
// 70000 bytes, so the read cannot run into its end and the stop can come from the break alone.
TEST_F(FileUnitsTest, BreakDuringSecondChunkLeavesThePosition) {
  write_file("big.dat", as_text(pattern(70000)));
  open_unit_file(UNIT_DATA, "big.dat");
  FileUnits.position(UNIT_DATA) = 100;
  FileUnits.byte_count = 60000;
  std::vector<uint8_t> buffer(60000);
  console_->peeks = 0;
  console_->break_at_peek = 2;
  keys({KEY_Y});
  EXPECT_EQ(read_unit_block(UNIT_DATA, buffer), 1);
  EXPECT_EQ(FileUnits.position(UNIT_DATA), 100);
  EXPECT_TRUE(prompted(" Break current action? (Y/N)"));
  EXPECT_FALSE(prompted("Internal read error"));
}

TEST_F(FileUnitsTest, PositionNeverGoesBackwards) {
  // A negative count moves its absolute value, forward.
  create_unit_file(UNIT_DATA, "neg.dat");
  const auto data = pattern(15);
  FileUnits.byte_count = -10;
  ASSERT_EQ(write_unit_block(UNIT_DATA, data), 0);
  EXPECT_EQ(FileUnits.position(UNIT_DATA), 10);
  FileUnits.byte_count = -5;
  // The second write is given bytes 10 to 14. The file equals the whole pattern just if this block
  // lands behind the first ten bytes; a position moved by -10 or -5 would put it elsewhere.
  ASSERT_EQ(write_unit_block(UNIT_DATA, std::span(data).subspan(10)), 0);
  EXPECT_EQ(FileUnits.position(UNIT_DATA), 15);
  EXPECT_EQ(read_file("neg.dat"), as_text(data));

  FileUnits.position(UNIT_DATA) = 0;
  std::vector<uint8_t> back(15);
  FileUnits.byte_count = -15;
  ASSERT_EQ(read_unit_block(UNIT_DATA, back), 0);
  EXPECT_EQ(back, data);
  EXPECT_EQ(FileUnits.position(UNIT_DATA), 15);

  // A count beyond the buffer moves the buffer, and the position says so.
  FileUnits.position(UNIT_DATA) = 0;
  // The span holds 4 bytes, so the position must end at 4, not at 1000.
  FileUnits.byte_count = 1000;
  ASSERT_EQ(read_unit_block(UNIT_DATA, std::span(back).first(4)), 0);
  EXPECT_EQ(FileUnits.position(UNIT_DATA), 4);
}

// Three of the ten bytes exist. The short read counts as a failure: the position stays at 0
// instead of moving to 3, the user answers a single prompt, and the error code is back at 0
// afterwards.
TEST_F(FileUnitsTest, ReadPastTheEndIsReportedOnce) {
  write_file("short.dat", "abc");
  open_unit_file(UNIT_DATA, "short.dat");
  FileUnits.byte_count = 10;
  std::vector<uint8_t> buffer(10);
  keys({KEY_ENTER});
  EXPECT_EQ(read_unit_block(UNIT_DATA, buffer), 1);
  EXPECT_EQ(FileUnits.position(UNIT_DATA), 0);
  EXPECT_EQ(DosError.code, 0);
  EXPECT_EQ(console_->prompts.size(), 1u);
  EXPECT_TRUE(prompted(" Internal read error"));
}

TEST_F(FileUnitsTest, ClosingLeavesInvalidAndClosedUnitsAlone) {
  // A nonzero code set beforehand shows whether close_unit did anything: it survives the three
  // calls that have nothing to close and becomes 0 after the real close below.
  DosError.code = 7;
  close_unit(0);
  close_unit(10);
  close_unit(UNIT_DATA);  // never opened
  EXPECT_EQ(DosError.code, 7);
  // A unit that was never opened has handle 0, while a closed one has -1. Code that asks whether a
  // unit is open must therefore test for a handle above 0.
  EXPECT_EQ(FileUnits.handle(UNIT_DATA), 0);
  create_unit_file(UNIT_DATA, "x.dat");
  close_unit(UNIT_DATA);
  EXPECT_EQ(FileUnits.handle(UNIT_DATA), -1);
  EXPECT_EQ(DosError.code, 0);
}

TEST_F(FileUnitsTest, PositionedTransfersUseLinearAddressesAndKeepPositions) {
  constexpr uint32_t linear = 0x20000;
  uint8_t* memory = arena().resolve(linear, 100);
  ASSERT_NE(memory, nullptr);
  // Values run from 1 to 100, so no written byte can be mistaken for the zero-filled gap in front
  // of them.
  for (int i = 0; i < 100; ++i) memory[i] = static_cast<uint8_t>(i + 1);
  create_unit_file(UNIT_GRAPH_DATA, "at.dat");
  // 33 matches none of the offsets used below, so a positioned transfer that used or updated the
  // unit's own position would be noticed.
  FileUnits.position(UNIT_GRAPH_DATA) = 33;
  const int handle = FileUnits.handle(UNIT_GRAPH_DATA);
  ASSERT_EQ(write_unit_at(handle, 50, linear, 100), 0);
  EXPECT_EQ(write_unit_at(handle, 0, linear, 0), 0);  // nothing to do
  std::string file = read_file("at.dat");
  ASSERT_EQ(file.size(), 150u);
  EXPECT_EQ(file.substr(0, 50), std::string(50, '\0'));
  EXPECT_EQ(static_cast<uint8_t>(file[50]), 1);
  EXPECT_EQ(static_cast<uint8_t>(file[149]), 100);

  std::memset(memory, 0, 100);
  // The block began at file offset 50, so offset 60 holds its eleventh byte: 11 comes first and 20
  // last.
  ASSERT_EQ(read_unit_at(handle, 60, linear, 10), 0);
  EXPECT_EQ(memory[0], 11);
  EXPECT_EQ(memory[9], 20);
  EXPECT_EQ(FileUnits.position(UNIT_GRAPH_DATA), 33);

  keys({KEY_ENTER});
  // The file ends at 150, which leaves five of the ten bytes asked for at 145; a partial
  // positioned read is reported as an error too.
  EXPECT_EQ(read_unit_at(handle, 145, linear, 10), 1);
  EXPECT_TRUE(prompted(" Internal read error"));
}

TEST_F(FileUnitsTest, WorkFileNameFollowsTheWorkFileLocation) {
  std::filesystem::create_directory(path("data"));
  std::filesystem::create_directory(path("wd"));
  // name is the path as the program stores it, with backslashes; host is the same path as found on
  // disk.
  struct Case {
    int16_t location;
    const char* input;
    const char* work_dir;
    const char* name;
    const char* host;
  };
  // Location 1 puts the file in the input file's directory, 2 in the work directory, and 3 uses
  // the bare name. Where the chosen directory is empty, 1 and 2 also fall back to the bare name;
  // the second case shows that location 1 then ignores the work directory.
  for (Case c : {Case{1, "data\\STUDY.QEX", "", "data\\~qex.4", "data/~qex.4"},
                 Case{1, "STUDY.QEX", "wd\\", "~qex.4", "~qex.4"},
                 Case{2, "data\\STUDY.QEX", "wd\\", "wd\\~qex.4", "wd/~qex.4"},
                 Case{2, "data\\STUDY.QEX", "", "~qex.4", "~qex.4"},
                 Case{3, "data\\STUDY.QEX", "wd\\", "~qex.4", "~qex.4"}}) {
    SCOPED_TRACE(c.name);
    Session.work_file_location = c.location;
    Session.input_file_name.assign(c.input);
    Session.work_directory.assign(c.work_dir);
    ASSERT_EQ(create_work_file(UNIT_GRAPH_DATA, 95000), 0);
    EXPECT_EQ(WorkFileNames[3].trimmed(), c.name);
    // lstat describes the entry itself, so a symbolic link would not pass as the file it points
    // to.
    struct stat st {};
    ASSERT_EQ(::lstat(path(c.host).c_str(), &st), 0);
    // The file is made one byte longer than the size asked for, 95000 + 1.
    EXPECT_EQ(st.st_size, 95001);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(FileUnits.position(UNIT_GRAPH_DATA), 0);
    // Several cases share the name ~qex.4, so the file must be gone before the next one starts.
    ASSERT_EQ(delete_scratch_files(), 0);
    EXPECT_FALSE(exists(c.host));
  }
}

TEST_F(FileUnitsTest, WorkFileRefusesALinkAndLeavesItsTargetAlone) {
  Session.work_file_location = 3;
  write_file("victim", "keep me");
  // The link target is relative and resolves beside the link, to the file just written. Opening
  // the work file through the link would overwrite or resize that file.
  ASSERT_EQ(::symlink("victim", path("~qex.2").c_str()), 0);
  keys({KEY_ENTER});
  EXPECT_EQ(create_work_file(UNIT_ARRAY_STORE, 1000), 1);
  EXPECT_TRUE(prompted(" Unable to open work file"));
  EXPECT_EQ(FileUnits.handle(UNIT_ARRAY_STORE), -1);
  EXPECT_EQ(read_file("victim"), "keep me");
  EXPECT_EQ(DosError.code, 0);
}

TEST_F(FileUnitsTest, RecreatingAWorkFileReplacesTheOldOne) {
  Session.work_file_location = 3;
  ASSERT_EQ(create_work_file(UNIT_ARRAY_STORE, 10), 0);
  // The first file's unit is still open here. A size of 21 below, 20 + 1, shows that nothing of
  // the first file's 11 bytes was kept in front.
  ASSERT_EQ(create_work_file(UNIT_ARRAY_STORE, 20), 0);
  EXPECT_EQ(std::filesystem::file_size(path("~qex.2")), 21u);
  EXPECT_GT(FileUnits.handle(UNIT_ARRAY_STORE), 0);
  // A work file whose unit was closed early still goes at the end.
  ASSERT_EQ(create_work_file(UNIT_GRAPH_DATA, 5), 0);
  close_unit(UNIT_GRAPH_DATA);
  delete_scratch_files();
  EXPECT_FALSE(exists("~qex.2"));
  EXPECT_FALSE(exists("~qex.4"));
}

TEST_F(FileUnitsTest, FullDiskShowsWhenTheWorkFileIsMade) {
  Session.work_file_location = 3;
  // A file-size limit makes the reservation fail as a full disk would.
  struct sigaction ignore {
  }, old{};
  // Passing the file-size limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the system call returns an error that the code under test can handle.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old), 0);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Lowering just the soft limit lets the process raise it again; an unprivileged process could
  // not restore a lowered hard limit.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  keys({KEY_ENTER, KEY_ENTER});
  const int result = create_work_file(UNIT_GRAPH_DATA, 95000);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &old, nullptr);
  // The checks wait until the limit and the signal action are restored. Both apply to the whole
  // process, and a failing ASSERT returns at once, which would leave them in force for later
  // tests.
  EXPECT_EQ(result, 1);
  ASSERT_EQ(console_->prompts.size(), 2u);
  EXPECT_TRUE(prompted(" Internal write error"));
  EXPECT_NE(console_->prompts[1].find(" Insufficient disk space for next file.  Check disk space."),
            std::string::npos);
  EXPECT_EQ(DosError.code, 0);
  delete_scratch_files();
  EXPECT_FALSE(exists("~qex.4"));
}

TEST_F(FileUnitsTest, UserStopMarksTheOutputAndWritesNothingMore) {
  open_disk_output("report.txt");
  const std::string block = "a line\r\n";
  FileUnits.byte_count = static_cast<int32_t>(block.size());
  // The Ctrl-C is already waiting when the write starts, and the Y confirms the stop.
  type_ahead({KEY_CTRL_C});
  keys({KEY_Y});
  EXPECT_EQ(write_unit_checked(UNIT_OUTPUT_FILE,
                               std::span(reinterpret_cast<const uint8_t*>(block.data()), block.size())),
            1);
  EXPECT_EQ(read_file("report.txt"), "\r\nTerminated by user");
  EXPECT_EQ(OutputStop.on, 1);
  // The mark is 20 bytes long: CR, LF and 18 characters. The 8-byte block itself is not written,
  // and byte_count must be back at 8 although the mark was written in between.
  EXPECT_EQ(FileUnits.position(UNIT_OUTPUT_FILE), 20);
  EXPECT_EQ(FileUnits.byte_count, static_cast<int32_t>(block.size()));

  // While the stop holds, printed lines are dropped.
  put_print_text(1, 5, "after");
  EXPECT_EQ(print_line(), 0);
  EXPECT_EQ(read_file("report.txt"), "\r\nTerminated by user");
}

TEST_F(FileUnitsTest, UserStopOnThePrinter) {
  Session.output_mode = 3;
  PrintLayout.output_unit = UNIT_PRINTER;
  open_unit_file(UNIT_PRINTER, "prn");
  ASSERT_GT(FileUnits.handle(UNIT_PRINTER), 0);
  FileUnits.byte_count = 3;
  type_ahead({KEY_CTRL_C});
  keys({KEY_Y});
  const uint8_t block[] = {'a', 'b', 'c'};
  EXPECT_EQ(write_unit_checked(UNIT_PRINTER, block), 1);
  EXPECT_EQ(printer_->printed, "\r\nTerminated by user");
  EXPECT_EQ(OutputStop.on, 1);
  // The unit name must reach the printer and not create a disk file called prn.
  EXPECT_FALSE(exists("prn"));
}

TEST_F(FileUnitsTest, WrittenAfterAPrinterFailureToTheNewDiskFile) {
  // The printer fails; the user redirects to a disk file, and the block that
  // failed is written there, not to the printer unit that was just closed.
  Session.output_mode = 3;
  PrintLayout.output_unit = UNIT_PRINTER;
  open_unit_file(UNIT_PRINTER, "prn");
  // The printer stops after two bytes, yet the disk file must receive all ten characters, not just
  // the eight that were left.
  printer_->take_before_stop = 2;
  printer_->stop_status = PRINTER_IO_ERROR;
  FakeFileDialog::install({"redirect.txt"});
  keys({KEY_Y});
  const std::string block = "0123456789";
  FileUnits.byte_count = 10;
  EXPECT_EQ(write_unit_checked(UNIT_PRINTER, std::span(reinterpret_cast<const uint8_t*>(block.data()), 10)),
            0);
  EXPECT_TRUE(prompted(" Printer is not available, redirect output to a disk file? (Y/N)"));
  EXPECT_EQ(read_file("redirect.txt"), block);
  EXPECT_EQ(Session.output_mode, 2);
  EXPECT_EQ(PrintLayout.output_unit, UNIT_OUTPUT_FILE);
  EXPECT_EQ(FileUnits.handle(UNIT_PRINTER), -1);
  EXPECT_EQ(FileUnits.position(UNIT_OUTPUT_FILE), 10);
  EXPECT_EQ(OutputChannel.file_name.trimmed(), "redirect.txt");
  EXPECT_FALSE(exists("prn"));
}

TEST_F(FileUnitsTest, OtherUnitsFailWithoutRecovery) {
  // On Linux /dev/full opens normally but fails each write with "no space left", so the error
  // arises in the write and not in the open.
  open_unit_file(UNIT_GRAPH_DATA, "/dev/full");
  ASSERT_GT(FileUnits.handle(UNIT_GRAPH_DATA), 0);
  FileUnits.byte_count = 4;
  const uint8_t block[] = {1, 2, 3, 4};
  keys({KEY_ENTER});
  EXPECT_EQ(write_unit_checked(UNIT_GRAPH_DATA, block), 1);
  // One prompt means that the error was reported without an offer to redirect the output, unlike
  // the printer case above.
  ASSERT_EQ(console_->prompts.size(), 1u);
  EXPECT_TRUE(prompted(" Internal write error"));
  EXPECT_EQ(FileUnits.position(UNIT_GRAPH_DATA), 0);
}

TEST_F(FileUnitsTest, WarningNamesTheLostFile) {
  // Text is left in the line buffer on purpose, so that the blank line checked at the end proves
  // the warning cleared it.
  put_print_text(1, 4, "junk");
  keys({KEY_ENTER});
  warn_file_inaccessible("data\\STUDY.QEX");
  EXPECT_TRUE(prompted("WARNING: file data\\STUDY.QEX can no longer be accessed"));
  EXPECT_EQ(LineBuffer.text(1, 127), std::string(127, ' '));
}

}  // namespace
}  // namespace qex::test
