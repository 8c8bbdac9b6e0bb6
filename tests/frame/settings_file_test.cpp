// Start-up from conf_qex, the settings written at exit, the return words and
// the exit code.  The settings files here are assembled column by column in
// the test, not by the writer under test.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "frame/key_reader.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/settings_file.h"
#include "frame/video.h"
#include "platform/headless_console.h"
#include "services/case_weight.h"
#include "services/data_file.h"
#include "services/output_channel.h"
#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

// One 81-byte settings line: blanks, then CR LF in columns 80 and 81.
class Line {
 public:
  // Text starts as 79 blanks, so a column that no call fills stays blank in the finished line.
  Line() : text_(79, ' ') {}
  // Columns count from 1, hence the -1. The text overwrites in place. A string running past column
  // 79 makes text_ grow, and str() cuts it back to 79.
  Line& text(int col, const std::string& s) {
    text_.replace(static_cast<size_t>(col - 1), s.size(), s);
    return *this;
  }
  // Right-aligns the value so that its last digit falls in column col + width - 1: num(41, 10,
  // 70000) has five digits, starts at column 46 and ends at column 50. A value wider than its
  // field would start left of col and overwrite the field before it.
  Line& num(int col, int width, long value) {
    std::string v = std::to_string(value);
    return text(col + width - static_cast<int>(v.size()), v);
  }
  // Cutting to 79 before adding CR LF keeps the length at 81 bytes, which the offset arithmetic in
  // word_on_disk and the size checks of n * 81 rely on.
  std::string str() const { return text_.substr(0, 79) + "\r\n"; }

 private:
  std::string text_;
};

// Word n takes the five columns from 5 * (n - 1) + 1, so fourteen words fill columns 1 to 70. A
// word such as 12825 fills its field completely and touches the one before it, so the words can
// only be told apart by column, not by blanks.
std::string line5(std::initializer_list<long> words) {
  Line l;
  int col = 1;
  for (long w : words) {
    l.num(col, 5, w);
    col += 5;
  }
  return l.str();
}

// Line 6 with a work directory, seven attribute values, six page values and three options.
std::string line6(const std::string& work_dir, std::initializer_list<long> attrs, std::initializer_list<long> page,
                  std::initializer_list<long> options) {
  // The columns follow from the field widths: the directory has 1 to 10, seven attributes of four
  // columns take 11 to 38, six page values of five take 39 to 68, and three options of two take 69
  // to 74. Setting col afresh for each group keeps a short list from shifting the next one.
  Line l;
  l.text(1, work_dir);
  int col = 11;
  for (long a : attrs) l.num(col, 4, a), col += 4;
  col = 39;
  for (long p : page) l.num(col, 5, p), col += 5;
  col = 69;
  for (long o : options) l.num(col, 2, o), col += 2;
  return l.str();
}

const std::string kColourAttrs = line6("", {7, 15, 14, 3, 112, 31, 79}, {79, 1, 1, 3085, 2, 60}, {0, 0, 0});

class SettingsTest : public test::HeadlessTest {
 protected:
  // The variable is cleared before the base set-up, so that a value inherited from the calling
  // shell cannot switch the colour tests to the monochrome mapping.
  void SetUp() override {
    unsetenv("QEX_MONOCHROME");
    HeadlessTest::SetUp();
    set_module_identity({MODULE_CLUSTER, "qex/3:  cluster analysis", "QEX/3:  CLUSTER ANALYSIS",
                         "QEX/3:  CLUSTER ANALYSIS", "[qex/3: cluster analysis]"});
  }
  // Clears what the monochrome test sets, also when that test stops early, because the environment
  // belongs to the process and would carry over into the next test.
  void TearDown() override {
    unsetenv("QEX_MONOCHROME");
    HeadlessTest::TearDown();
  }
  // Runs exit_program and returns the process exit code it ends with.
  int exit_with(int16_t code) {
    // In this harness the exit arrives as a ProgramExit exception, so the test survives it and can
    // go on to look at the files and the screen.
    try {
      exit_program(code);
    } catch (const ProgramExit& e) {
      return e.code;
    }
    // ADD_FAILURE is used because FAIL contains a plain return and cannot stand in a function that
    // returns a value.
    ADD_FAILURE() << "exit_program returned";
    return -1;
  }
  // Word n (1-based) of line 5 of the conf_qex on disk.
  int word_on_disk(int n) {
    // Skips four lines of 81 bytes, then n - 1 words of five: word 13 starts at offset 324 + 60 =
    // 384. stoi passes over the leading blanks. It throws on a blank field, and substr throws if
    // the file ends before that offset.
    const std::string conf = read_file("conf_qex");
    return std::stoi(conf.substr(4 * 81 + static_cast<size_t>(5 * (n - 1)), 5));
  }
  // Builds a 16-byte header whose only filled field is the kind, in bytes 4 to 7 with the low byte
  // first: 0x01020304 would be stored as 04 03 02 01.
  void write_raw_data_header(const std::string& name, int32_t kind) {
    std::string bytes(16, '\0');
    for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(4 + i)] = static_cast<char>((kind >> (8 * i)) & 0xFF);
    write_file(name, bytes);
  }
};

// Every field written by one program is read by the next and written again
// unchanged: a file in the writer's own layout comes back byte for byte.
TEST_F(SettingsTest, EveryFieldSurvivesARoundTripByteForByte) {
  // The directory and both files must exist before init_program runs: a missing work directory or
  // output file would be dropped at start-up, and the settings written at exit would then differ
  // from conf.
  ASSERT_EQ(mkdir(path("wk").c_str(), 0700), 0);
  write_file("out.txt", std::string(10, 'x'));
  write_file("job.mac", "abc");
  // The values sit where a loss would show: the heading ends with a bar in column 79, the last one
  // kept, and the attributes include negative numbers. The rows word is 50 * 256 + 25 = 12825. The
  // output position 70000 lies beyond the 10 bytes of out.txt and must still come back unchanged.
  const std::string conf =
      Line().text(1, std::string("Job heading of the study") + std::string(54, '-') + "|").str() +
      Line().text(1, "database module text of forty-one chars!!").str() +
      Line().text(1, "study.qex").str() +
      Line().text(1, "cond.sel").num(58, 2, 3).num(60, 2, 7).num(62, 2, 32).num(64, 2, 1).str() +
      // Rows: current 25, long 50 (50 * 256 + 25); return word 12 and keep-screen 0 as the exit leaves them.
      line5({2, 2, 2, 3, 4, 3, 1, 2, 5, 0, 987, 50 * 256 + 25, 12, 1}) +
      line6("wk/", {-16, 112, 31, -128, 7, 127, 1}, {132, 7, 999, 2573, 1, 72}, {1, 2, -9}) +
      Line().text(1, "out.txt").num(41, 10, 70000).str() +
      Line().text(1, "job.mac").num(41, 10, 1).str();
  write_file("conf_qex", conf);

  EXPECT_EQ(init_program(), 0);
  EXPECT_EQ(Session.output_mode, 2);
  EXPECT_EQ(Session.long_screen_rows, 50);
  // Attributes are stored as signed bytes: -16 in the file is 0xF0 in memory and -128 is 0x80. The
  // exit has to write the signed form again for the byte comparison to hold.
  EXPECT_EQ(ScreenAttributes.roles[0], 0xF0);
  EXPECT_EQ(ScreenAttributes.roles[3], 0x80);
  EXPECT_EQ(PrintLayout.page_break, PAGE_BREAK_CR_LF);
  EXPECT_EQ(PrintLayout.output_unit, 6);
  EXPECT_EQ(WeightSpec.on, 1);
  EXPECT_EQ(WeightSpec.variable, 4);
  EXPECT_EQ(MacroState.replaying, 1);
  EXPECT_EQ(ModuleMenu.entry_count, 3);

  EXPECT_EQ(exit_with(MODULE_CLUSTER), MODULE_EXIT_CODE);
  // Comparing the whole file also covers the fields that have no check of their own above. It
  // holds only because conf already has the return word that exit_with(MODULE_CLUSTER) stores.
  EXPECT_EQ(read_file("conf_qex"), conf);
}

TEST_F(SettingsTest, LinesSevenAndEightOnlyWhenTheirConditionHolds) {
  write_file("conf_qex", Line().str() + Line().str() + Line().text(1, "a.qex").str() + Line().str() +
                             line5({1, 1, 2, 2, 0, 1, 0, 0, 0, 0, 555, 25 * 256 + 25, 0, 0}) + kColourAttrs);
  EXPECT_EQ(init_program(), 0);
  EXPECT_EQ(exit_with(MODULE_CLUSTER), MODULE_EXIT_CODE);
  const std::string conf = read_file("conf_qex");
  // An ASSERT, because the substr calls below would throw on a shorter file.
  ASSERT_EQ(conf.size(), 6u * 81);
  for (size_t line = 0; line < 6; ++line) EXPECT_EQ(conf.substr(line * 81 + 79, 2), "\r\n") << line;
}

// The printer keeps line 7 (its file name) without opening anything.
TEST_F(SettingsTest, PrinterOutputKeepsTheFileNameOfLineSeven) {
  write_file("conf_qex", Line().str() + Line().str() + Line().text(1, "a.qex").str() + Line().str() +
                             line5({1, 3, 2, 2, 0, 1, 0, 0, 0, 0, 555, 25 * 256 + 25, 0, 0}) + kColourAttrs +
                             Line().text(1, "report.txt").num(41, 10, 0).str());
  EXPECT_EQ(init_program(), 0);
  EXPECT_EQ(Session.output_mode, 3);
  EXPECT_EQ(PrintLayout.output_unit, 7);
  EXPECT_EQ(OutputChannel.file_name.trimmed(), "report.txt");
  EXPECT_FALSE(exists("report.txt"));
  EXPECT_EQ(exit_with(MODULE_CLUSTER), MODULE_EXIT_CODE);
  EXPECT_EQ(read_file("conf_qex").size(), 7u * 81);
}

struct StartCase {
  const char* name;
  std::string conf;  // empty: no conf_qex at all
  int result;
  int16_t output_mode, report_style, page_width, keep_screen, condition_state, page_length, print_charset,
      timing_code;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from the fixture.
class StartUpDefaults : public SettingsTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartUpDefaults, TakesTheDefaultsOrFixesTheRanges) {
  const StartCase& c = GetParam();
  if (!c.conf.empty()) write_file("conf_qex", c.conf);
  EXPECT_EQ(init_program(), c.result);
  EXPECT_EQ(Session.output_mode, c.output_mode);
  EXPECT_EQ(Session.report_style, c.report_style);
  EXPECT_EQ(PrintLayout.page_width, c.page_width);
  EXPECT_EQ(Session.keep_screen, c.keep_screen);
  EXPECT_EQ(Session.condition_file_state, c.condition_state);
  EXPECT_EQ(PrintLayout.page_length, c.page_length);
  EXPECT_EQ(PrintLayout.print_charset, c.print_charset);
  EXPECT_EQ(Session.timing_code, c.timing_code);
}

const std::string kHead = Line().str() + Line().str() + Line().text(1, "a.qex").str() + Line().text(1, "c.sel").str();

// In the two range cases, output mode 7 becomes 3 and 0 becomes 1, page width 300 becomes 220 and
// 12 becomes 79, and keep-screen 5 becomes 1 and -1 becomes 0. Not every fix goes to the nearest
// valid value: condition state 0 becomes 2 although 1 is also a state. Timing code 0 is valid and
// stays. The rows word 6425 is 25 * 256 + 25.
INSTANTIATE_TEST_SUITE_P(
    Settings, StartUpDefaults,
    ::testing::Values(
        StartCase{"no_file", "", 1, 1, 1, 79, 0, 2, 60, 2, 555},
        StartCase{"ends_after_line_3", Line().str() + Line().str() + Line().str(), 1, 1, 1, 79, 0, 2, 60, 2, 555},
        // Line 5 complete, line 6 missing: defaults over what line 5 said.
        StartCase{"ends_after_line_5", kHead + line5({3, 3, 2, 3, 0, 4, 0, 0, 0, 1, 987, 6425, 0, 0}), 1, 1, 1,
                  79, 0, 2, 60, 2, 555},
        StartCase{"out_of_range", kHead + line5({9, 7, 2, 3, 0, 0, 0, 0, 0, 5, 555, 6425, 0, 0}) +
                                      line6("", {7, 15, 14, 3, 112, 31, 79}, {300, 1, 1, 3085, 1, 66}, {0, 0, 0}),
                  0, 3, 1, 220, 1, 3, 66, 1, 555},
        StartCase{"below_range", kHead + line5({0, 0, 2, 0, 0, -3, 0, 0, 0, -1, 0, 6425, 0, 0}) +
                                     line6("", {7, 15, 14, 3, 112, 31, 79}, {12, 1, 1, 3085, 2, 60}, {0, 0, 0}),
                  0, 1, 1, 79, 0, 2, 60, 2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, NoFileGivesTheDocumentedDefaults) {
  EXPECT_EQ(init_program(), 1);
  EXPECT_EQ(Session.input_file_state, 1);
  EXPECT_EQ(Session.work_file_location, 1);
  EXPECT_TRUE(DataPaths.data_directory.trimmed().empty());
  EXPECT_EQ(PrintLayout.page_break, PAGE_BREAK_CR_FF);
  // Without a file the sound stays at 1.0, although the default timing code is 555 and the same
  // code read from a file gives 5/9. The mouse values below do agree with 555.
  EXPECT_FLOAT_EQ(SoundSetting, 1.0f);
  EXPECT_EQ(MouseState.double_press_limit, 5000);
  EXPECT_EQ(MouseState.motion_scale_x, 5);
  EXPECT_EQ(ModuleMenu.entry_count, 8);
  EXPECT_EQ(exit_with(MODULE_CLUSTER), MODULE_EXIT_CODE);
  // The exit creates conf_qex even though start-up found none.
  EXPECT_EQ(read_file("conf_qex").size(), 6u * 81);
  EXPECT_EQ(word_on_disk(13), MODULE_CLUSTER);
}

// Words that the defaults do not name keep what an earlier complete line 5 said.
TEST_F(SettingsTest, AFileEndingBeforeLineSixKeepsTheUnnamedWords) {
  ASSERT_EQ(mkdir(path("data").c_str(), 0700), 0);
  write_file("conf_qex", Line().str() + Line().str() + Line().text(1, "a.qex").text(41, "data/").str() +
                             Line().str() + line5({1, 2, 2, 2, 3, 1, 1, 2, 0, 0, 555, 6425, 9, 0}));
  EXPECT_EQ(init_program(), 1);
  // Word 2 asked for mode 2, but the output mode is among the values that the defaults name, so it
  // goes back to 1. The words checked below are not and stay as read.
  EXPECT_EQ(Session.output_mode, 1);
  EXPECT_EQ(Session.weight_variable, 3);
  EXPECT_EQ(Session.replay_break_check, 1);
  EXPECT_EQ(Session.command_file_flags, 2);
  EXPECT_EQ(Session.return_word, 9);
  // The names become the data directory as far as it was read.
  EXPECT_EQ(Session.input_file_name.trimmed(), "data/");
  EXPECT_EQ(Session.condition_file_name.trimmed(), "data/");
}

TEST_F(SettingsTest, ModuleMenuListCountAndEntryLimits) {
  write_file("conf_qex", kHead.substr(0, 3 * 81) + Line().num(58, 2, 11).num(60, 2, 5).str() +
                             line5({1, 1, 1, 2, 0, 1, 0, 0, 0, 0, 555, 6425, 0, 0}) + kColourAttrs);
  init_program();
  EXPECT_EQ(ModuleMenu.entry_count, 8);
  EXPECT_EQ(ModuleMenu.entries[0], 1);
  reset_program_state();
  // With a valid count the entries are limited one by one: 0 is raised to 1, 40 is lowered to 32,
  // and 5 stays.
  write_file("conf_qex", kHead.substr(0, 3 * 81) + Line().num(58, 2, 3).num(60, 2, 0).num(62, 2, 40).num(64, 2, 5).str() +
                             line5({1, 1, 1, 2, 0, 1, 0, 0, 0, 0, 555, 6425, 0, 0}) + kColourAttrs);
  init_program();
  EXPECT_EQ(ModuleMenu.entry_count, 3);
  EXPECT_EQ(ModuleMenu.entries[0], 1);
  EXPECT_EQ(ModuleMenu.entries[1], 32);
  EXPECT_EQ(ModuleMenu.entries[2], 5);
}

TEST_F(SettingsTest, TimingCodeSetsSoundAndMouse) {
  // The code is read digit by digit. For 987 the 9 is the mouse motion scale, the 8 gives a
  // double-press limit of 8000, and the 7 gives a sound of 7/9. Code 0 turns the sound to 0, but
  // both mouse values treat a zero digit as 1, giving 1000 and 1.
  struct {
    int code;
    float sound;
    int16_t double_press, motion;
  } cases[] = {{987, 7.0f / 9.0f, 8000, 9}, {0, 0.0f, 1000, 1}, {555, 5.0f / 9.0f, 5000, 5}};
  for (const auto& c : cases) {
    reset_program_state();
    write_file("conf_qex", kHead + line5({1, 1, 1, 2, 0, 1, 0, 0, 0, 0, c.code, 6425, 0, 0}) + kColourAttrs);
    init_program();
    EXPECT_FLOAT_EQ(SoundSetting, c.sound) << c.code;
    EXPECT_EQ(MouseState.double_press_limit, c.double_press) << c.code;
    EXPECT_EQ(MouseState.motion_scale_x, c.motion) << c.code;
    EXPECT_EQ(MouseState.motion_scale_y, c.motion) << c.code;
  }
}

TEST_F(SettingsTest, PageBreakAndRowCountFixes) {
  // The low byte of the rows word is the current row count and the high byte the long-screen
  // count. A count of 25 stays. A larger one becomes what the screen offers when that is 50 or 43,
  // so 43 turns into 50 on a 50-row screen, and falls to 25 when only 30 rows are available. Page
  // breaks other than 2573 and 3085 become 3085.
  struct {
    int page_break, rows_word, rows_available;
    int16_t expect_break;
    uint8_t expect_rows, expect_long;
  } cases[] = {{2573, 25 * 256 + 25, 50, 2573, 25, 25},
               {1234, 43 * 256 + 43, 50, 3085, 50, 50},
               {0, 25 * 256 + 50, 43, 3085, 43, 25},
               {3085, 50 * 256 + 43, 30, 3085, 25, 25}};
  for (const auto& c : cases) {
    reset_program_state();
    // Must be set before init_program, which fits the row counts to it.
    backend().rows_available = c.rows_available;
    write_file("conf_qex", kHead + line5({1, 1, 1, 2, 0, 1, 0, 0, 0, 0, 555, c.rows_word, 0, 0}) +
                               line6("", {7, 15, 14, 3, 112, 31, 79}, {79, 1, 1, c.page_break, 2, 60}, {0, 0, 0}));
    init_program();
    EXPECT_EQ(PrintLayout.page_break, c.expect_break) << c.page_break;
    EXPECT_EQ(Session.screen_rows, c.expect_rows) << c.rows_word;
    EXPECT_EQ(Session.long_screen_rows, c.expect_long) << c.rows_word;
  }
}

// An input file left open by the previous program stays named only when it
// is of the kind this module reads; the check runs after line 5 gave the state.
TEST_F(SettingsTest, OpenInputFileStaysNamedOnlyWhenOfTheExpectedKind) {
  write_raw_data_header("raw.qex", KIND_RAW_DATA);
  write_raw_data_header("mat.qex", KIND_MATRIX);
  struct {
    const char* file;
    int16_t state;
    const char* name;
  } cases[] = {{"raw.qex", 2, "raw.qex"}, {"mat.qex", 1, ""}, {"gone.qex", 1, ""}};
  for (const auto& c : cases) {
    reset_program_state();
    write_file("conf_qex", Line().str() + Line().str() + Line().text(1, c.file).str() + Line().text(1, "c.sel").str() +
                               line5({1, 1, 3, 2, 0, 1, 0, 0, 0, 0, 555, 6425, 0, 0}) + kColourAttrs);
    init_program();
    EXPECT_EQ(Session.input_file_state, c.state) << c.file;
    EXPECT_EQ(Session.input_file_name.trimmed(), c.name) << c.file;
  }
}

TEST_F(SettingsTest, BadFileNamesAreReplacedByTheDataDirectory) {
  ASSERT_EQ(mkdir(path("d").c_str(), 0700), 0);
  // One name has a blank inside it and the other is blank throughout. Words 3 and 4 claim that
  // both files are named, and start-up must take both states back to 1. The directory "d" in
  // column 41 gains its slash when it is read.
  write_file("conf_qex", Line().str() + Line().str() + Line().text(1, "12 34").text(41, "d").str() +
                             Line().text(1, "  ").str() + line5({1, 1, 2, 3, 0, 1, 0, 0, 0, 0, 555, 6425, 0, 0}) +
                             kColourAttrs);
  init_program();
  EXPECT_EQ(DataPaths.data_directory.trimmed(), "d/");
  EXPECT_EQ(Session.input_file_state, 1);
  EXPECT_EQ(Session.input_file_name.trimmed(), "d/");
  EXPECT_EQ(Session.condition_file_state, 1);
  EXPECT_EQ(Session.condition_file_name.trimmed(), "d/");
}

// A directory that does not fit the 30-character field once normalised is no directory.
TEST_F(SettingsTest, DataDirectoryTooLongWhenNormalisedBecomesBlank) {
  const std::string fits(29, 'f');     // 29 + "/" = 30
  const std::string too_long(30, 'g');  // 30 + "/" = 31
  // Both directories are created, so only the length can make the second one fail.
  ASSERT_EQ(mkdir(path(fits).c_str(), 0700), 0);
  ASSERT_EQ(mkdir(path(too_long).c_str(), 0700), 0);
  for (const auto& [dir, expect] : {std::pair{fits, fits + "/"}, std::pair{too_long, std::string()}}) {
    reset_program_state();
    write_file("conf_qex", Line().str() + Line().str() + Line().text(1, "a.qex").text(41, dir).str() +
                               Line().str() + line5({1, 1, 1, 2, 0, 1, 0, 0, 0, 0, 555, 6425, 0, 0}) + kColourAttrs);
    init_program();
    EXPECT_EQ(DataPaths.data_directory.trimmed(), expect) << dir;
  }
}

TEST_F(SettingsTest, WorkDirectoryMustExistElseWorkFilesGoBesideTheData) {
  ASSERT_EQ(mkdir(path("tmp1").c_str(), 0700), 0);
  // Word 1 asks for location 2 in both cases, so the existence of the directory alone decides the
  // result. When it is missing, the directory field is blanked as well.
  for (const auto& [dir, location] : {std::pair{"tmp1/", 2}, std::pair{"nothere/", 1}}) {
    reset_program_state();
    write_file("conf_qex", kHead + line5({2, 1, 1, 2, 0, 1, 0, 0, 0, 0, 555, 6425, 0, 0}) +
                               line6(dir, {7, 15, 14, 3, 112, 31, 79}, {79, 1, 1, 3085, 2, 60}, {0, 0, 0}));
    init_program();
    EXPECT_EQ(Session.work_file_location, location) << dir;
    EXPECT_EQ(Session.work_directory.trimmed(), location == 2 ? dir : "") << dir;
  }
}

// On a monochrome adapter only normal and bright text exist: the foreground
// decides, and the highlight role is reverse video.
TEST_F(SettingsTest, MonochromeAdapterMapsTheColourRoles) {
  // Has to come before init_program, which maps the roles while it starts up.
  setenv("QEX_MONOCHROME", "1", 1);
  write_file("conf_qex", kHead + line5({1, 1, 1, 2, 0, 1, 0, 0, 0, 0, 555, 6425, 0, 0}) +
                             line6("", {112, 9, 8, 0x1F, 0x4E, 7, -1}, {79, 1, 1, 3085, 2, 60}, {0, 0, 0}));
  init_program();
  // The low four bits decide: 112 has foreground 0 and becomes 7, 9 becomes 15, 0x1F and 0x4E
  // become 15, and -1 is 0xFF and becomes 15. Foreground 8 still counts as normal and gives 7.
  // Role 5 is the highlight and becomes 112 whatever the file says.
  const uint8_t expect[] = {7, 15, 7, 15, 15, 112, 15};
  for (int role = 0; role < 7; ++role) EXPECT_EQ(ScreenAttributes.roles[static_cast<size_t>(role)], expect[role]) << role;
}

TEST_F(SettingsTest, DiskOutputFileThatIsGoneTurnsOutputOffAndStopsTheMacro) {
  // The macro file does exist, so the replay stops because of the missing output file and not for
  // want of its own.
  write_file("job.mac", "abc");
  write_file("conf_qex", kHead + line5({1, 2, 1, 2, 0, 1, 0, 0, 0, 0, 555, 6425, 0, 1}) + kColourAttrs +
                             Line().text(1, "gone.txt").num(41, 10, 5).str() +
                             Line().text(1, "job.mac").num(41, 10, 0).str());
  init_program();
  EXPECT_EQ(Session.output_mode, 1);
  EXPECT_EQ(MacroState.replaying, 0);
  EXPECT_EQ(exit_with(MODULE_CLUSTER), MODULE_EXIT_CODE);
  EXPECT_EQ(word_on_disk(14), 0);
  EXPECT_EQ(read_file("conf_qex").size(), 6u * 81);
}

// Output is appended to the file of line 7: anything but an ordinary file
// (a directory, a pipe) is not taken, and output goes off.
TEST_F(SettingsTest, OutputFileOfLineSevenMustBeARegularFile) {
  ASSERT_EQ(mkdir(path("adir.txt").c_str(), 0700), 0);
  // Opening a pipe for writing normally blocks until a reader appears, so code that opened it
  // before checking its type could hang here instead of failing.
  ASSERT_EQ(mkfifo(path("pipe.txt").c_str(), 0600), 0);
  write_file("real.txt", "");
  for (const auto& [name, mode] : {std::pair{"adir.txt", 1}, std::pair{"pipe.txt", 1}, std::pair{"real.txt", 2}}) {
    reset_program_state();
    write_file("conf_qex", kHead + line5({1, 2, 1, 2, 0, 1, 0, 0, 0, 0, 555, 6425, 0, 0}) + kColourAttrs +
                               Line().text(1, name).num(41, 10, 0).str());
    init_program();
    EXPECT_EQ(Session.output_mode, mode) << name;
  }
}

// The file itself is fine and only the position -4 is not. The output is turned off rather than
// the position being corrected.
TEST_F(SettingsTest, NegativeOutputPositionFails) {
  write_file("out.txt", "abc");
  write_file("conf_qex", kHead + line5({1, 2, 1, 2, 0, 1, 0, 0, 0, 0, 555, 6425, 0, 0}) + kColourAttrs +
                             Line().text(1, "out.txt").num(41, 10, -4).str());
  init_program();
  EXPECT_EQ(Session.output_mode, 1);
}

// The settings are written under their own name only: a planted link named
// conf_qex is replaced, never followed.
TEST_F(SettingsTest, SettingsFileNeverFollowsALink) {
  write_file("victim", "keep me");
  // The link target is relative and so resolves inside the test directory, to the file just
  // written.
  ASSERT_EQ(symlink("victim", path("conf_qex").c_str()), 0);
  init_program();
  EXPECT_EQ(exit_with(MODULE_CLUSTER), MODULE_EXIT_CODE);
  EXPECT_EQ(read_file("victim"), "keep me");
  struct stat st {};
  // lstat looks at the name itself. stat would follow a surviving link and report a regular file
  // as well.
  ASSERT_EQ(lstat(path("conf_qex").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, 6 * 81);
}

TEST_F(SettingsTest, KeepScreenAppliesToOneExitOnly) {
  write_file("conf_qex", kHead + line5({1, 1, 1, 2, 0, 1, 0, 0, 0, 0, 555, 6425, 0, 0}) + kColourAttrs);
  init_program();
  // Set after start-up, as a running program would do it. The exit must leave the screen alone and
  // still write 0 to word 10, so that the next program does not inherit the request.
  Session.keep_screen = 1;
  set_attr_value(0x1E);
  write_text_at(10, 5, 5, "Hello");
  EXPECT_EQ(exit_with(MODULE_CLUSTER), MODULE_EXIT_CODE);
  EXPECT_EQ(text_at(10, 5, 5), "Hello");
  EXPECT_EQ(word_on_disk(10), 0);

  // Stands for the next program starting on the file just written. Without the reset, the second
  // exit would count as a re-entry and end at once without clearing the screen.
  reset_program_state();
  init_program();
  EXPECT_EQ(Session.keep_screen, 0);
  write_text_at(10, 5, 5, "Hello");
  EXPECT_EQ(exit_with(MODULE_CLUSTER), MODULE_EXIT_CODE);
  EXPECT_EQ(text_at(10, 5, 5), "     ");
  // The attribute shows that the screen was really cleared, not just overwritten with blanks.
  EXPECT_EQ(attr_at(10, 5), 0x07);
}

TEST_F(SettingsTest, SystemErrorShowsItsBoxWaitsAndReturnsWordZero) {
  init_program();
  // One key answers the wait of the error box. With an empty script the wait would throw
  // ScriptExhausted before the exit was reached.
  script({0x1C0D});
  bool ended = false;
  int code = 0;
  try {
    fatal_system_error(1234);
  } catch (const ProgramExit& e) {
    ended = true;
    code = e.code;
  }
  ASSERT_TRUE(ended);
  // An abort ends with the same process exit code as a normal exit. Only word 13 of conf_qex tells
  // the next program what happened.
  EXPECT_EQ(code, MODULE_EXIT_CODE);
  EXPECT_EQ(word_on_disk(13), RETURN_WORD_ABORTED);
  EXPECT_GE(backend().beeps, 1);
}

TEST_F(SettingsTest, SystemErrorBoxText) {
  init_program();
  // The box waits for a key: with none scripted the wait throws with the screen.
  try {
    fatal_system_error(77);
    FAIL() << "no wait for a key";
  } catch (const ScriptExhausted&) {
  }
  // The exception leaves the box on the screen, where it can be read before any exit clears it.
  // The number is right-aligned and ends in the last of the 27 characters.
  EXPECT_EQ(text_at(2, 3, 27), " QEX: system error no    77");
}

TEST_F(SettingsTest, InterruptAnsweredYesLeavesReturnWordZero) {
  init_program();
  script({0x1559});  // 'Y'
  int code = 0;
  try {
    confirm_interrupt();
    FAIL() << "the program went on";
  } catch (const ProgramExit& e) {
    code = e.code;
  }
  EXPECT_EQ(code, MODULE_EXIT_CODE);
  EXPECT_EQ(word_on_disk(13), RETURN_WORD_ABORTED);
}

// Once the exit has begun, entering it again (a failure while the settings
// are written) ends the process at once without writing anything more.
TEST_F(SettingsTest, SecondEntryToTheExitEndsAtOnce) {
  init_program();
  EXPECT_EQ(exit_with(MODULE_CLUSTER), MODULE_EXIT_CODE);
  // Removing the file makes a second write visible, because conf_qex would then reappear. There is
  // no reset_program_state between the exits, since it would clear the mark that the exit has
  // begun.
  ASSERT_EQ(unlink(path("conf_qex").c_str()), 0);
  EXPECT_EQ(exit_with(MODULE_CLUSTER), MODULE_EXIT_CODE);
  EXPECT_FALSE(exists("conf_qex"));
}

}  // namespace
}  // namespace qex
