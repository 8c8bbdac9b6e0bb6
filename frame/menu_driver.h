#pragma once
// The menu driver of every panel and results menu: a grid of items drawn from
// a compact template, a highlighted cell moved with the cursor keys, items
// chosen by hot letter or function key, and several menus of one panel handing
// the cursor to each other through their exit codes.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "frame/key_reader.h"
#include "frame/menu_cursor.h"

namespace qex {


// A menu template, as a byte string (offsets 0-based here):
//   0 screen row of the first item row, 1 row step within a column,
//   2 number of items m, 3 number of columns n,
//   4 .. 3+n       screen column of each column (the text starts there, a blank precedes it),
//   4+n .. 3+2n    number of items in each column,
//   4+2n .. 3+2n+m text length of each item (0 = an empty slot),
//   then the item texts one after the other.
// Items are numbered from 1, column by column, top to bottom.
using MenuTemplate = std::span<const uint8_t>;

// A grid of item numbers, rows x columns, stored column by column (cell
// (r, c) at (c - 1) * rows + r - 1).  0 marks a cell the cursor skips.
using MenuGrid = std::span<const uint8_t>;

// One column of a template being built: its screen column and its item texts
// ("" for an empty slot).
struct MenuColumn {
  int screen_col;
  std::vector<std::string_view> items;
};
std::vector<uint8_t> build_menu_template(int first_row, int row_step,
                                         std::initializer_list<MenuColumn> columns);
// The grid that puts every item of the template in its own cell (empty slots
// and short columns hold 0); rows is the longest column.
std::vector<uint8_t> build_menu_grid(MenuTemplate menu, int& rows, int& cols);

inline constexpr int MENU_SINGLE = 0;  // a menu on its own
inline constexpr int MENU_UPPER = 1;   // the upper menu of a panel
inline constexpr int MENU_LOWER = 2;   // the lower menu of a panel
inline constexpr int MENU_MIDDLE = 3;  // a middle menu of a panel

inline constexpr int MENU_STAY = 0;
inline constexpr int MENU_LEAVE_DOWN = 1;
inline constexpr int MENU_LEAVE_UP = 2;
inline constexpr int MENU_NOT_MINE = 3;

// One key for a menu.  navigation set: key is the scan code of an extended
// key; clear: the character of an ordinary key.  The key may be changed (the
// paging keys are turned into the direction they leave by).  Row and column
// are the cursor cell in the grid; marks has bit k - 1 set for a marked item k
// (multi_select above 1 lets Space switch them).  draw_only draws and returns.
void run_menu(int mode, uint8_t draw_only, uint8_t navigation, int16_t& key, int& row, int& col, int rows,
              int cols, uint8_t multi_select, MenuTemplate menu, MenuGrid grid, uint32_t& marks,
              uint8_t& item, int& exit_code);

// Every item as a blank, its text and a blank: the current item in
// current_attr, a marked one in mark_attr, the others in the normal role with
// their hot letter (the first three characters of a function-key item) in the
// hot-key role.
void draw_menu(uint8_t item, uint32_t marks, MenuTemplate menu, uint8_t current_attr, uint8_t mark_attr);

// The function-key scan code an item text answers to (59 for "F1" to 68 for
// "F10"), 0 for an item that answers to its hot letter.
int16_t menu_item_function_key(std::string_view text);

}  // namespace qex
