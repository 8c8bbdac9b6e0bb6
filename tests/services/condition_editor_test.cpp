// The condition editor on the headless screen: its key line, frame, include
// label and help lines, the error of a text that does not compile with the
// cursor on the failing character, the " OK? " question, and the start
// panel's selection switch.
#include "services/condition_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "platform/console.h"
#include "platform/headless_console.h"
#include "services/condition_compiler.h"
#include "services/selection_condition.h"
#include "tests/services/labelled_files.h"

namespace qex {
namespace {

constexpr uint16_t KEY_F1 = 0x3B00, KEY_F8 = 0x4200, KEY_F9 = 0x4300, KEY_F10 = 0x4400;
constexpr uint16_t KEY_DEL = 0x5300, KEY_RIGHT = 0x4D00;

// What the user sees while the program waits for a key: the characters (as
// code-page bytes) and attributes of rows 1 to 25, and the cursor.
struct Seen {
  std::vector<uint8_t> chars, attrs;  // row by row, 80 a row
  int cursor_row = 0, cursor_col = 0;

  std::string text(int r, int c, int n) const {
    std::string out;
    for (int i = 0; i < n; ++i)
      out += static_cast<char>(chars[static_cast<size_t>((r - 1) * 80 + c - 1 + i)]);
    return out;
  }
  std::string row(int r) const { return text(r, 1, 80); }
  uint8_t attr(int r, int c) const { return attrs[static_cast<size_t>((r - 1) * 80 + c - 1)]; }
};

class ConditionEditor : public test::LabelledFileTest {
 protected:
  void SetUp() override {
    LabelledFileTest::SetUp();
    make_raw("ed", "X,Y,Z\n1,2,3\n2,3,4\n", "");
    open_raw("ed.qex");
    backend().on_key_wait = [this](const Console& c) {
      Seen s;
      for (int r = 1; r <= 25; ++r)
        for (int col = 1; col <= 80; ++col) {
          s.chars.push_back(c.cells.char_at(r, col));
          s.attrs.push_back(c.cells.attr_at(r, col));
        }
      s.cursor_row = c.cursor.row;
      s.cursor_col = c.cursor.col;
      seen_.push_back(s);
    };
  }

  void type(const std::string& text) {
    for (char c : text) backend().script.push_back(static_cast<uint8_t>(c));
  }
  void keys(std::initializer_list<uint16_t> words) { script(words); }

  static std::string help(int n) { return std::string(condition_help_line(n)) + "   [F1-more]"; }

  uint8_t role(int r) const { return ScreenAttributes.roles[static_cast<size_t>(r)]; }

  std::vector<Seen> seen_;
};

TEST_F(ConditionEditor, HelpLinesIncludeToggleErrorAndAcceptance) {
  keys({KEY_F1, KEY_F9, KEY_F8});
  type("V1==1\r");
  keys({KEY_DEL});
  type("\ry");
  run_condition_editor(3, names());

  ASSERT_EQ(seen_.size(), 12u);  // a wait before each key
  const Seen& first = seen_[0];
  EXPECT_EQ(first.text(20, 2, 52), "F8 - (in/exclude)  F9 - help  F10 - review var.names");
  EXPECT_EQ(first.attr(20, 2), role(ROLE_HOTKEY));
  EXPECT_EQ(first.attr(20, 3), role(ROLE_HOTKEY));
  EXPECT_EQ(first.attr(20, 4), role(ROLE_NORMAL));
  EXPECT_EQ(first.attr(20, 33), role(ROLE_HOTKEY));  // the "0" of F10
  EXPECT_EQ(first.text(21, 1, 3), "\xDA\xC4\xC4");
  EXPECT_EQ(first.text(24, 1, 3), "\xC0\xC4\xC4");
  EXPECT_EQ(first.attr(21, 1), role(ROLE_FRAME));
  EXPECT_EQ(first.text(21, 4, 13), " INCLUDE if: ");
  EXPECT_EQ(first.attr(21, 4), role(ROLE_HIGHLIGHT));
  EXPECT_EQ(first.row(25), help(1));
  EXPECT_EQ(first.cursor_row, 22);
  EXPECT_EQ(first.cursor_col, 3);
  // F1 and F9 go on through the help lines; F8 switches to exclude.
  EXPECT_EQ(seen_[1].row(25), help(2));
  EXPECT_EQ(seen_[2].row(25), help(3));
  EXPECT_EQ(seen_[3].text(21, 4, 13), " exclude IF: ");

  // After Enter on "V1==1": the error, the cursor on the second "=".
  const Seen& error = seen_[9];
  EXPECT_EQ(error.text(25, 1, 32), " " + std::string(condition_error_text(11)) + " ");
  EXPECT_EQ(error.attr(25, 1), role(ROLE_HIGHLIGHT));
  EXPECT_EQ(error.text(25, 47, 33), "edit logical expression or ESCape");
  EXPECT_EQ(error.attr(25, 47), role(ROLE_NORMAL));
  EXPECT_EQ(error.text(22, 3, 5), "V1==1");
  EXPECT_EQ(error.cursor_row, 22);
  EXPECT_EQ(error.cursor_col, 6);
  EXPECT_EQ(error.text(21, 4, 13), " exclude IF: ");

  // Del mends it; Enter asks " OK? ".
  EXPECT_EQ(seen_[11].text(25, 1, 12), " OK?  (y/n) ");
  EXPECT_EQ(SelectionCondition.text.trimmed(), "V1=1");
  EXPECT_EQ(SelectionCondition.code_length, 4);
  EXPECT_EQ(SelectionCondition.include, 0);
  EXPECT_EQ(SelectionCondition.unsaved, 1);
}

TEST_F(ConditionEditor, AStoredTextOpensWithItsErrorAndEscEmptiesTheCondition) {
  SelectionCondition.text.assign("V1=1 AND V9=2");
  SelectionCondition.unsaved = 1;
  SelectionCondition.code_length = 4;
  keys({test::KEY_ESC});
  run_condition_editor(3, names());
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].text(25, 1, 32), " " + std::string(condition_error_text(5)) + " ");
  EXPECT_EQ(seen_[0].text(22, 3, 13), "V1=1 AND V9=2");
  EXPECT_EQ(seen_[0].cursor_col, 2 + 11);  // on the 9
  EXPECT_EQ(SelectionCondition.code_length, 1);
  EXPECT_EQ(SelectionCondition.constant_count, 1001);
  EXPECT_EQ(SelectionCondition.unsaved, 0);
}

TEST_F(ConditionEditor, NoAtTheQuestionReturnsToTheEditorAtTheStart) {
  SelectionCondition.text.assign("V2=3");
  type("\rn");
  keys({KEY_RIGHT});
  type("\ry");
  run_condition_editor(3, names());
  ASSERT_EQ(seen_.size(), 5u);
  EXPECT_EQ(seen_[2].cursor_col, 3);  // position 1 again
  EXPECT_EQ(seen_[2].row(25), help(2));
  EXPECT_EQ(SelectionCondition.unsaved, 1);
  EXPECT_EQ(get_condition_constant(SelectionCondition, 1, 4), 3.0);
}

TEST_F(ConditionEditor, F10ShowsTheVariablesAboveTheEditor) {
  keys({KEY_F10, test::KEY_ESC, test::KEY_ESC});
  run_condition_editor(3, names());
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_NE(seen_[1].row(2).find("1-X"), std::string::npos) << seen_[1].row(2);
  EXPECT_NE(seen_[1].row(2).find("3-Z"), std::string::npos);
  EXPECT_EQ(seen_[1].row(25), seen_[0].row(25));  // the editor's rows stay
}

TEST_F(ConditionEditor, AConditionMarkedUnverifiedIsCompiledWithoutTheEditor) {
  SelectionCondition.text.assign("V3 > 1");
  SelectionCondition.verified_mark = CONDITION_NOT_VERIFIED;
  run_condition_editor(3, names());  // no key: the editor must not wait
  EXPECT_EQ(SelectionCondition.verified_mark, ' ');
  EXPECT_EQ(SelectionCondition.code_length, 4);

  SelectionCondition.text.assign("V4 > 1");
  SelectionCondition.verified_mark = CONDITION_NOT_VERIFIED;
  SelectionCondition.unsaved = 1;
  run_condition_editor(3, names());
  EXPECT_EQ(SelectionCondition.code_length, 1);
  EXPECT_EQ(SelectionCondition.unsaved, 0);
  EXPECT_TRUE(seen_.empty());
}

TEST_F(ConditionEditor, TheSelectionSwitchEditsAndSwitchesOff) {
  Session.condition_file_state = 2;
  write_text_at(5, 1, 12, "panel text  ");
  type("e");
  type("V0>1\ry");
  uint8_t panel_changed = 0, condition_changed = 0;
  toggle_case_selection(15, names(), panel_changed, condition_changed);
  ASSERT_GE(seen_.size(), 2u);
  const Seen& menu = seen_[0];
  EXPECT_EQ(menu.text(15, 1, 17), " CASE SELECTION: ");
  EXPECT_EQ(menu.text(15, 19, 16), " e - enter Edit ");
  EXPECT_EQ(menu.text(15, 37, 22), " l - Load from a file ");
  EXPECT_EQ(menu.attr(15, 20), role(ROLE_HIGHLIGHT));
  EXPECT_EQ(menu.attr(15, 38), role(ROLE_HOTKEY));
  // The variables window is drawn above the editor.
  EXPECT_NE(seen_[1].row(2).find("2-Y"), std::string::npos);
  EXPECT_EQ(Session.condition_file_state, 3);
  EXPECT_EQ(Session.selection_active, 1);
  EXPECT_EQ(panel_changed, 1);
  EXPECT_EQ(condition_changed, 1);
  EXPECT_EQ(text_at(5, 1, 10), "panel text");  // the screen comes back

  // Switching off an unsaved condition offers to save it.
  seen_.clear();
  type("n");
  toggle_case_selection(15, names(), panel_changed, condition_changed);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].text(25, 1, 52), " Do you want to save the selection conditions? (Y/N)");
  EXPECT_EQ(Session.condition_file_state, 2);
  EXPECT_EQ(Session.selection_active, 0);
  EXPECT_EQ(condition_changed, 0);

  // Esc at the menu, and Esc in the editor, leave the selection off.
  type("\x1b");
  toggle_case_selection(15, names(), panel_changed, condition_changed);
  EXPECT_EQ(Session.condition_file_state, 2);
  keys({test::KEY_ENTER, test::KEY_ESC});
  toggle_case_selection(15, names(), panel_changed, condition_changed);
  EXPECT_EQ(Session.condition_file_state, 2);
  EXPECT_EQ(Session.selection_active, 0);
  EXPECT_EQ(SelectionCondition.code_length, 1);
}

}  // namespace
}  // namespace qex
