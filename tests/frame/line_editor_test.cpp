/*
 * Checks the line editor by scripted keys: the edited text, the exit code, the cursor position and
 * shape, and the treatment of file names. Tests queue keys, then call the fixture's edit(), which
 * builds a blank-padded field, runs edit_text_field on it and gathers the outcome. If the script
 * runs dry, the editor throws ScriptExhausted in mid-edit, and the cursor and cells can be
 * examined as they stood. The field is rebuilt for each edit, but the insert mode lives in the
 * shared LineEditor state and carries over.
 */
#include "frame/line_editor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/key_reader.h"
#include "frame/option_flags.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "frame/window_stack.h"
#include "platform/console.h"
#include "platform/headless_console.h"
#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

constexpr uint16_t KEY_ENTER = 0x1C0D, KEY_CTRL_ENTER = 0x1C0A, KEY_ESC = 0x011B, KEY_TAB = 0x0F09;
constexpr uint16_t KEY_BKSP = 0x0E08, KEY_CTRL_BKSP = 0x0E7F, KEY_CTRL_G = 0x2207, KEY_CTRL_Z = 0x2C1A;
constexpr uint16_t KEY_UP = 0x4800, KEY_DOWN = 0x5000, KEY_LEFT = 0x4B00, KEY_RIGHT = 0x4D00;
constexpr uint16_t KEY_HOME = 0x4700, KEY_END = 0x4F00, KEY_INS = 0x5200, KEY_DEL = 0x5300;
constexpr uint16_t KEY_F1 = 0x3B00, KEY_F10 = 0x4400;

// Positions count from 1, and end is the position just after the last character: "ABCDE" gives end
// 6.
struct EditResult {
  std::string text;
  uint16_t key = 0;
  int cursor = 0;
  int end = 0;
};

// Fixture for edits on screen row 5 of a 25-row screen with the default colours.
class LineEditorTest : public test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    set_default_attributes(false);
    Session.screen_rows = 25;
  }

  void keys(const std::vector<uint16_t>& words) {
    for (uint16_t w : words) backend().script.push_back(w);
  }
  void type(const std::string& s) {
    for (char c : s) backend().script.push_back(static_cast<uint8_t>(c));
  }

  // Edits `start` (blank-padded to s positions) with the given mode and cursor.
  EditResult edit(const std::string& start, int s, int cursor, int16_t mode = 1, int w = 0, int column = 10) {
    // The buffer has exactly s positions, so a longer start text is cut.
    field_.assign(static_cast<size_t>(s), ' ');
    for (size_t i = 0; i < start.size() && i < field_.size(); ++i) field_[i] = static_cast<uint8_t>(start[i]);
    int16_t c = static_cast<int16_t>(cursor), end = 0;
    uint16_t key = 0;
    // A width of 0 stands for an unwrapped field, whose single row is as wide as the field itself.
    edit_text_field(mode, key, 5, column, field_, s, w > 0 ? w : s, c, end);
    EditResult r;
    // The last position is left out because it is kept for the end mark: a field of s positions
    // holds at most s - 1 characters.
    r.text.assign(field_.begin(), field_.end() - 1);
    while (!r.text.empty() && r.text.back() == ' ') r.text.pop_back();
    r.key = key;
    r.cursor = c;
    r.end = end;
    return r;
  }

  std::vector<uint8_t> field_;
};

// Six positions hold five characters. Inserting "x" at position 3 pushes "E" out, the end stays at
// 6 and the cursor moves on to 4.
TEST_F(LineEditorTest, InsertIntoFullFieldDropsTheLastCharacterAndIgnoresKeysAtTheEnd) {
  type("x");
  keys({KEY_ENTER});
  EditResult r = edit("ABCDE", 6, 3);
  EXPECT_EQ(r.text, "ABxCD");
  EXPECT_EQ(r.end, 6);
  EXPECT_EQ(r.cursor, 4);

  // The cursor at position s (the end of a full text): typing changes nothing.
  keys({KEY_END});
  type("z");
  keys({KEY_ENTER});
  r = edit("ABCDE", 6, 1);
  EXPECT_EQ(r.text, "ABCDE");
  EXPECT_EQ(r.cursor, 6);
}

TEST_F(LineEditorTest, OverwriteKeepsTheTextEndInTheMiddleAndExtendsItAtTheEnd) {
  // The mode is set directly because pressing Ins would end the edit.
  LineEditor.insert = 0;
  type("x");
  keys({KEY_ENTER});
  EditResult r = edit("ABCDE", 10, 2);
  EXPECT_EQ(r.text, "AxCDE");
  EXPECT_EQ(r.end, 6);

  keys({KEY_END});
  type("yz");
  keys({KEY_ENTER});
  r = edit("ABCDE", 10, 1);
  EXPECT_EQ(r.text, "ABCDEyz");
  // End goes to position 6, and the two characters typed there move the text end to 8 even in
  // overwrite mode.
  EXPECT_EQ(r.end, 8);
}

// Replacement takes mode -1, the cursor at 1 and a character as the very first key. A key before
// it cancels the replacement even if it changes nothing, as Backspace at position 1 shows: "7" is
// then inserted and gives "7123".
TEST_F(LineEditorTest, FirstKeyReplacesOnlyAtTheStartOfAProposedText) {
  struct Case {
    const char* what;
    int16_t mode;
    int cursor;
    std::vector<uint16_t> before;
    const char* result;
  };
  const std::vector<Case> cases = {
      {"digit at once", -1, 1, {}, "7"},      {"Right first", -1, 1, {KEY_RIGHT}, "1723"},
      {"cursor not at 1", -1, 2, {}, "1723"}, {"Backspace first", -1, 1, {KEY_BKSP}, "7123"},
      {"mode 0", 0, 1, {}, "7123"},
  };
  for (const Case& c : cases) {
    keys(c.before);
    type("7");
    keys({KEY_ENTER});
    EXPECT_EQ(edit("123", 6, c.cursor, c.mode).text, c.result) << c.what;
  }
}

// The text passes through "HLLO", "HLL", "HLLxy", empty and "abc" before Esc, so the restore
// cannot be a mere undo of the last change.
TEST_F(LineEditorTest, EscGivesBackTheTextAsItWasAtEntry) {
  keys({KEY_DEL, KEY_END, KEY_BKSP});
  type("xy");
  keys({KEY_CTRL_BKSP});
  type("abc");
  keys({KEY_ESC});
  const EditResult r = edit("HELLO", 10, 2);
  EXPECT_EQ(r.text, "HELLO");
  EXPECT_EQ(r.key, KEY_ESC & 0xFF);
  // The cursor goes to 1, not back to the 2 it had at entry.
  EXPECT_EQ(r.cursor, 1);
  EXPECT_EQ(r.end, 6);
  EXPECT_EQ(text_at(5, 10, 9), "HELLO    ");
}

TEST_F(LineEditorTest, EditingKeysMoveAndDeleteWithinTheText) {
  struct Case {
    std::vector<uint16_t> keys;
    const char* result;
    int cursor;
  };
  // Each case starts with the cursor on "C", position 3, and the moves stop at position 1 and at
  // the text end, 6.
  const std::vector<Case> cases = {
      {{KEY_HOME, KEY_DEL}, "BCDE", 1},
      {{KEY_END, KEY_BKSP, KEY_BKSP}, "ABC", 4},
      {{KEY_HOME, KEY_BKSP}, "ABCDE", 1},  // nothing before position 1
      {{KEY_END, KEY_DEL}, "ABCDE", 6},    // nothing at the end
      {{KEY_HOME, KEY_LEFT, KEY_RIGHT, KEY_RIGHT}, "ABCDE", 3},
      {{KEY_END, KEY_RIGHT, KEY_RIGHT}, "ABCDE", 6},  // Right stops at the end
  };
  for (const Case& c : cases) {
    keys(c.keys);
    keys({KEY_ENTER});
    const EditResult r = edit("ABCDE", 10, 3);
    EXPECT_EQ(r.text, c.result);
    EXPECT_EQ(r.cursor, c.cursor) << c.result;
  }
}

TEST_F(LineEditorTest, ExitCodes) {
  struct Case {
    uint16_t key;
    uint16_t exit;
  };
  // A key with a character generally exits with that character, as Tab does with 9; one without
  // gives its whole key word, so Ins is 0x5200 = 20992. Up and Down are reported as Enter, 13, and
  // Ctrl-Enter comes back as 0x0A00 = 2560, which keeps it apart from both.
  const std::vector<Case> cases = {
      {KEY_ENTER, 13}, {KEY_UP, 13},     {KEY_DOWN, 13},   {KEY_INS, 20992},
      {KEY_F1, 15104}, {KEY_F10, 17408}, {KEY_ESC, 27},    {KEY_CTRL_ENTER, 2560},
      {KEY_TAB, 9},    {KEY_CTRL_G, 7},  {KEY_CTRL_Z, 26},
  };
  for (const Case& c : cases) {
    keys({c.key});
    const EditResult r = edit("AB", 10, 2);
    EXPECT_EQ(r.key, c.exit) << std::hex << c.key;
    EXPECT_EQ(r.text, "AB");
  }
}

TEST_F(LineEditorTest, InsSwitchesTheModeAndTheCursorShape) {
  // Home changes nothing in the field; the edit then runs out of keys, so the cursor shape seen is
  // the one in use during editing.
  keys({KEY_HOME});
  EXPECT_THROW(edit("AB", 10, 1), ScriptExhausted);
  EXPECT_EQ(console().cursor.start_line, 6);  // insert on a 25-row colour screen
  EXPECT_EQ(console().cursor.end_line, 7);

  keys({KEY_INS});
  EXPECT_EQ(edit("AB", 10, 1).key, 20992);
  EXPECT_EQ(LineEditor.insert, 0);
  EXPECT_EQ(console().cursor.start_line, 3);
  EXPECT_EQ(console().cursor.end_line, 7);

  // The mode lasts into the next edit: typing now overwrites.
  type("x");
  keys({KEY_ENTER});
  // Overwriting turns "AB" into "xB"; insert mode would have given "xAB".
  EXPECT_EQ(edit("AB", 10, 1).text, "xB");
}

TEST_F(LineEditorTest, CursorShapesByAdapterClass) {
  struct Case {
    const char* adapter;
    bool mono;
    int rows;
    int insert_start, insert_end, over_start, over_end;
  };
  const std::vector<Case> cases = {
      {"monochrome", true, 25, 12, 13, 9, 13},
      {"colour 43 rows", false, 43, 4, 4, 1, 5},
      {"colour 50 rows", false, 50, 4, 4, 1, 5},
      {"colour 25 rows", false, 25, 6, 7, 3, 7},
  };
  for (const Case& c : cases) {
    // The variable must be set before detect_video_segment runs, since the adapter class is taken
    // from there; the row count is then set for the shape functions to use.
    setenv("QEX_MONOCHROME", c.mono ? "1" : "0", 1);
    int unused = 0;
    detect_video_segment(unused);
    Session.screen_rows = static_cast<uint8_t>(c.rows);
    set_insert_cursor();
    EXPECT_EQ(console().cursor.start_line, c.insert_start) << c.adapter;
    EXPECT_EQ(console().cursor.end_line, c.insert_end) << c.adapter;
    set_overwrite_cursor();
    EXPECT_EQ(console().cursor.start_line, c.over_start) << c.adapter;
    EXPECT_EQ(console().cursor.end_line, c.over_end) << c.adapter;
    // Called while the overwrite shape is showing, so a call that did nothing would fail here.
    set_edit_cursor(1);
    EXPECT_EQ(console().cursor.start_line, c.insert_start) << c.adapter;
  }
  // The environment and the detected adapter outlast this test, so both are put back for the tests
  // that follow.
  unsetenv("QEX_MONOCHROME");
  reset_video_state();
}

// The field of 152 positions makes two rows of 76, starting at column 3 of row 5.
TEST_F(LineEditorTest, AWrappedFieldPlacesTheCursorOnItsRowAndHidesItOnExit) {
  std::string start(100, 'a');
  keys({KEY_END, KEY_LEFT});
  EXPECT_THROW(edit(start, 152, 1, 0, 76, 3), ScriptExhausted);
  // Position 100 of a field of 76 a row: second row, 24th column of the field.
  EXPECT_EQ(console().cursor.row, 6);
  // End goes to position 101 and Left to 100; less the 76 of the first row that is the 24th
  // column, 23 to the right of column 3.
  EXPECT_EQ(console().cursor.col, 3 + 23);
  EXPECT_EQ(text_at(5, 3, 76), std::string(76, 'a'));
  EXPECT_EQ(text_at(6, 3, 25), std::string(24, 'a') + " ");
  EXPECT_EQ(attr_at(5, 3), ScreenAttributes.roles[ROLE_BRIGHT]);

  keys({KEY_ENTER});
  edit(start, 152, 1, 0, 76, 3);
  EXPECT_EQ(console().cursor.row, 26);  // below the last row: hidden
}

// Calls the drawing routine without an edit. With 21 positions from column 10, the mark at index
// 20 falls on column 30, and it alone is checked for the frame colour.
TEST_F(LineEditorTest, TheFieldsLastPositionIsShownAtItsRowsLastColumnInTheFrameRole) {
  std::vector<uint8_t> text(21, ' ');
  text[0] = 'A';
  text[20] = FIELD_END_MARK;
  draw_edit_field(text, 21, 21, 1, 21, 10, 5);
  EXPECT_EQ(text_at(5, 10, 2), "A ");
  EXPECT_EQ(text_at(5, 30, 1), "◄");
  EXPECT_EQ(attr_at(5, 30), ScreenAttributes.roles[ROLE_FRAME]);
  EXPECT_EQ(attr_at(5, 10), ScreenAttributes.roles[ROLE_BRIGHT]);
}

// With a file name marker registered, the edit treats its text as a file name: an empty text or a
// bare pattern gets the default directory put in front.
class FileNameEditTest : public LineEditorTest {
 protected:
  void SetUp() override {
    LineEditorTest::SetUp();
    DataPaths.data_directory.assign("C:\\DATA\\");
    OptionFlags.file_name_marker = &dialog_end_;
    set_window_pool(alloc_dos_memory(WINDOW_POOL_SIZE / 16));
  }
  int16_t dialog_end_ = 1;
};

TEST_F(FileNameEditTest, TheDefaultDirectoryAndPatternStartAFileName) {
  struct Case {
    const char* start;
    std::vector<uint16_t> keys;
    const char* result;
  };
  // Up ends the edit with the same code as Enter but does not open the file list, so the completed
  // text can be read directly. A plain name is left alone, yet emptying it brings the default
  // directory and pattern back.
  const std::vector<Case> cases = {
      {"", {KEY_UP}, "C:\\DATA\\*.qex"},          {"*.sel", {KEY_UP}, "C:\\DATA\\*.sel"},
      {"*.qexlong", {KEY_UP}, "C:\\DATA\\*.qex"},  // only the pattern's first 5 characters
      {"study.qex", {KEY_UP}, "study.qex"},       {"study.qex", {KEY_CTRL_BKSP, KEY_UP}, "C:\\DATA\\*.qex"},
  };
  for (const Case& c : cases) {
    keys(c.keys);
    EXPECT_EQ(edit(c.start, 41, 1).text, c.result) << c.start;
  }
}

TEST_F(FileNameEditTest, ThePatternIsCutToTheField) {
  keys({KEY_UP});
  // Eleven positions hold ten characters: the directory takes eight, which leaves two for the
  // pattern.
  EXPECT_EQ(edit("", 11, 1).text, "C:\\DATA\\*.");
}

TEST_F(FileNameEditTest, EnterOnAPatternOpensTheFileListAndEditingGoesOn) {
  // Leaving the list without a choice goes back to the field (here the
  // picker finds no drive C: and says so: one key clears that).
  keys({KEY_ENTER, KEY_ESC, KEY_UP});
  // Enter opens the list, Esc clears the picker's message, and Up ends the edit that has resumed.
  const EditResult r = edit("", 41, 1);
  EXPECT_EQ(r.key, 13);
  EXPECT_EQ(r.text, "C:\\DATA\\*.qex");
  EXPECT_EQ(MacroState.new_key, 1);

  keys({KEY_ENTER});
  EXPECT_EQ(edit("study.qex", 41, 1).key, 13);  // no wildcard: Enter ends the edit
}

TEST_F(FileNameEditTest, WithoutTheMarkerAnEmptyTextStaysEmpty) {
  // With the marker null, neither directory nor pattern is filled in after Ctrl-Backspace.
  OptionFlags.file_name_marker = nullptr;
  keys({KEY_CTRL_BKSP, KEY_ENTER});
  EXPECT_EQ(edit("abc", 41, 1).text, "");
}

TEST_F(LineEditorTest, AnOuterFieldIsRegisteredAgainWhenAnEditEnds) {
  std::vector<char> outer(40, ' ');
  OptionFlags.field_under_edit = outer;
  keys({KEY_ENTER});
  edit("AB", 10, 1);
  // Comparing the address and the size shows that the registration refers to the outer buffer
  // itself and not to the ten-position field just edited.
  EXPECT_EQ(OptionFlags.field_under_edit.data(), outer.data());
  EXPECT_EQ(OptionFlags.field_under_edit.size(), 40u);
}

}  // namespace
}  // namespace qex
