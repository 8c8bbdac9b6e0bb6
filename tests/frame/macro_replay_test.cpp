// Replaying saved macros and command files: comments skipped, the replay
// interrupted, the job record at the head of a command file, and the end of
// a command-file run that met an error.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frame/key_reader.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/settings_file.h"
#include "frame/video.h"
#include "services/file_units.h"
#include "tests/frame/key_test_support.h"

namespace qex::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

using MacroReplayTest = KeyReaderTest;

// Comments in braces are skipped, but a 7Bh after a 0 is a scan code; a 0
// after a 0 is a scan code too, so a brace behind it opens a comment again.
TEST_F(MacroReplayTest, ReplayDeliversTheBytesOutsideComments) {
  write_file("qexAlt03.mac", "a{note}" + bytes({0x00, 0x7B}) + "b" + bytes({0x00, 0x00}) + "{x}c");
  script({k_alt_f(3), k('z')});
  EXPECT_EQ(read_bytes(8), "a" + bytes({0x00, 0x7B}) + "b" + bytes({0x00, 0x00}) + "cz");
  EXPECT_EQ(MacroState.replaying, 0);
  EXPECT_EQ(MacroState.comment_count, 2);
  EXPECT_EQ(FileUnits.handle(UNIT_MACRO), -1);
}

TEST_F(MacroReplayTest, MissingMacroIsReported) {
  script({k_alt_f(3), k('x'), k('a')});
  EXPECT_EQ(read_bytes(1), "a");
  EXPECT_THAT(row_at_wait(1, 25), StartsWith(" Macro qexAlt03.mac not found"));
  EXPECT_EQ(MacroState.replaying, 0);
}

// A break key typed during the replay is found behind other keys; "y" stops
// the replay and the keyboard takes over.
TEST_F(MacroReplayTest, BreakKeyInterruptsTheReplay) {
  write_file("qexAlt01.mac", "abc");
  script({k_alt_f(1), k('y'), k('z')});
  EXPECT_EQ(read_bytes(1), "a");
  type_ahead({k('q'), KEY_CTRL_C});
  EXPECT_EQ(read_bytes(1), "z");
  EXPECT_EQ(MacroState.replaying, 0);
  EXPECT_THAT(row_at_wait(1, 2), HasSubstr(" Executing macro AltF01 "));
  EXPECT_THAT(row_at_wait(1, 25), StartsWith(" INTERRUPT macro? (Y/N)"));
}

TEST_F(MacroReplayTest, BreakKeyAnsweredNoLetsTheReplayGoOn) {
  write_file("qexAlt01.mac", "abc");
  script({k_alt_f(1), k('n')});
  EXPECT_EQ(read_bytes(1), "a");
  type_ahead({KEY_CTRL_C});
  EXPECT_EQ(read_bytes(2), "bc");
}

// One 81-byte settings line.
std::string settings_line(const std::string& text = "") {
  std::string l = text;
  l.resize(79, ' ');
  return l + "\r\n";
}

std::string number_field(long value, int width) {
  std::string v = std::to_string(value);
  return std::string(static_cast<size_t>(width) - v.size(), ' ') + v;
}

// A settings file whose line 8 names a command file being replayed.
std::string command_file_settings(const std::string& file) {
  std::string words;
  for (long w : {1, 1, 1, 2, 0, 1, 0, 1, 0, 0, 555, 25 * 256 + 25, 0, 1}) words += number_field(w, 5);
  std::string line6 = std::string(10, ' ');
  for (long a : {7, 15, 14, 3, 112, 31, 79}) line6 += number_field(a, 4);
  for (long p : {79, 1, 1, 3085, 2, 60}) line6 += number_field(p, 5);
  for (long o : {0, 0, 0}) line6 += number_field(o, 2);
  std::string line8 = file;
  line8.resize(40, ' ');
  line8 += number_field(0, 10);
  return settings_line() + settings_line() + settings_line() + settings_line() + settings_line(words) +
         settings_line(line6) + settings_line(line8);
}

class CommandFileTest : public KeyReaderTest {
 protected:
  int word_on_disk(int n) {
    const std::string conf = read_file("conf_qex");
    return std::stoi(conf.substr(4 * 81 + static_cast<size_t>(5 * (n - 1)), 5));
  }
};

// The menu program's command file starts with a job record; a warning during
// the run saves the screen, marks the command file "4" and ends with return word 1.
TEST_F(CommandFileTest, WarningEndsTheRunWithTheScreenSavedAndTheFileMarked) {
  write_file("conf_qex", command_file_settings("cmd.mac"));
  write_file("cmd.mac", bytes({0xFF, 5, 3, 3}) + "JOBab");
  ASSERT_EQ(init_program(), 0);
  EXPECT_EQ(MacroState.replaying, 1);
  EXPECT_EQ(Session.report_style, 3);
  EXPECT_EQ(Session.job_header_line().trimmed(), "JOB");
  EXPECT_EQ(FileUnits.position(UNIT_MACRO), 7);
  EXPECT_EQ(read_bytes(1), "a");

  write_text_at(5, 1, 11, "SCREEN TEXT");
  beep_times(1);
  try {
    read_key_with_macros();
    FAIL() << "the run went on";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, MODULE_EXIT_CODE);
  }
  const std::string screen = read_file("~qex.scr");
  ASSERT_EQ(screen.size(), 25u * 160u);
  std::string row5;
  for (int c = 0; c < 11; ++c) row5 += screen[static_cast<size_t>((4 * 80 + c) * 2)];
  EXPECT_EQ(row5, "SCREEN TEXT");
  struct stat st {};
  ASSERT_EQ(stat(path("~qex.scr").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(read_file("cmd.mac"), "4");
  EXPECT_EQ(word_on_disk(13), RETURN_WORD_MACRO_FAILED);
  EXPECT_EQ(word_on_disk(8), 3);
  EXPECT_EQ(word_on_disk(14), 1);
}

// A stale screen file of ours is replaced; a link there is refused, and then
// the command file stays as it is and the run goes on with the keyboard.
TEST_F(CommandFileTest, ScreenFileIsNeverWrittenThroughALink) {
  write_file("conf_qex", command_file_settings("cmd.mac"));
  write_file("cmd.mac", "abc");
  write_file("elsewhere", "keep");
  ASSERT_EQ(symlink("elsewhere", path("~qex.scr").c_str()), 0);
  ASSERT_EQ(init_program(), 0);
  script({k('z')});
  beep_times(1);
  EXPECT_EQ(read_bytes(1), "z");
  EXPECT_EQ(read_file("cmd.mac"), "abc");
  EXPECT_EQ(read_file("elsewhere"), "keep");
  EXPECT_EQ(MacroState.replaying, 0);
  EXPECT_EQ(text_at(1, 1, 80),
            " QCL: an error has occurred in QEX module          press any key to continue... ");
}

TEST_F(CommandFileTest, StaleScreenFileIsReplaced) {
  write_file("conf_qex", command_file_settings("cmd.mac"));
  write_file("cmd.mac", "abc");
  write_file("~qex.scr", "old");
  ASSERT_EQ(init_program(), 0);
  beep_times(1);
  EXPECT_THROW(read_key_with_macros(), ProgramExit);
  EXPECT_EQ(read_file("~qex.scr").size(), 4000u);
  EXPECT_EQ(read_file("cmd.mac"), "4");
}

// A warning while a saved macro plays is no command-file failure, even with
// the command-file flag left over from an earlier run.
TEST_F(CommandFileTest, SavedMacroIsNeverMarkedAsAFailedCommandFile) {
  write_file("qexAlt05.mac", "abc");
  Session.command_file_flags = 1;
  script({k_alt_f(5)});
  EXPECT_EQ(read_bytes(1), "a");
  beep_times(1);
  EXPECT_EQ(read_bytes(1), "b");
  EXPECT_EQ(read_file("qexAlt05.mac"), "abc");
  EXPECT_FALSE(exists("~qex.scr"));
}

struct JobRecordCase {
  const char* name;
  std::string file;
  bool command_file;
  int32_t position_after;  // -1: the replay stops
  int16_t report_style;
  const char* job_header;
};

class JobRecordTest : public KeyReaderTest, public ::testing::WithParamInterface<JobRecordCase> {};

TEST_P(JobRecordTest, ReadsOrRefusesTheRecord) {
  const JobRecordCase& c = GetParam();
  write_file("cmd.mac", c.file);
  open_unit_file(UNIT_MACRO, "cmd.mac");
  ASSERT_GT(FileUnits.handle(UNIT_MACRO), 0);
  MacroState.replaying = 1;
  Session.command_file_flags = c.command_file ? 1 : 0;
  Session.report_style = 1;
  Session.job_header_line().assign("old header");
  read_macro_job_record();
  if (c.position_after < 0) {
    EXPECT_EQ(MacroState.replaying, 0);
    EXPECT_EQ(text_at(1, 1, 41), " QCL: an error has occurred in QEX module");
  } else {
    EXPECT_EQ(MacroState.replaying, 1);
    EXPECT_EQ(FileUnits.position(UNIT_MACRO), c.position_after);
  }
  EXPECT_EQ(Session.report_style, c.report_style);
  EXPECT_EQ(Session.job_header_line().trimmed(), c.job_header);
}

std::string record(std::initializer_list<int> b, const std::string& tail = "") {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s + tail;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JobRecordTest,
    ::testing::Values(
        JobRecordCase{"StyleAndHeader", record({0xFF, 5, 4, 3}, "JOBab"), true, 7, 4, "JOB"},
        JobRecordCase{"StyleZeroKeepsTheStyle", record({0xFF, 2, 0, 0}, "ab"), true, 4, 1, "old header"},
        JobRecordCase{"LongestRecord", record({0xFF, 44, 2, 42}, std::string(42, 'H')), true, 46, 2,
                      "HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH"},
        JobRecordCase{"LongerThanItsArea", record({0xFF, 45, 2, 3}, "JOB" + std::string(40, 'x')), true, -1,
                      1, "old header"},
        JobRecordCase{"HeaderLongerThanTheRecord", record({0xFF, 3, 2, 5}, "JOBab"), true, -1, 1,
                      "old header"},
        JobRecordCase{"HeaderRunsPastTheRecord", record({0xFF, 3, 2, 3}, "JOBab"), true, -1, 1, "old header"},
        JobRecordCase{"CutShort", record({0xFF, 9, 2, 7}, "JO"), true, -1, 1, "old header"},
        JobRecordCase{"NoRecord", "abc", true, 0, 1, "old header"},
        JobRecordCase{"PlainMacroStartingWithFF", record({0xFF, 5, 4, 3}, "JOBab"), false, 0, 1,
                      "old header"}),
    [](const ::testing::TestParamInfo<JobRecordCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qex::test
