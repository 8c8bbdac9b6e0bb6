// The data file dialogs: name checks and normalisation, the new-file dialog
// with its overwrite question, the output channel's use of it, and the
// opening of stored condition files.
#include "services/condition_file.h"
#include "services/data_file_dialogs.h"

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/option_flags.h"
#include "frame/screen_attributes.h"
#include "frame/window_stack.h"
#include "services/data_file.h"
#include "services/file_names.h"
#include "services/selection_condition.h"
#include "tests/services/data_file_fixtures.h"
#include "tests/services/output_fixture.h"

namespace qex::test {
namespace {

// Only trailing blanks go; a leading blank stays in the result, so a name that was not shifted
// left would fail the comparison.
std::string field_text(const std::array<char, 40>& f) {
  std::string s(f.begin(), f.end());
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Blanks fill the rest of the 40 characters, and a longer text is cut at 40, so the copy cannot
// run past the array.
std::array<char, 40> field(const std::string& s) {
  std::array<char, 40> f;
  f.fill(' ');
  std::copy_n(s.begin(), std::min<size_t>(s.size(), 40), f.begin());
  return f;
}

// ---- Names ----

struct NameCase {
  // For a valid name `normalised` is the field after the check; for an invalid one it is the name
  // as the message repeats it.
  std::string typed;
  int valid;  // 0 valid, 1 invalid
  std::string normalised;
};
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << '"' << c.typed << '"';
}

class FileNameTest : public OutputTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FileNameTest, NamesAreCheckedAndNormalised) {
  const NameCase& c = GetParam();
  std::array<char, 40> f = field(c.typed);
  // An invalid name puts up a message that waits for a key. The Enter is queued before the call,
  // and for valid names it is simply left over.
  keys({KEY_ENTER});
  EXPECT_EQ(check_file_name(f), c.valid) << c.typed;
  if (c.valid == 0) {
    EXPECT_EQ(field_text(f), c.normalised);
    EXPECT_FALSE(prompted(" invalid file name: "));
  } else {
    EXPECT_TRUE(prompted(" invalid file name: " + c.normalised)) << c.typed;
  }
}

// The two lengths stand on either side of the limit for adding the default extension: 34
// characters become 38 with ".QEX", while 35 stay as they are although 39 would still fit the
// field.
const std::string k34(34, 'a');
const std::string k35(35, 'b');

INSTANTIATE_TEST_SUITE_P(
    Table, FileNameTest,
    ::testing::Values(NameCase{"   study", 0, "study.QEX"},  // shifted left, case kept
                      NameCase{k34, 0, k34 + ".QEX"}, NameCase{k35, 0, k35},
                      NameCase{"data.qexx", 0, "data.qex"},  // an extension keeps 3 characters
                      NameCase{"data.s", 0, "data.s"}, NameCase{"C:study", 0, "C:study.QEX"},
                      NameCase{"../runs.v2/study", 0, "../runs.v2/study.QEX"},  // a dot before the last "/"
                      NameCase{"runs.v2/study.txt", 0, "runs.v2/study.txt"}, NameCase{"ab:c", 1, "ab:c"},
                      NameCase{"my file", 1, "my file"}, NameCase{"~study", 1, "~study"},
                      NameCase{"1234.56", 1, "1234.56"}, NameCase{"", 1, ""}));

struct KindCase {
  std::string name;
  std::string with_letter;
  int extension_pos;  // of the name as given
};

// The expected position is the trimmed length less 2, but at least 1, whether or not a dot is
// there: "STUDY.QEX" has 9 characters and gives 7, "noname" gives 4, and "a.b" and "x" both give
// 1.
TEST(KindExtension, TheLetterTakesThePlaceOfTheExtension) {
  const KindCase cases[] = {
      {"STUDY.QEX", "STUDY.s", 7},         {"noname", "noname.s", 4}, {"a.b", "a.s", 1}, {"x", "x.s", 1},
      {"dir.v2/data", "dir.v2/data.s", 9},
  };
  for (const KindCase& c : cases) {
    std::array<char, 40> f = field(c.name);
    int pos = 0;
    find_extension_pos(f, pos);
    EXPECT_EQ(pos, c.extension_pos) << c.name;
    int at = 0;
    // `at` comes back as the position, counted from 1, where the letter belongs. For "STUDY.QEX"
    // it is 7: index 6 takes the "s", and the blanks at 7 and 8 wipe out the "EX". For "x" it is
    // 3, behind the new dot.
    set_kind_extension(f, static_cast<int>(c.name.size()), at);
    // The letter and two blanks.
    f[static_cast<size_t>(at - 1)] = 's';
    f[static_cast<size_t>(at)] = f[static_cast<size_t>(at + 1)] = ' ';
    EXPECT_EQ(field_text(f), c.with_letter);
    EXPECT_EQ(at, static_cast<int>(c.with_letter.size()));
  }
}

// ---- The dialogs ----

class DialogTest : public OutputTest {
 protected:
  // The base set-up comes first. The window pool is asked for in units of 16 bytes, hence the
  // division, and the condition record is cleared because it is global and would carry over from
  // an earlier test.
  void SetUp() override {
    OutputTest::SetUp();
    set_default_attributes(false);
    set_window_pool(alloc_dos_memory(WINDOW_POOL_SIZE / 16));
    SelectionCondition = SelectionConditionRecord{};
  }
  // Characters join the same script as the special keys, so the order of the `type` and `keys`
  // calls is the order of the keystrokes. The cast keeps codes above 127 from turning negative.
  void type(const std::string& s) {
    for (char c : s) console_->script.push_back(static_cast<uint8_t>(c));
  }
  // A row of the screen at the n-th wait for a key (from 0).
  std::string row_at_wait(size_t n, int row) const {
    // `at` throws when there were fewer waits than asked for, which fails the test. Offsets are in
    // bytes, and a frame character takes three of them, so a byte offset equals a column only
    // where plain text stands to its left.
    const std::string& s = console_->screens.at(n);
    size_t at = 0;
    for (int r = 1; r < row; ++r) at = s.find('\n', at) + 1;
    return s.substr(at, s.find('\n', at) - at);
  }
};

// Two rounds run here. The first names the existing "old.QEX", types another header and answers N;
// the second names "new.QEX" and accepts the header with a bare Enter. That header must again be
// the caller's, not "second".
TEST_F(DialogTest, NoToTheOverwriteQuestionAsksForAnotherName) {
  write_file("old.QEX", "old");
  FixedText<40> name("noname");
  FixedText<80> header("FIRST HEADER");
  type("old");
  keys({KEY_ENTER});
  type("second");
  keys({KEY_ENTER, KEY_N});  // the header as proposed, then do not replace
  type("new");
  keys({KEY_ENTER, KEY_ENTER});
  EXPECT_EQ(ask_new_data_file(name, header, NO_KIND_LETTER, " Name of file", 13, UNIT_GRAPH_DATA), 0);
  EXPECT_EQ(name.trimmed(), "new.QEX");
  // The header of the refused round was not taken over.
  EXPECT_EQ(header.trimmed(), "FIRST HEADER");
  EXPECT_TRUE(shown(" OVERWRITE? (Y/N) "));
  EXPECT_TRUE(shown(" Enter file header for old.QEX"));
  EXPECT_TRUE(shown(" Enter file header for new.QEX"));
  EXPECT_EQ(read_file("old.QEX"), "old");
  // The dialog settles the name and the header but creates nothing, and the unit it was given is
  // closed again on return.
  EXPECT_FALSE(exists("new.QEX"));
  EXPECT_EQ(FileUnits.handle(UNIT_GRAPH_DATA), -1);
}

// The proposal "results.QEX" becomes "results.m". Enter and Esc lead back to the name, where
// "old.m" is typed with the extension already in place; Y then accepts the existing file and the
// result is 0.
TEST_F(DialogTest, YesReplacesAndEscapeFromTheHeaderAsksForTheNameAgain) {
  write_file("old.m", "old");
  FixedText<40> name("results.QEX");
  FixedText<80> header;
  // The proposal carries the kind's letter; Esc on the header goes back to it.
  keys({KEY_ENTER, KEY_ESC});
  type("old.m");
  keys({KEY_ENTER});
  type("SAVED DISTANCES");
  keys({KEY_ENTER, KEY_Y});
  EXPECT_EQ(ask_new_data_file(name, header, 'm', " dissimilarity MATRIX ", 21, UNIT_GRAPH_DATA), 0);
  EXPECT_TRUE(shown("results.m"));
  EXPECT_EQ(name.trimmed(), "old.m");
  EXPECT_EQ(header.trimmed(), "SAVED DISTANCES");
}

// Abandoning gives 1 and leaves the caller's name and header untouched. The marker pointer must
// also be null again, since it is global and outlives the dialog.
TEST_F(DialogTest, EscapeFromTheNameAbandons) {
  FixedText<40> name("noname");
  FixedText<80> header("KEPT");
  keys({KEY_ESC});
  EXPECT_EQ(ask_new_data_file(name, header, NO_KIND_LETTER, " Name", 5, UNIT_GRAPH_DATA), 1);
  EXPECT_EQ(name.trimmed(), "noname");
  EXPECT_EQ(header.trimmed(), "KEPT");
  EXPECT_EQ(OptionFlags.file_name_marker, nullptr);
}

// After the message the field still holds "a b", so taking away two characters leaves "b", which
// normalisation turns into "b.QEX".
TEST_F(DialogTest, AnInvalidNameIsEditedAgain) {
  FixedText<40> name("noname");
  FixedText<40> typed;
  type("a b");
  keys({KEY_ENTER, KEY_ENTER});               // Enter on the message, then edit
  keys({0x4700, 0x5300, 0x5300, KEY_ENTER});  // delete "a " and accept "b"
  EXPECT_EQ(ask_file_name(name, typed, " Name", 5, NO_KIND_LETTER), 0);
  EXPECT_TRUE(prompted(" invalid file name: a b"));
  EXPECT_EQ(typed.trimmed(), "b.QEX");
}

// With a blank file name the window title asks for the job header instead of naming a file. The
// escaped bytes are the UTF-8 forms of the frame characters: title on row 10, text on row 11.
TEST_F(DialogTest, JobHeaderPromptWithoutAFileName) {
  FixedText<80> header("OLD JOB");
  FixedText<80> out;
  type("NEW JOB");
  keys({KEY_ENTER});
  EXPECT_EQ(ask_file_header(10, header, out, FixedText<40>()), 0);
  EXPECT_NE(row_at_wait(0, 10).find("\xE2\x94\x8C Enter job header\xE2\x94\x80"), std::string::npos);
  EXPECT_NE(row_at_wait(0, 11).find("\xE2\x94\x82OLD JOB  "), std::string::npos);
  EXPECT_EQ(out.trimmed(), "NEW JOB");
}

TEST_F(DialogTest, TheOutputChannelAsksWithTheNewFileDialog) {
  // The output channel reaches the new-file dialog through this installation, so it has to come
  // before the channel is opened.
  install_file_dialogs();
  write_file("report.QEX", "old");
  Session.output_mode = 2;
  Session.job_header_line().assign("ANNUAL SURVEY");
  type("report");
  // The first Enter ends the name, the second accepts the job header as the proposed file header,
  // and Y allows "report.QEX" to be replaced.
  keys({KEY_ENTER, KEY_ENTER, KEY_Y});
  open_output_channel();
  EXPECT_TRUE(shown(" Enter name of output for PRINTER"));
  EXPECT_TRUE(shown(" Enter file header for report.QEX"));
  EXPECT_TRUE(shown(" OVERWRITE? (Y/N) "));
  ASSERT_GT(FileUnits.handle(UNIT_OUTPUT_FILE), 0);
  EXPECT_EQ(OutputChannel.file_name.trimmed(), "report.QEX");
  EXPECT_EQ(Session.job_header_line().trimmed(), "ANNUAL SURVEY");
  put_print_text(1, 5, "FIRST");
  print_line();
  // The old contents are gone, and the printed line ends in carriage return and line feed.
  EXPECT_EQ(read_file("report.QEX"), "FIRST\r\n");
}

// ---- Opening a condition file ----

class SelectConditionTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    DataFileLayout.value_size = 4;  // the data in use is single precision
    Session.variable_count = 3;     // a loaded condition is compiled against it
    Session.input_file_name.assign("STUDY.QEX");
  }
  // With `given` 0 the dialog asks for the name; with 1 the name passed in is tried first. The
  // result is 0 when the condition is loaded, 1 when the selection ends without one, and 2 when
  // the file is not found.
  int select(FixedText<40>& name, int given) { return select_data_file(header_, name, 1, 20, 1, given); }
  FixedText<80> header_;
};

TEST_F(SelectConditionTest, TheDialogProposesTheDataFileNameWithTheLetter) {
  FixedText<40> name("ignored");
  keys({KEY_ESC});
  EXPECT_EQ(select(name, 0), 1);
  // The row adds up to 80 columns: 6 blanks and a prompt of 33 put the name field at column 40.
  // "STUDY.s" and 33 blanks fill its 40 places, and the marker stands in column 80.
  EXPECT_EQ(row_at_wait(0, 20), std::string(6, ' ') + "CASE SELECT CONDITION file name: STUDY.s" +
                                    std::string(33, ' ') + "\xE2\x97\x84");
  EXPECT_EQ(row_at_wait(0, 21).substr(0, 40), std::string(23, ' ') + "Enter file name  ");
  EXPECT_EQ(console_->prompts.at(0).substr(0, 25), " Enter (global) file name");
  // Unlike the new-file dialog, abandoning here blanks the caller's name.
  EXPECT_TRUE(name.blank());
  EXPECT_EQ(OptionFlags.file_name_marker, nullptr);
}

TEST_F(SelectConditionTest, AGivenNameIsLoadedAndShown) {
  write_file("tall.s", condition_v1_is_5());
  FixedText<40> name("tall.s");
  EXPECT_EQ(select(name, 1), 0);
  EXPECT_EQ(name.trimmed(), "tall.s");
  EXPECT_EQ(header_.trimmed(), "Tall ones");
  EXPECT_EQ(Session.condition_file_name.trimmed(), "tall.s");
  EXPECT_EQ(Session.condition_file_header.trimmed(), "Tall ones");
  EXPECT_EQ(SelectionCondition.text.trimmed(), "V1 = 5");
  EXPECT_EQ(SelectionCondition.include, 1);
  // The length taken from the file is one more than the three code words that the fixture holds.
  EXPECT_EQ(SelectionCondition.code_length, 4);
  EXPECT_EQ(SelectionCondition.unsaved, 0);
  EXPECT_EQ(text_at(20, 1, 31), "header of \"SELECT\" file: tall.s");
  // The text before the name is 25 characters long, so column 26 is the first letter of "tall.s".
  EXPECT_EQ(attr_at(20, 26), ScreenAttributes.roles[ROLE_BRIGHT]);
  EXPECT_EQ(text_at(21, 1, 9), "Tall ones");
  EXPECT_EQ(FileUnits.handle(1), -1);
}

TEST_F(SelectConditionTest, AFileOfAnotherPrecisionIsRefusedAndTheNameAskedAgain) {
  write_file("tall.s", condition_v1_is_5());
  DataFileLayout.value_size = 8;
  FixedText<40> name("tall.s");
  // Enter answers the message and Esc leaves the dialog that follows; the second wait, number 1,
  // therefore shows the name field.
  keys({KEY_ENTER, KEY_ESC});
  EXPECT_EQ(select(name, 1), 1);
  EXPECT_TRUE(prompted(" Data Point length not common"));
  EXPECT_EQ(console_->beeps, 1);
  // The refused name is proposed again.
  EXPECT_NE(row_at_wait(1, 20).find("file name: tall.s "), std::string::npos);
  EXPECT_TRUE(name.blank());
  EXPECT_EQ(SelectionCondition.text.trimmed(), "");
  EXPECT_EQ(Session.condition_file_name.trimmed(), "");
  // The refused file holds 4-byte values, but the layout of the data in use must keep its 8.
  EXPECT_EQ(DataFileLayout.value_size, 8);
  EXPECT_EQ(FileUnits.handle(1), -1);
}

// The file is loaded like any other, but its name is not recorded: the earlier name is cleared and
// the condition is marked unsaved.
TEST_F(SelectConditionTest, TheTemporaryConditionCountsAsNotSaved) {
  write_file(std::string(TEMP_SELECTION_FILE), condition_v1_is_5());
  Session.condition_file_name.assign("earlier.s");
  FixedText<40> name(TEMP_SELECTION_FILE);
  EXPECT_EQ(select(name, 1), 0);
  EXPECT_EQ(SelectionCondition.text.trimmed(), "V1 = 5");
  EXPECT_TRUE(Session.condition_file_name.blank());
  EXPECT_EQ(SelectionCondition.unsaved, 1);
}

TEST_F(SelectConditionTest, AConditionThatCannotBeReadIsNotLoaded) {
  std::string cut = condition_v1_is_5();
  // The condition starts at 512 and takes 172 bytes, of which 8 remain. The header can still be
  // read, so the failure comes while the condition itself is loaded.
  cut.resize(520);  // the head and part of the constants only
  write_file("cut.s", cut);
  FixedText<40> name("cut.s");
  keys({KEY_ENTER, KEY_ENTER});
  EXPECT_EQ(select(name, 1), 1);
  EXPECT_TRUE(prompted(" Internal read error"));
  EXPECT_TRUE(prompted("WARNING: file cut.s can no longer be accessed"));
  EXPECT_TRUE(name.blank());
  EXPECT_TRUE(Session.condition_file_name.blank());
  EXPECT_EQ(FileUnits.handle(1), -1);
}

TEST_F(SelectConditionTest, AnInvalidOrMissingFile) {
  FixedText<40> name("a b");
  keys({KEY_ENTER});                           // the message
  for (int i = 0; i < 7; ++i) keys({0x0E08});  // the proposal "STUDY.s" rubbed out
  type("gone");
  keys({KEY_ENTER, KEY_ENTER});  // the name, then the refusal's key
  // An invalid name is not proposed again; the dialog starts from the data file's name. "gone"
  // gets the default extension rather than the letter, and the missing file gives 2.
  EXPECT_EQ(select(name, 1), 2);
  EXPECT_TRUE(prompted(" invalid file name: a b"));
  EXPECT_TRUE(shown("File gone.QEX"));
  EXPECT_TRUE(shown("was not found on specified disk."));
}

}  // namespace
}  // namespace qex::test
