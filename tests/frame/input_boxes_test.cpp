/*
 * Drives the boxed and prompted input forms on the headless console and checks what they draw,
 * return and leave behind. Keys are queued in the backend's script before the call that reads
 * them. A call made with an empty script throws ScriptExhausted at its first key wait, which
 * leaves the form on the screen for its cells to be inspected. Calls that run to their end are
 * checked for the result code, the blank-padded text and the cleared or restored screen.
 */
#include "frame/input_boxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/line_editor.h"
#include "frame/option_flags.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/window_stack.h"
#include "platform/console.h"
#include "platform/headless_console.h"
#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

// A key word holds the scan code in the high byte and the character in the low byte; Home, End,
// Del, Ins and F1 have no character, so their low byte is 0.
constexpr uint16_t KEY_ENTER = 0x1C0D, KEY_ESC = 0x011B, KEY_CTRL_BKSP = 0x0E7F;
constexpr uint16_t KEY_HOME = 0x4700, KEY_END = 0x4F00, KEY_DEL = 0x5300, KEY_INS = 0x5200, KEY_F1 = 0x3B00;

// Pads with blanks up to n and cuts a longer text, so "abc" with n = 20 gives three letters and 17
// blanks.
std::vector<uint8_t> bytes_of(const std::string& s, size_t n) {
  std::vector<uint8_t> v(n, ' ');
  for (size_t i = 0; i < s.size() && i < n; ++i) v[i] = static_cast<uint8_t>(s[i]);
  return v;
}
std::string string_of(const std::vector<uint8_t>& v) {
  return std::string(v.begin(), v.end());
}

class InputBoxesTest : public test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    set_default_attributes(false);
    Session.screen_rows = 25;
    set_window_pool(alloc_dos_memory(WINDOW_POOL_SIZE / 16));
    // Column 1 gets a different letter on each row, from 'b' on row 1 to 'z' on row 25, so a row
    // restored in the wrong place shows up against the snapshot, which must be taken after this
    // loop.
    for (int r = 1; r <= 25; ++r) console().cells.set_cell(r, 1, 'a' + r % 26, 0x07);
    before_ = std::vector<uint8_t>(console().cells.raw().begin(), console().cells.raw().end());
  }
  void keys(const std::vector<uint16_t>& words) {
    for (uint16_t w : words) backend().script.push_back(w);
  }
  // Queues bare characters with a zero scan code, unlike keys(), which takes whole key words.
  void type(const std::string& s) {
    for (char c : s) backend().script.push_back(static_cast<uint8_t>(c));
  }
  bool screen_as_before() const {
    return std::vector<uint8_t>(console().cells.raw().begin(), console().cells.raw().end()) == before_;
  }
  std::vector<uint8_t> before_;
};

// The 100 characters wrap as 51 and 49. The second row spans columns 7 to 57, which puts the end
// mark two columns inside the frame at 59.
TEST_F(InputBoxesTest, AHundredCharacterTextIsEditedInTwoRowsOf51Columns) {
  std::string start;
  for (int i = 0; i < 100; ++i) start += static_cast<char>('A' + i % 26);
  std::vector<uint8_t> text = bytes_of(start, 100);
  int16_t cursor = 1;
  // No keys are queued, so the call stops while the box is still displayed.
  EXPECT_THROW(input_box(3, 5, cursor, " Name ", 6, text, 100), ScriptExhausted);
  // Box of 55 x 4: frame, two text rows, frame.
  EXPECT_EQ(text_at(3, 5, 7), "╔ Name ");
  EXPECT_EQ(text_at(3, 59, 1), "╗");
  EXPECT_EQ(text_at(6, 5, 1), "╚");
  EXPECT_EQ(text_at(6, 59, 1), "╝");
  EXPECT_EQ(attr_at(3, 6), ScreenAttributes.roles[ROLE_HIGHLIGHT]);
  EXPECT_EQ(text_at(4, 7, 51), start.substr(0, 51));
  EXPECT_EQ(text_at(5, 7, 49), start.substr(51));
  EXPECT_EQ(text_at(5, 57, 1), "◄");  // the end mark at the last column of the second row
  EXPECT_EQ(text_at(4, 59, 1), "║");

  // Delete the first character, append one at the end, accept.
  keys({KEY_HOME, KEY_DEL, KEY_END});
  type("z");
  keys({KEY_ENTER});
  cursor = 1;
  EXPECT_EQ(input_box(3, 5, cursor, " Name ", 6, text, 100), 0);
  // Deleting the first character makes room for the "z", so the text is again exactly 100
  // characters long and nothing is dropped.
  EXPECT_EQ(string_of(text), start.substr(1) + "z");
}

TEST_F(InputBoxesTest, OneRowBoxAcceptsWithEnterAndLeavesTheTextOnEscOrWhenEmpty) {
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    int result;
    const char* text;
  };
  // Typing at once replaces the proposed "abc", which is why the cases that append press End
  // first. Ins is pressed twice because the insert mode outlasts an edit. Esc and an emptied field
  // both return 1 and keep the caller's old text.
  const std::vector<Case> cases = {
      {"Enter", {KEY_END, 'd', KEY_ENTER}, 0, "abcd"},
      {"first key replaces", {'x', 'y', KEY_ENTER}, 0, "xy"},
      {"other exit keys edit on", {KEY_F1, KEY_INS, KEY_INS, KEY_END, 'd', KEY_ENTER}, 0, "abcd"},
      {"Esc", {KEY_END, 'd', KEY_ESC}, 1, "abc"},
      {"emptied", {KEY_CTRL_BKSP, KEY_ENTER}, 1, "abc"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> text = bytes_of("abc", 20);
    int16_t cursor = 1;
    keys(c.keys);
    EXPECT_EQ(input_box(5, 10, cursor, " Title ", 7, text, 20), c.result) << c.what;
    EXPECT_EQ(string_of(text), string_of(bytes_of(c.text, 20))) << c.what;
    // The screen and the window depth must come back after a cancelled box as well as after an
    // accepted one.
    EXPECT_TRUE(screen_as_before()) << c.what;
    EXPECT_EQ(WindowPool.depth, 1) << c.what;
  }
}

TEST_F(InputBoxesTest, OneRowBoxShowsTheEndMarkInsideItsFrame) {
  std::vector<uint8_t> text = bytes_of("abc", 20);
  int16_t cursor = 1;
  EXPECT_THROW(input_box(5, 10, cursor, " Title ", 7, text, 20), ScriptExhausted);
  // The field starts at column 12, so its 20 positions end at column 31, the mark stands at 32 and
  // the frame at 33.
  EXPECT_EQ(text_at(6, 10, 24), "║ abc" + std::string(17, ' ') + "◄║");
  EXPECT_EQ(text_at(5, 10, 8), "╔ Title ");
}

TEST_F(InputBoxesTest, PromptFormShowsLabelAndHintsAndClearsThemAfterwards) {
  int16_t file_end = 1;
  OptionFlags.file_name_marker = &file_end;
  DataPaths.data_directory.assign("");
  std::vector<uint8_t> text = bytes_of("study", 21);
  int16_t cursor = 1, end = 21;
  EXPECT_THROW(edit_field_with_prompt(10, 30, 21, 21, text, cursor, end, 5, "File", 4, 12, 1,
                                      "Enter the name", 14, 12, 41),
               ScriptExhausted);
  EXPECT_EQ(text_at(10, 5, 33), "File: study               ◄      ");
  EXPECT_EQ(text_at(12, 1, 14), "Enter the name");
  EXPECT_EQ(text_at(12, 41, 16), " ← E H →   <Ctrl");

  struct Case {
    std::vector<uint16_t> keys;
    int result;
    const char* text;
  };
  // An Esc that follows F1 does not cancel the prompt: the edit goes on and Enter accepts
  // "study1". An Esc straight after typing returns 1 and keeps "study".
  const std::vector<Case> cases = {{{KEY_END, '1', KEY_F1, KEY_ESC, KEY_ENTER}, 0, "study1"},
                                   {{KEY_END, '1', KEY_ESC}, 1, "study"}};
  for (const Case& c : cases) {
    // The marker has to be registered again for each case because the call leaves it null.
    OptionFlags.file_name_marker = &file_end;
    text = bytes_of("study", 21);
    cursor = 1;
    end = 21;
    keys(c.keys);
    EXPECT_EQ(edit_field_with_prompt(10, 30, 21, 21, text, cursor, end, 5, "File", 4, 12, 1, "Enter the name",
                                     14, 12, 41),
              c.result);
    EXPECT_EQ(string_of(text), string_of(bytes_of(c.text, 21)));  // the end mark is blank again
    EXPECT_EQ(OptionFlags.file_name_marker, nullptr);
    EXPECT_EQ(text_at(10, 5, 33), std::string(33, ' '));
    EXPECT_EQ(text_at(12, 1, 14), std::string(14, ' '));
    EXPECT_EQ(text_at(12, 41, 40), std::string(40, ' '));
  }
}

TEST_F(InputBoxesTest, GraphicsConfigPathEndsWithANul) {
  std::vector<uint8_t> path(80, ' ');
  type("/opt/cgi");
  keys({KEY_ENTER});
  EXPECT_EQ(ask_graphics_config_path(path), 0);
  // The explicit length of 9 keeps the NUL in the expected string; without it the literal would
  // end after 8 characters and the terminator would go unchecked.
  EXPECT_EQ(std::string(path.begin(), path.begin() + 9), std::string("/opt/cgi\0", 9));

  keys({KEY_ESC});
  // Esc gives -1 here, not the 1 that input_box returns.
  EXPECT_EQ(ask_graphics_config_path(path), -1);
}

}  // namespace
}  // namespace qex
