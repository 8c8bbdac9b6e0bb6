/*
 * Runs the menu driver on a headless screen and checks both what it returns and which characters
 * and attributes it leaves there. The fixture builds a two-column menu as a byte template plus a
 * grid of item numbers, and its helper sends one key into that menu from a chosen cell. Template,
 * grid and marks belong to the fixture and last from call to call within a test, so a test can
 * disable a cell or collect marks and then watch the effect. The closing tests turn to the panel's
 * status strip, which takes a key and reports back in the same way, and to the panel's hint line.
 */
#include "frame/menu_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/key_reader.h"
#include "frame/panel_status.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

// Colour defaults: normal 70h, hot key 74h, highlight 07h.
constexpr uint8_t NORMAL = 0x70, HOT = 0x74, HIGHLIGHT = 0x07;

// Holds the menu under test. Screen positions follow from the template: the item in grid row r
// stands on screen row 5 + 2 * (r - 1), and its text begins in column 4 or 30 with a blank drawn
// on either side.
class MenuDriverTest : public test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // Loads the colour attributes that the three constants above are compared with.
    set_default_attributes(false);
    Session.screen_rows = 25;
    // Two columns on rows 5, 7, 9; the third cell of the first column is an
    // empty slot:
    //   alpha   gamma
    //   beta    delta
    //   -       epsilon
    menu = build_menu_template(5, 2, {{4, {"alpha", "beta", ""}}, {30, {"gamma", "delta", "epsilon"}}});
    // Needs the finished template and sets rows and cols as well. Items are numbered down the
    // columns and an empty slot uses up its number, so gamma is item 4 although only two names
    // come before it.
    grid = build_menu_grid(menu, rows, cols);
  }

  // What a call leaves behind. The driver writes to its arguments, and the key may come back
  // changed too.
  struct Result {
    int exit_code;
    uint8_t item;
    int row, col;
    int16_t key;
  };
  // Sends one key. The position, item and key are taken by value and handed to the driver by
  // reference, so the caller gets the changed values in the Result and can reuse its own. The
  // navigation argument tells how to read the key: 1 for a scan code, 0 for a character. That
  // matters for a number such as 60, which is F2 as a scan code and "<" as a character.
  Result run(int mode, uint8_t navigation, int16_t key, int row, int col, uint8_t item, uint8_t multi = 1) {
    int exit_code = -1;
    run_menu(mode, 0, navigation, key, row, col, rows, cols, multi, menu, grid, marks, item, exit_code);
    return {exit_code, item, row, col, key};
  }

  std::vector<uint8_t> menu;
  // One byte per cell, column after column: the item number, or 0 for a cell the cursor must not
  // rest on.
  std::vector<uint8_t> grid;
  int rows = 0, cols = 0;
  // Bit n - 1 stands for item n.
  uint32_t marks = 0;
};

// The names are stored end to end without separators, so they can only be told apart by their
// lengths. Those are the last six bytes of the head, 5, 4, 0, 5, 5, 7, and their sum of 26 is the
// length of the text.
TEST_F(MenuDriverTest, TemplateAndGridFollowTheByteLayout) {
  const std::vector<uint8_t> head(menu.begin(), menu.begin() + 14);
  EXPECT_EQ(head, (std::vector<uint8_t>{5, 2, 6, 2, 4, 30, 3, 3, 5, 4, 0, 5, 5, 7}));
  EXPECT_EQ(std::string(menu.begin() + 14, menu.end()), "alphabetagammadeltaepsilon");
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(cols, 2);
  EXPECT_EQ(grid, (std::vector<uint8_t>{1, 2, 0, 4, 5, 6}));
}

TEST_F(MenuDriverTest, DrawsItemsWithHotLettersAndTheCurrentItemHighlighted) {
  int16_t key = 0;
  int row = 1, col = 2, exit_code = -1;
  uint8_t item = 4;
  run_menu(MENU_SINGLE, 1, 0, key, row, col, rows, cols, 1, menu, grid, marks, item, exit_code);
  EXPECT_EQ(exit_code, MENU_STAY);
  EXPECT_EQ(text_at(5, 3, 7), " alpha ");
  EXPECT_EQ(text_at(7, 29, 7), " delta ");
  EXPECT_EQ(attr_at(5, 4), HOT);
  EXPECT_EQ(attr_at(5, 5), NORMAL);
  EXPECT_EQ(attr_at(5, 8), NORMAL);
  // The highlight takes in both blanks and also covers the hot letter in column 30.
  for (int c = 29; c <= 35; ++c) EXPECT_EQ(attr_at(5, c), HIGHLIGHT) << c;  // " gamma "
  EXPECT_EQ(text_at(9, 3, 7), "       ");                                   // the empty slot
}

// The empty slot is row 3 of column 1. A single menu carries on from it in the direction of the
// key, with Left continuing as Up and PgDn as Down.
TEST_F(MenuDriverTest, EmptyCellIsPassedOverWithWrapInASingleMenu) {
  // Down from beta lands on the empty cell and goes on to the top of the next column.
  Result r = run(MENU_SINGLE, 1, SCAN_DOWN, 2, 1, 2);
  EXPECT_EQ(r.exit_code, MENU_STAY);
  EXPECT_EQ(r.item, 4);
  EXPECT_EQ(r.row, 1);
  EXPECT_EQ(r.col, 2);
  EXPECT_EQ(attr_at(5, 30), HIGHLIGHT);
  EXPECT_EQ(attr_at(7, 4), HOT);  // beta is no longer current

  // Left from epsilon lands on the empty cell in column 1 and turns upward.
  r = run(MENU_SINGLE, 1, SCAN_LEFT, 3, 2, 6);
  EXPECT_EQ(r.item, 2);
  EXPECT_EQ(r.row, 2);
  EXPECT_EQ(r.col, 1);

  // PgDn goes to the bottom row's empty cell, then on as Down.
  r = run(MENU_SINGLE, 1, SCAN_PGDN, 1, 1, 1);
  EXPECT_EQ(r.item, 4);
  EXPECT_EQ(r.row, 1);
  EXPECT_EQ(r.col, 2);

  // A panel's menu does not wrap: the cursor stays off the empty cell and the menu is left.
  r = run(MENU_UPPER, 1, SCAN_DOWN, 2, 1, 2);
  EXPECT_EQ(r.exit_code, MENU_LEAVE_DOWN);
  // Leaving sets the item to 0, but row and col still name beta's cell.
  EXPECT_EQ(r.item, 0);
  EXPECT_EQ(r.row, 2);
  EXPECT_EQ(r.col, 1);
}

// The same key can mean different things by mode: at the top, Up is passed back by a single menu
// but leaves a panel menu upward.
TEST_F(MenuDriverTest, EveryPanelModeLeavesWithItsExitCode) {
  struct Case {
    const char* what;
    int mode;
    uint8_t navigation;
    int16_t key;
    int row, col;
    uint8_t item;
    int exit_code;
    // 0 once a panel menu has been left; in the middle mode it is 0 for the other exit codes here
    // as well.
    uint8_t item_after;
    // Differs from key where leaving turns it into a plain Up or Down: PgUp becomes Up, PgDn
    // becomes Down, and in the middle mode Left and Right become Up and Down.
    int16_t key_after;
  };
  const Case cases[] = {
      {"single: Up at the top", MENU_SINGLE, 1, SCAN_UP, 1, 1, 1, MENU_NOT_MINE, 1, SCAN_UP},
      {"single: Home on the first item", MENU_SINGLE, 1, SCAN_HOME, 1, 1, 1, MENU_STAY, 1, SCAN_HOME},
      {"single: Enter", MENU_SINGLE, 0, 13, 2, 1, 2, MENU_NOT_MINE, 2, 13},
      {"single: F5, no such item", MENU_SINGLE, 1, 63, 1, 1, 1, MENU_NOT_MINE, 1, 63},
      {"single: Space without multi-select", MENU_SINGLE, 0, ' ', 1, 1, 1, MENU_NOT_MINE, 1, ' '},
      {"upper: Up at the top", MENU_UPPER, 1, SCAN_UP, 1, 1, 1, MENU_LEAVE_UP, 0, SCAN_UP},
      {"upper: PgUp at the top", MENU_UPPER, 1, SCAN_PGUP, 1, 1, 1, MENU_LEAVE_UP, 0, SCAN_UP},
      {"upper: Down on the last row", MENU_UPPER, 1, SCAN_DOWN, 3, 2, 6, MENU_LEAVE_DOWN, 0, SCAN_DOWN},
      {"upper: Down inside", MENU_UPPER, 1, SCAN_DOWN, 2, 2, 5, MENU_STAY, 6, SCAN_DOWN},
      {"upper: Left at the edge", MENU_UPPER, 1, SCAN_LEFT, 1, 1, 1, MENU_NOT_MINE, 1, SCAN_LEFT},
      {"upper: Enter", MENU_UPPER, 0, 13, 1, 1, 1, MENU_LEAVE_DOWN, 0, 13},
      {"upper: F5", MENU_UPPER, 1, 63, 1, 1, 1, MENU_LEAVE_DOWN, 0, 63},
      {"lower: Up at the top", MENU_LOWER, 1, SCAN_UP, 1, 2, 4, MENU_LEAVE_UP, 0, SCAN_UP},
      {"lower: End on the last item", MENU_LOWER, 1, SCAN_END, 3, 2, 6, MENU_STAY, 6, SCAN_END},
      {"lower: PgDn on the last row", MENU_LOWER, 1, SCAN_PGDN, 3, 2, 6, MENU_LEAVE_DOWN, 0, SCAN_DOWN},
      {"lower: Right at the edge", MENU_LOWER, 1, SCAN_RIGHT, 1, 2, 4, MENU_STAY, 4, SCAN_RIGHT},
      {"middle: Left at the edge", MENU_MIDDLE, 1, SCAN_LEFT, 1, 1, 1, MENU_LEAVE_UP, 0, SCAN_UP},
      {"middle: Right at the edge", MENU_MIDDLE, 1, SCAN_RIGHT, 1, 2, 4, MENU_LEAVE_DOWN, 0, SCAN_DOWN},
      {"middle: Ctrl+Left at the edge", MENU_MIDDLE, 1, SCAN_CTRL_LEFT, 1, 1, 1, MENU_STAY, 0,
       SCAN_CTRL_LEFT},
      {"middle: Enter", MENU_MIDDLE, 0, 13, 1, 1, 1, MENU_NOT_MINE, 0, 13},
      {"middle: F5", MENU_MIDDLE, 1, 63, 1, 1, 1, MENU_NOT_MINE, 0, 63},
  };
  for (const Case& c : cases) {
    const Result r = run(c.mode, c.navigation, c.key, c.row, c.col, c.item);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(r.item, c.item_after) << c.what;
    EXPECT_EQ(r.key, c.key_after) << c.what;
    // With MENU_STAY the cursor may have moved, as for Down inside the upper menu; with the other
    // codes it has to be where it started.
    if (r.exit_code != MENU_STAY) {
      EXPECT_EQ(r.row, c.row) << c.what;
      EXPECT_EQ(r.col, c.col) << c.what;
    }
  }
}

TEST_F(MenuDriverTest, LeavingAPanelMenuRemovesItsHighlight) {
  int16_t key = SCAN_UP;
  int row = 1, col = 1, exit_code = -1;
  uint8_t item = 1;
  // This call only draws, so the Up already in key has no effect yet. The assertion below makes
  // sure there is a highlight to remove.
  run_menu(MENU_SINGLE, 1, 0, key, row, col, rows, cols, 1, menu, grid, marks, item, exit_code);
  ASSERT_EQ(attr_at(5, 4), HIGHLIGHT);
  run_menu(MENU_UPPER, 0, 1, key, row, col, rows, cols, 1, menu, grid, marks, item, exit_code);
  EXPECT_EQ(exit_code, MENU_LEAVE_UP);
  // The hot letter gets its own colour back, not the normal one.
  EXPECT_EQ(attr_at(5, 4), HOT);
  EXPECT_EQ(attr_at(5, 5), NORMAL);
}

TEST_F(MenuDriverTest, HotLettersChooseTheirItemUnlessItsCellIsDisabled) {
  Result r = run(MENU_SINGLE, 0, 'd', 1, 1, 1);
  EXPECT_EQ(r.exit_code, MENU_STAY);
  EXPECT_EQ(r.item, 5);
  EXPECT_EQ(r.row, 2);
  EXPECT_EQ(r.col, 2);

  // Row 2 of column 2 has the index (2 - 1) * 3 + (2 - 1) = 4.
  grid[4] = 0;  // delta disabled
  r = run(MENU_SINGLE, 0, 'd', 1, 1, 1);
  EXPECT_EQ(r.exit_code, MENU_NOT_MINE);
  EXPECT_EQ(r.item, 1);
  EXPECT_EQ(r.row, 1);
  EXPECT_EQ(r.col, 1);
  // A letter that finds no enabled item is passed back by a single menu, while the lower panel
  // menu is left downward by it.
  r = run(MENU_LOWER, 0, 'd', 1, 1, 1);
  EXPECT_EQ(r.exit_code, MENU_LEAVE_DOWN);
  EXPECT_EQ(r.item, 0);
  // The cursor passes over the disabled cell as over an empty one.
  r = run(MENU_SINGLE, 1, SCAN_DOWN, 1, 2, 4);
  EXPECT_EQ(r.item, 6);
}

// Replaces the fixture's menu by a single column on screen rows 3 to 6, with its text from column
// 10. "F1" is also the beginning of "F10", so comparing only the first two characters would
// confuse the two items.
TEST_F(MenuDriverTest, FunctionKeysMatchTheirWholeNumber) {
  menu = build_menu_template(3, 1, {{10, {"F1 - first", "F10 - tenth", "F2 - second", "Fine"}}});
  grid = build_menu_grid(menu, rows, cols);
  EXPECT_EQ(menu_item_function_key("F1 "), SCAN_F1);
  EXPECT_EQ(menu_item_function_key("F10"), SCAN_F10);
  // The number ends at the first character that is not a digit, so no blank has to follow it.
  EXPECT_EQ(menu_item_function_key("F9-help"), 67);
  // 0 means that the item has no function key and is chosen by its first letter.
  EXPECT_EQ(menu_item_function_key("Fine"), 0);

  Result r = run(MENU_SINGLE, 1, SCAN_F10, 1, 1, 1);
  EXPECT_EQ(r.item, 2);
  EXPECT_EQ(r.row, 2);
  r = run(MENU_SINGLE, 1, SCAN_F1, 2, 1, 2);
  EXPECT_EQ(r.item, 1);
  EXPECT_EQ(r.row, 1);
  r = run(MENU_SINGLE, 1, 60, 1, 1, 1);  // F2
  EXPECT_EQ(r.item, 3);
  // An item beginning with F and a letter answers to that letter.
  r = run(MENU_SINGLE, 0, 'F', 1, 1, 1);
  EXPECT_EQ(r.item, 4);

  // The first three characters of a function-key item are its hot text.
  EXPECT_EQ(text_at(3, 9, 12), " F1 - first ");
  EXPECT_EQ(attr_at(3, 10), HOT);
  // The third character of "F1 " is a blank, yet it still belongs to the hot text.
  EXPECT_EQ(attr_at(3, 12), HOT);
  EXPECT_EQ(attr_at(3, 13), NORMAL);
  EXPECT_EQ(attr_at(4, 12), HOT);  // the "0" of F10
  EXPECT_EQ(attr_at(6, 10), HIGHLIGHT);
}

TEST_F(MenuDriverTest, SpaceSwitchesTheMarksOfAMultiSelectMenu) {
  // The last argument, 2, switches multi-select on. With the helper's default of 1, Space is
  // passed back as a key the menu does not use.
  Result r = run(MENU_SINGLE, 0, ' ', 2, 2, 5, 2);
  EXPECT_EQ(r.exit_code, MENU_STAY);
  EXPECT_EQ(marks, 1u << 4);
  // Moves the cursor off delta, because the highlight would hide the colour of a marked item.
  r = run(MENU_SINGLE, 1, SCAN_DOWN, 2, 2, 5, 2);
  EXPECT_EQ(r.item, 6);
  // The marked item shows in the hot-key role from its leading blank to its trailing one.
  for (int c = 29; c <= 35; ++c) EXPECT_EQ(attr_at(7, c), HOT) << c;
  EXPECT_EQ(attr_at(9, 30), HIGHLIGHT);
  run(MENU_SINGLE, 0, ' ', 3, 2, 6, 2);
  EXPECT_EQ(marks, (1u << 4) | (1u << 5));
  // A second Space on delta clears its own bit and leaves epsilon's set.
  run(MENU_SINGLE, 0, ' ', 2, 2, 5, 2);
  EXPECT_EQ(marks, 1u << 5);
  run(MENU_SINGLE, 1, SCAN_DOWN, 2, 2, 5, 2);
  EXPECT_EQ(attr_at(7, 29), NORMAL);
  EXPECT_EQ(attr_at(7, 30), HOT);
  EXPECT_EQ(attr_at(7, 31), NORMAL);
}

// The same Down from beta reaches gamma when it comes from the keyboard. From the mouse it is
// passed back and the cursor stays on beta.
TEST_F(MenuDriverTest, MouseMovesDoNotWrap) {
  MouseState.from_mouse = 1;
  const Result r = run(MENU_SINGLE, 1, SCAN_DOWN, 2, 1, 2);
  EXPECT_EQ(r.exit_code, MENU_NOT_MINE);
  EXPECT_EQ(r.item, 2);
  EXPECT_EQ(r.row, 2);
  EXPECT_EQ(r.col, 1);
}

// The strip is a menu of two screen rows whose flags decide which fields can be reached. Weight
// has no flag here: it is drawn with its hot text, but F2 does not select it. The printer can be
// reached although neither flag names it.
TEST_F(MenuDriverTest, StatusStripReachesOnlyItsEnabledFields) {
  int16_t key = 0;
  int grid_row = 1, grid_col = 1, exit_code = -1;
  uint8_t item = PANEL_ITEM_DATA_FILE;
  const int flags = PANEL_STATUS_DATA_FILE | PANEL_STATUS_SELECTION;
  show_panel_status(flags, 1, 0, key, 10, grid_row, grid_col, item, exit_code);
  EXPECT_EQ(text_at(10, 2, 17), " F1 - data file: ");
  EXPECT_EQ(text_at(11, 2, 14), " F2 - weight: ");
  EXPECT_EQ(text_at(11, 33, 15), " F4 - printer: ");
  EXPECT_EQ(text_at(11, 59, 14), " F8 - select: ");
  EXPECT_EQ(attr_at(10, 3), HIGHLIGHT);
  EXPECT_EQ(attr_at(11, 5), HOT);  // "F2 " is hot text
  EXPECT_EQ(attr_at(11, 6), NORMAL);

  // The same key, item and grid variables go through the calls that follow, so each call starts
  // where the one before it ended.
  key = 60;  // F2: the weight field is disabled
  show_panel_status(flags, 0, 1, key, 10, grid_row, grid_col, item, exit_code);
  EXPECT_EQ(exit_code, MENU_NOT_MINE);
  EXPECT_EQ(item, PANEL_ITEM_DATA_FILE);
  key = 66;  // F8
  show_panel_status(flags, 0, 1, key, 10, grid_row, grid_col, item, exit_code);
  EXPECT_EQ(item, PANEL_ITEM_SELECTION);
  EXPECT_EQ(grid_row, 2);
  EXPECT_EQ(grid_col, 3);
  // Home, then Down past the disabled weight cell and the empty cell above the printer.
  key = SCAN_HOME;
  show_panel_status(flags, 0, 1, key, 10, grid_row, grid_col, item, exit_code);
  EXPECT_EQ(item, PANEL_ITEM_DATA_FILE);
  key = SCAN_DOWN;
  show_panel_status(flags, 0, 1, key, 10, grid_row, grid_col, item, exit_code);
  EXPECT_EQ(exit_code, MENU_STAY);
  EXPECT_EQ(item, PANEL_ITEM_PRINTER);
  EXPECT_EQ(grid_row, 2);
  EXPECT_EQ(grid_col, 2);
}

TEST_F(MenuDriverTest, PanelHintNamesThePagingKey) {
  // The row is blanked first, so that column 80, just behind the 30 characters of the hint, has a
  // known state.
  clear_rows(14, 1);
  show_panel_hint(14, 1);
  EXPECT_EQ(text_at(14, 50, 30), " PgUp; F9-help/options; <esc> ");
  EXPECT_EQ(attr_at(14, 50), HIGHLIGHT);
  EXPECT_EQ(attr_at(14, 79), HIGHLIGHT);
  EXPECT_NE(attr_at(14, 80), HIGHLIGHT);
  // Drawn straight over the first hint; both texts are equally long, so nothing of the old one
  // remains.
  show_panel_hint(14, 0);
  EXPECT_EQ(text_at(14, 50, 30), " PgDn; F9-help/options; <esc> ");
}

}  // namespace
}  // namespace qex
