// Recording keystroke macros into "qexterm.mac", comments, and saving a
// recording as "qexAltNN.mac" (with its backup) or abandoning it.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frame/key_reader.h"
#include "frame/screen_attributes.h"
#include "platform/dos_files.h"
#include "services/file_units.h"
#include "tests/frame/key_test_support.h"

namespace qex::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

using MacroRecordingTest = KeyReaderTest;

// The recorded file holds the key bytes exactly as the program received them;
// the keys that start and end the recording and save it are not part of it.
TEST_F(MacroRecordingTest, RecordsTheDeliveredBytesAndSavesThemUnderTheFunctionKey) {
  script({K_CTRL_HOME, k('a'), K_F2, k('b'), K_CTRL_HOME, k_alt_f(2), k('x'), k('z')});
  EXPECT_EQ(read_bytes(4), bytes({0x61, 0x00, 0x3C, 0x62}));
  EXPECT_EQ(read_file("qexterm.mac"), bytes({0x61, 0x00, 0x3C, 0x62}));
  EXPECT_EQ(read_bytes(1), "z");

  EXPECT_EQ(read_file("qexAlt02.mac"), bytes({0x61, 0x00, 0x3C, 0x62}));
  EXPECT_FALSE(exists("qexterm.mac"));
  EXPECT_EQ(MacroState.recording, 0);
  EXPECT_EQ(MacroState.awaiting_save, 0);

  // While recording, the banner stands on row 1 in the highlight role; it is
  // gone whenever a key has been delivered.
  EXPECT_THAT(row_at_wait(3, 1), StartsWith("  RECORDING MACRO; {}-comments; <Ctrl+Home>-finish "));
  EXPECT_THAT(row_at_wait(5, 2), HasSubstr(" Press <Alt> and F1..F10 to save macro"));
  EXPECT_THAT(row_at_wait(5, 3), HasSubstr(" <Ctrl+End> to review macros or <esc>"));
  EXPECT_THAT(row_at_wait(6, 25), StartsWith(" Macro AltF02 saved"));
  EXPECT_EQ(text_at(1, 1, 60), std::string(60, ' '));
}

TEST_F(MacroRecordingTest, RecordingBannerUsesTheHighlightRole) {
  script({K_CTRL_HOME, k('a')});
  backend().on_key_wait = [this](const Console&) {
    if (MacroState.recording) {
      EXPECT_EQ(attr_at(1, 2), ScreenAttributes.roles[ROLE_HIGHLIGHT]);
    }
  };
  EXPECT_EQ(read_bytes(1), "a");
}

// "{", "x", Backspace, "y", Enter: the erased character is written over,
// nothing of the comment is delivered, and the comment box shows it.
TEST_F(MacroRecordingTest, CommentIsRecordedButNotDelivered) {
  script({K_CTRL_HOME, k('{'), k('x'), K_BACKSPACE, k('y'), K_ENTER, k('a')});
  EXPECT_EQ(read_bytes(1), "a");
  EXPECT_EQ(read_file("qexterm.mac"), "{y}a");
  EXPECT_EQ(MacroState.comment_entry, 0);

  EXPECT_THAT(row_at_wait(2, 2), HasSubstr(" Comments reading: "));
  EXPECT_THAT(row_at_wait(3, 2), HasSubstr(" Comments reading: x"));
  EXPECT_THAT(row_at_wait(4, 2), HasSubstr(" Comments reading:  "));
  EXPECT_THAT(row_at_wait(5, 2), HasSubstr(" Comments reading: y"));
  // The box is gone with the comment.
  EXPECT_THAT(row_at_wait(6, 2), Not(HasSubstr("Comments")));
}

TEST_F(MacroRecordingTest, CommentEndsAtItsEightiethCharacter) {
  script({K_CTRL_HOME, k('{')});
  for (int i = 0; i < 80; ++i) script({k('k')});
  script({k('a')});
  EXPECT_EQ(read_bytes(1), "a");
  EXPECT_EQ(read_file("qexterm.mac"), "{" + std::string(80, 'k') + "}a");
}

// Characters erased at the end of a comment leave blanks behind the closing
// brace in the file; the saved macro ends where the recording ended.
TEST_F(MacroRecordingTest, SavedMacroEndsWhereTheRecordingEnded) {
  script({K_CTRL_HOME, k('{'), k('x'), k('z'), K_BACKSPACE, K_BACKSPACE, K_ENTER, K_CTRL_HOME, k_alt_f(4),
          k('x'), k('q')});
  EXPECT_EQ(read_bytes(1), "q");
  EXPECT_EQ(read_file("qexAlt04.mac"), "{}");
}

// A recording left over from an earlier run is emptied when a new one starts.
TEST_F(MacroRecordingTest, NewRecordingEmptiesALeftOverFile) {
  write_file("qexterm.mac", "LEFT OVER FROM BEFORE");
  script({K_CTRL_HOME, k('a')});
  EXPECT_EQ(read_bytes(1), "a");
  EXPECT_EQ(read_file("qexterm.mac"), "a");
}

TEST_F(MacroRecordingTest, RecordingIsNeverWrittenThroughALink) {
  write_file("target", "keep");
  ASSERT_EQ(symlink("target", path("qexterm.mac").c_str()), 0);
  script({K_CTRL_HOME, k('a')});
  EXPECT_EQ(read_bytes(1), "a");
  EXPECT_EQ(MacroState.recording, 0);
  EXPECT_EQ(read_file("target"), "keep");
  EXPECT_EQ(text_at(25, 1, 34), " File qexterm.maccan not be opend ");
  EXPECT_EQ(backend().beeps, 1);
}

TEST_F(MacroRecordingTest, WriteFailureEndsTheRecordingAndDeletesIt) {
  script({K_CTRL_HOME, k('a'), k('x')});
  backend().on_key_wait = [this](const Console&) {
    // The recording's handle turns read-only under the reader's feet.
    if (MacroState.recording && FileUnits.handle(UNIT_MACRO) > 0) {
      uint16_t err = 0;
      dos_close(FileUnits.handle(UNIT_MACRO), err);
      FileUnits.handle(UNIT_MACRO) = static_cast<int16_t>(dos_open("qexterm.mac", DOS_OPEN_READ, err));
    }
    screens_.push_back(screen_text(console()));
  };
  EXPECT_EQ(read_bytes(1), "a");
  EXPECT_EQ(MacroState.recording, 0);
  EXPECT_FALSE(exists("qexterm.mac"));
  EXPECT_THAT(row_at_wait(2, 25), StartsWith(" Internal write error"));
}

TEST_F(MacroRecordingTest, OverwritingASavedMacroKeepsItAsBackup) {
  write_file("qexAlt02.mac", "old");
  write_file("qexAlt02.~ac", "older");
  // The first Alt+F2 is refused with "n": the recording keeps waiting.
  script({K_CTRL_HOME, k('q'), K_CTRL_HOME, k_alt_f(2), k('n'), k_alt_f(2), k('y'), k('x'), k('z')});
  EXPECT_EQ(read_bytes(1), "q");
  EXPECT_EQ(read_bytes(1), "z");
  EXPECT_EQ(read_file("qexAlt02.mac"), "q");
  EXPECT_EQ(read_file("qexAlt02.~ac"), "old");
  EXPECT_FALSE(exists("qexterm.mac"));
  EXPECT_THAT(row_at_wait(4, 25), StartsWith(" OVERWRITE? (y/n) "));
  EXPECT_THAT(row_at_wait(6, 25), StartsWith(" OVERWRITE? (y/n) "));
  EXPECT_THAT(row_at_wait(7, 25), StartsWith(" Macro AltF02 saved"));
}

TEST_F(MacroRecordingTest, AbandonedRecordingIsDeleted) {
  // Esc and "n" keep it waiting; other keys are ignored while it waits.
  script({K_CTRL_HOME, k('q'), K_CTRL_HOME, K_ESC, k('n'), k('w'), K_ESC, k('y'), k('z')});
  EXPECT_EQ(read_bytes(2), "qz");
  EXPECT_FALSE(exists("qexterm.mac"));
  EXPECT_EQ(MacroState.awaiting_save, 0);
  EXPECT_THAT(row_at_wait(4, 25), StartsWith(" Abandon macro? (Y/N) "));
}

TEST_F(MacroRecordingTest, CtrlEndWithoutMacroReviewShowsMessageNine) {
  script({K_CTRL_END, k('x'), k('a')});
  EXPECT_EQ(read_bytes(1), "a");
  EXPECT_THAT(row_at_wait(1, 25), StartsWith(" This option not available now"));
}

}  // namespace
}  // namespace qex::test
