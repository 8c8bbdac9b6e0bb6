/*
 * Checks the menu cursor arithmetic by itself, with no screen involved: a place, a key and the
 * sizes of window and list go in, and a new place and a result code come out. The first test runs
 * a table in which each entry is a complete situation with its expected outcome. The second walks
 * a small grid with wrap on and shows that the single steps add up to a full round. Scroll Lock is
 * the one input that does not travel as an argument; it is read from the global Session and has to
 * be set before the call.
 */
#include "frame/menu_cursor.h"

#include <gtest/gtest.h>

#include "frame/session.h"

namespace qex {
namespace {

// A cursor place in two parts: row and col count from 1 inside the window, while the offsets count
// the list rows and columns scrolled out before it. The list row is row + row_offset, so {5, 3, 7,
// 1} is row 12 and column 4 of the list. The defaulted comparison lets a test check the four
// numbers at once.
struct Place {
  int row, col, row_offset, col_offset;
  bool operator==(const Place&) const = default;
};

// One situation and its outcome. The sizes decide how far the list can scroll: 5 visible rows of
// 12 allow a row offset of at most 12 - 5 = 7. Paging moves by the window height less one, so PgDn
// takes offset 0 to 4, but from 6 it stops at 7. A window one row high would then page by nothing,
// and has a case that expects a step of 1.
struct Case {
  const char* what;
  int key;
  Place from;
  int visible_rows, visible_cols, total_rows, total_cols;
  // With 1, a step past the end of a column or row goes on in the neighbouring one instead of
  // stopping.
  uint8_t wrap;
  // With 1, Up, Down, PgUp and PgDn change the offset first and leave the row alone. Up and Down
  // move the row only when the offset has reached its limit: Down from row 2 at offset 7 gives row
  // 3.
  uint8_t scroll_lock;
  // 0 when the key was carried out, 1 when it was not. In the table a 1 goes with an unchanged
  // place, be it at an edge without wrap, for a key that moves nothing, or in an empty list.
  int result;
  Place to;
};

// A window of 5 rows and 3 columns over 12 rows and 4 columns unless said.
const Case kCases[] = {
    {"Home", SCAN_HOME, {3, 2, 5, 1}, 5, 3, 12, 4, 0, 0, 0, {1, 1, 0, 0}},
    {"End goes to the last page", SCAN_END, {1, 1, 0, 0}, 5, 3, 12, 4, 0, 0, 0, {5, 3, 7, 1}},
    {"End in a list smaller than its window", SCAN_END, {1, 1, 0, 0}, 5, 6, 3, 2, 0, 0, 0, {3, 2, 0, 0}},
    {"Up inside the window", SCAN_UP, {3, 2, 2, 0}, 5, 3, 12, 4, 0, 0, 0, {2, 2, 2, 0}},
    {"Up at the window's top scrolls", SCAN_UP, {1, 2, 2, 0}, 5, 3, 12, 4, 0, 0, 0, {1, 2, 1, 0}},
    {"Up with Scroll Lock scrolls first", SCAN_UP, {3, 2, 2, 0}, 5, 3, 12, 4, 0, 1, 0, {3, 2, 1, 0}},
    {"Up with Scroll Lock and no offset", SCAN_UP, {3, 2, 0, 0}, 5, 3, 12, 4, 0, 1, 0, {2, 2, 0, 0}},
    {"Up on the first row stops", SCAN_UP, {1, 2, 0, 0}, 5, 3, 12, 4, 0, 0, 1, {1, 2, 0, 0}},
    {"Up on the first row wraps to the previous column",
     SCAN_UP,
     {1, 2, 0, 0},
     3,
     2,
     3,
     2,
     1,
     0,
     0,
     {3, 1, 0, 0}},
    {"Up on the first cell wraps to the last column",
     SCAN_UP,
     {1, 1, 0, 0},
     3,
     2,
     3,
     2,
     1,
     0,
     0,
     {3, 2, 0, 0}},
    {"Up wrap ignores Scroll Lock", SCAN_UP, {1, 1, 0, 0}, 3, 2, 3, 2, 1, 1, 0, {3, 2, 0, 0}},
    {"Down at the window's bottom scrolls", SCAN_DOWN, {5, 1, 0, 0}, 5, 3, 12, 4, 0, 0, 0, {5, 1, 1, 0}},
    {"Down with Scroll Lock scrolls first", SCAN_DOWN, {2, 1, 0, 0}, 5, 3, 12, 4, 0, 1, 0, {2, 1, 1, 0}},
    {"Down with Scroll Lock on the last page", SCAN_DOWN, {2, 1, 7, 0}, 5, 3, 12, 4, 0, 1, 0, {3, 1, 7, 0}},
    {"Down on the last row stops", SCAN_DOWN, {5, 1, 7, 0}, 5, 3, 12, 4, 0, 0, 1, {5, 1, 7, 0}},
    {"Down on the last row wraps to the next column",
     SCAN_DOWN,
     {3, 1, 0, 0},
     3,
     2,
     3,
     2,
     1,
     0,
     0,
     {1, 2, 0, 0}},
    {"Down on the last cell wraps to the first", SCAN_DOWN, {3, 2, 0, 0}, 3, 2, 3, 2, 1, 0, 0, {1, 1, 0, 0}},
    {"PgUp inside the window goes to its top", SCAN_PGUP, {4, 1, 3, 0}, 5, 3, 12, 4, 0, 0, 0, {1, 1, 3, 0}},
    {"PgUp at the top scrolls a page less a row",
     SCAN_PGUP,
     {1, 1, 7, 0},
     5,
     3,
     12,
     4,
     0,
     0,
     0,
     {1, 1, 3, 0}},
    {"PgUp at the top scrolls no further than the start",
     SCAN_PGUP,
     {1, 1, 2, 0},
     5,
     3,
     12,
     4,
     0,
     0,
     0,
     {1, 1, 0, 0}},
    {"PgUp at the very top stops", SCAN_PGUP, {1, 1, 0, 0}, 5, 3, 12, 4, 0, 0, 1, {1, 1, 0, 0}},
    {"PgUp at the very top wraps as Up", SCAN_PGUP, {1, 2, 0, 0}, 3, 2, 3, 2, 1, 0, 0, {3, 1, 0, 0}},
    {"PgUp with Scroll Lock scrolls a whole page",
     SCAN_PGUP,
     {4, 1, 7, 0},
     5,
     3,
     12,
     4,
     0,
     1,
     0,
     {4, 1, 2, 0}},
    {"PgDn inside the window goes to its bottom",
     SCAN_PGDN,
     {2, 1, 3, 0},
     5,
     3,
     12,
     4,
     0,
     0,
     0,
     {5, 1, 3, 0}},
    {"PgDn at the bottom scrolls a page less a row",
     SCAN_PGDN,
     {5, 1, 0, 0},
     5,
     3,
     12,
     4,
     0,
     0,
     0,
     {5, 1, 4, 0}},
    {"PgDn scrolls no further than the last page",
     SCAN_PGDN,
     {5, 1, 6, 0},
     5,
     3,
     12,
     4,
     0,
     0,
     0,
     {5, 1, 7, 0}},
    {"PgDn at the very end stops", SCAN_PGDN, {5, 1, 7, 0}, 5, 3, 12, 4, 0, 0, 1, {5, 1, 7, 0}},
    {"PgDn at the very end wraps as Down", SCAN_PGDN, {3, 1, 0, 0}, 3, 2, 3, 2, 1, 0, 0, {1, 2, 0, 0}},
    {"PgDn with Scroll Lock scrolls a whole page",
     SCAN_PGDN,
     {2, 1, 0, 0},
     5,
     3,
     12,
     4,
     0,
     1,
     0,
     {2, 1, 5, 0}},
    {"PgDn in a short list goes to its last row", SCAN_PGDN, {1, 1, 0, 0}, 5, 3, 2, 4, 0, 0, 0, {2, 1, 0, 0}},
    {"Left inside", SCAN_LEFT, {2, 3, 0, 0}, 5, 3, 12, 4, 0, 0, 0, {2, 2, 0, 0}},
    {"Left at the window's edge scrolls", SCAN_LEFT, {2, 1, 0, 1}, 5, 3, 12, 4, 0, 0, 0, {2, 1, 0, 0}},
    {"Left on the first column stops", SCAN_LEFT, {2, 1, 0, 0}, 5, 3, 12, 4, 0, 0, 1, {2, 1, 0, 0}},
    {"Left wraps to the previous row's last column",
     SCAN_LEFT,
     {2, 1, 0, 0},
     3,
     2,
     3,
     2,
     1,
     0,
     0,
     {1, 2, 0, 0}},
    {"Left on the first cell wraps to the last row",
     SCAN_LEFT,
     {1, 1, 0, 0},
     3,
     2,
     3,
     2,
     1,
     0,
     0,
     {3, 2, 0, 0}},
    {"Right at the window's edge scrolls", SCAN_RIGHT, {2, 3, 0, 0}, 5, 3, 12, 4, 0, 0, 0, {2, 3, 0, 1}},
    {"Right on the last column stops", SCAN_RIGHT, {2, 3, 0, 1}, 5, 3, 12, 4, 0, 0, 1, {2, 3, 0, 1}},
    {"Right wraps to the next row's first column",
     SCAN_RIGHT,
     {1, 2, 0, 0},
     3,
     2,
     3,
     2,
     1,
     0,
     0,
     {2, 1, 0, 0}},
    {"Right on the last cell wraps to the first",
     SCAN_RIGHT,
     {3, 2, 0, 0},
     3,
     2,
     3,
     2,
     1,
     0,
     0,
     {1, 1, 0, 0}},
    {"Ctrl+Left goes to the window's first column",
     SCAN_CTRL_LEFT,
     {2, 3, 0, 1},
     5,
     3,
     12,
     4,
     0,
     0,
     0,
     {2, 1, 0, 1}},
    {"Ctrl+Right goes to the window's last column",
     SCAN_CTRL_RIGHT,
     {2, 1, 0, 0},
     5,
     3,
     12,
     4,
     0,
     0,
     0,
     {2, 3, 0, 0}},
    {"Ctrl+Right on the last column scrolls",
     SCAN_CTRL_RIGHT,
     {2, 3, 0, 0},
     5,
     3,
     12,
     4,
     0,
     0,
     0,
     {2, 3, 0, 1}},
    {"A window one row high pages by one", SCAN_PGDN, {1, 1, 0, 0}, 1, 1, 3, 1, 0, 0, 0, {1, 1, 1, 0}},
    {"Enter is no movement key", 28, {2, 2, 0, 0}, 5, 3, 12, 4, 1, 0, 1, {2, 2, 0, 0}},
    {"An empty list does not move", SCAN_HOME, {1, 1, 0, 0}, 5, 3, 0, 4, 0, 0, 1, {1, 1, 0, 0}},
};

TEST(MenuCursor, MovesAsTheTableSays) {
  for (const Case& c : kCases) {
    // Set anew for each case, as the value would otherwise carry over from the case before.
    Session.scroll_lock = c.scroll_lock;
    // A copy, because the call moves the cursor through its reference arguments and the table is
    // const.
    Place p = c.from;
    const int result = move_menu_cursor(c.key, p.row, p.col, p.row_offset, p.col_offset, c.visible_rows,
                                        c.visible_cols, c.total_rows, c.total_cols, c.wrap);
    EXPECT_EQ(result, c.result) << c.what;
    // Place has no stream output of its own, so the numbers reached are written into the message
    // by hand.
    EXPECT_EQ(p, c.to) << c.what << ": got row " << p.row << " col " << p.col << " offsets " << p.row_offset
                       << "/" << p.col_offset;
  }
  // Session outlives this test, so Scroll Lock is switched off again for whatever runs next.
  Session.scroll_lock = 0;
}

// Going round a grid with wrap visits every cell once before it comes back.
TEST(MenuCursor, WrapGoesRoundTheWholeGrid) {
  // Down and Up run through the grid column by column, Right and Left row by row. Down, for
  // example, goes from row 4 of column 1 to row 1 of column 2.
  for (int key : {SCAN_DOWN, SCAN_UP, SCAN_RIGHT, SCAN_LEFT}) {
    // The window is as large as the grid, 4 by 3, so there is nothing to scroll and row and col
    // alone name the cell.
    int row = 1, col = 1, ro = 0, co = 0;
    bool seen[4][3] = {};
    for (int step = 0; step < 12; ++step) {
      // Checked before the cell is marked, so coming back early fails at the step where it
      // happens. Twelve steps without a repeat cover the 4 * 3 cells.
      EXPECT_FALSE(seen[row - 1][col - 1]) << key << " step " << step;
      seen[row - 1][col - 1] = true;
      // A refused move ends the test here, since the following steps would only report the same
      // cell again.
      ASSERT_EQ(move_menu_cursor(key, row, col, ro, co, 4, 3, 4, 3, 1), 0);
    }
    // The twelfth step leads from the last cell visited back to the start, which closes the round.
    EXPECT_EQ(row, 1) << key;
    EXPECT_EQ(col, 1) << key;
  }
}

}  // namespace
}  // namespace qex
