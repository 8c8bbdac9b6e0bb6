/*
 * Draws item menus from a byte template and answers one key per call. run_menu reads the template
 * through MenuLayout, then moves the grid cursor, matches a function key or letter, or flips a
 * mark. Cursor cell, current item, marks and key belong to the caller and are updated in place,
 * while exit_code tells whether the menu keeps the cursor. Grid cells hold the template's item
 * numbers, so a grid has to be used with the template it was made for.
 */
#include "frame/menu_driver.h"

#include <algorithm>
#include <array>

#include "frame/key_reader.h"
#include "frame/screen_attributes.h"
#include "frame/video.h"

namespace qex {


namespace {

// A template read field by field; a template shorter than it claims reads as
// empty items rather than past its end.
class MenuLayout {
 public:
  explicit MenuLayout(MenuTemplate menu) : t_(menu) {
    // Both counts are read first because text_start_ depends on them: with 2 columns and 5 items
    // the header takes 4 + 4 + 5 bytes and the texts begin at offset 13.
    columns_ = byte(3);
    items_ = byte(2);
    text_start_ = 4 + 2 * columns_ + items_;
  }
  int first_row() const { return byte(0); }
  int row_step() const { return byte(1); }
  int items() const { return items_; }
  int columns() const { return columns_; }
  int screen_col(int i) const { return byte(3 + i); }
  int column_count(int i) const { return byte(3 + columns_ + i); }
  int length(int k) const { return byte(3 + 2 * columns_ + k); }
  std::string_view text(int k) const {
    size_t at = static_cast<size_t>(text_start_);
    for (int j = 1; j < k; ++j) at += static_cast<size_t>(length(j));
    const size_t n = static_cast<size_t>(length(k));
    if (at + n > t_.size()) return {};
    return {reinterpret_cast<const char*>(t_.data()) + at, n};
  }
  // Screen row and column of item k; false when no column holds it.
  bool place(int k, int& row, int& col) const {
    // first is the number of the column's top item. With columns of 3 and 2 items, item 5 fails 5
    // < 4, then first becomes 4 and 5 < 6 puts it one step below the top of column 2.
    int first = 1;
    for (int i = 1; i <= columns_; ++i) {
      const int count = column_count(i);
      if (k < first + count) {
        row = first_row() + (k - first) * row_step();
        col = screen_col(i);
        return true;
      }
      first += count;
    }
    return false;
  }

 private:
  int byte(int index) const { return index >= 0 && static_cast<size_t>(index) < t_.size() ? t_[index] : 0; }

  MenuTemplate t_;
  int columns_ = 0;
  int items_ = 0;
  int text_start_ = 0;
};

// What each item answers to: its hot letter, or the scan code of its function key.
struct HotCodes {
  std::array<uint8_t, 256> letter{};
  std::array<int16_t, 256> function_key{};
};

void build_hot_codes(const MenuLayout& layout, HotCodes& hot) {
  for (int k = 1; k <= layout.items() && k < 256; ++k) {
    const std::string_view text = layout.text(k);
    if (text.empty()) continue;
    const int16_t fkey = menu_item_function_key(text);
    if (fkey != 0)
      hot.function_key[static_cast<size_t>(k)] = fkey;
    else
      hot.letter[static_cast<size_t>(k)] = static_cast<uint8_t>(text[0]);
  }
}

uint8_t grid_cell(MenuGrid grid, int rows, int row, int col) {
  // col is not checked against a column count: a column too far right gives an index past the end
  // of the grid and so reads as an empty cell.
  const long index = static_cast<long>(col - 1) * rows + (row - 1);
  if (row < 1 || col < 1 || row > rows || index >= static_cast<long>(grid.size())) return 0;
  return grid[static_cast<size_t>(index)];
}

// The first cell, column by column, that holds the item.
bool find_item_cell(MenuGrid grid, int rows, int cols, uint8_t item, int& row, int& col) {
  for (int c = 1; c <= cols; ++c)
    for (int r = 1; r <= rows; ++r)
      if (grid_cell(grid, rows, r, c) == item) {
        row = r;
        col = c;
        return true;
      }
  return false;
}

bool is_function_key(int16_t key) {
  return key >= SCAN_F1 && key <= SCAN_F10;
}

// After a move onto an empty cell: the key that carries the move on.
int16_t continuing_key(int16_t key, int col, int cols) {
  // col is the column already reached. Left onto an empty cell in column 1 has no further column
  // to try, so the search goes up; End lands on the last cell and has to look back upwards.
  switch (key) {
    case SCAN_LEFT:
      return col == 1 ? SCAN_UP : key;
    case SCAN_RIGHT:
      return col == cols ? SCAN_DOWN : key;
    case SCAN_PGUP:
    case SCAN_END:
      return SCAN_UP;
    case SCAN_PGDN:
    case SCAN_HOME:
      return SCAN_DOWN;
    case SCAN_CTRL_LEFT:
      return SCAN_LEFT;
    case SCAN_CTRL_RIGHT:
      return SCAN_RIGHT;
    default:
      return key;
  }
}

}  // namespace

std::vector<uint8_t> build_menu_template(int first_row, int row_step,
                                         std::initializer_list<MenuColumn> columns) {
  std::vector<uint8_t> t;
  int items = 0;
  for (const MenuColumn& c : columns) items += static_cast<int>(c.items.size());
  t.push_back(static_cast<uint8_t>(first_row));
  t.push_back(static_cast<uint8_t>(row_step));
  t.push_back(static_cast<uint8_t>(items));
  t.push_back(static_cast<uint8_t>(columns.size()));
  // The order of these loops is the layout MenuLayout reads back. Each count, column and length
  // takes one byte, so none may exceed 255.
  for (const MenuColumn& c : columns) t.push_back(static_cast<uint8_t>(c.screen_col));
  for (const MenuColumn& c : columns) t.push_back(static_cast<uint8_t>(c.items.size()));
  for (const MenuColumn& c : columns)
    for (std::string_view text : c.items) t.push_back(static_cast<uint8_t>(text.size()));
  for (const MenuColumn& c : columns)
    for (std::string_view text : c.items) t.insert(t.end(), text.begin(), text.end());
  return t;
}

std::vector<uint8_t> build_menu_grid(MenuTemplate menu, int& rows, int& cols) {
  const MenuLayout layout(menu);
  cols = layout.columns();
  rows = 0;
  for (int i = 1; i <= cols; ++i) rows = std::max(rows, layout.column_count(i));
  std::vector<uint8_t> grid(static_cast<size_t>(rows * cols), 0);
  int k = 1;
  // k advances over empty slots too, which keeps the cells in step with the template's numbering:
  // a column of three whose middle text is empty gives 1, 0, 3.
  for (int i = 1; i <= cols; ++i)
    for (int j = 1; j <= layout.column_count(i); ++j, ++k)
      if (layout.length(k) > 0) grid[static_cast<size_t>((i - 1) * rows + (j - 1))] = static_cast<uint8_t>(k);
  return grid;
}

int16_t menu_item_function_key(std::string_view text) {
  if (text.size() < 2 || text[0] != 'F' || text[1] < '1' || text[1] > '9') return 0;
  // F10 is tested before the single digit, which would otherwise take its 1 for F1.
  if (text[1] == '1' && text.size() >= 3 && text[2] == '0') return SCAN_F10;
  return static_cast<int16_t>(SCAN_F1 + (text[1] - '1'));
}

void draw_menu(uint8_t item, uint32_t marks, MenuTemplate menu, uint8_t current_attr, uint8_t mark_attr) {
  const MenuLayout layout(menu);
  for (int k = 1; k <= layout.items(); ++k) {
    const std::string_view text = layout.text(k);
    int row = 0, col = 0;
    if (text.empty() || !layout.place(k, row, col)) continue;
    const int n = static_cast<int>(text.size());
    // marks has 32 bits; the test on k comes first because shifting by 32 or more is undefined.
    const bool marked = k <= 32 && (marks >> (k - 1)) & 1u;
    set_text_pos(row, col - 1);
    // The current item's colour wins over a mark. An item of 0 matches nothing, which is how
    // leave() draws a panel's menu without its highlight.
    if (k == item || marked) {
      set_attr_value(k == item ? current_attr : mark_attr);
      put_char(' ');
      put_text(n, text);
      put_char(' ');
    } else {
      set_attr_normal();
      put_char(' ');
      write_hot_text(menu_item_function_key(text) != 0 ? 3 : 1, n, text);
      put_char(' ');
    }
  }
  set_attr_normal();
}

void run_menu(int mode, uint8_t draw_only, uint8_t navigation, int16_t& key, int& row, int& col, int rows,
              int cols, uint8_t multi_select, MenuTemplate menu, MenuGrid grid, uint32_t& marks,
              uint8_t& item, int& exit_code) {
  exit_code = MENU_STAY;
  const uint8_t current_attr = ScreenAttributes.roles[ROLE_HIGHLIGHT];
  const uint8_t mark_attr = ScreenAttributes.roles[ROLE_HOTKEY];
  const MenuLayout layout(menu);
  HotCodes hot;
  build_hot_codes(layout, hot);
  auto redraw = [&] { draw_menu(item, marks, menu, current_attr, mark_attr); };

  if (draw_only) {
    redraw();
    return;
  }
  // Saved before anything moves, since the move changes row and col in place and a search that
  // finds no item has to put the cell back.
  const int old_row = row, old_col = col;
  const uint8_t old_item = item;

  // Leaving the menu: a single menu keeps its cursor and is left as drawn;
  // a panel's menu loses its highlight.
  auto leave = [&] {
    if (mode == MENU_SINGLE) {
      row = old_row;
      col = old_col;
      return;
    }
    item = 0;
    redraw();
  };
  // A key that is not this menu's (a character that chooses nothing).
  auto not_mine = [&] {
    row = old_row;
    col = old_col;
    item = old_item;
    exit_code = (mode == MENU_SINGLE || mode == MENU_MIDDLE) ? MENU_NOT_MINE : MENU_LEAVE_DOWN;
    leave();
  };
  // A cursor key that moved nothing.
  auto unmoved = [&] {
    if (key == SCAN_HOME || key == SCAN_PGUP) key = SCAN_UP;
    if (key == SCAN_END || key == SCAN_PGDN) key = SCAN_DOWN;
    // At an edge, Up and Down hand the cursor on from an upper or lower menu. Left and Right do
    // not: the upper menu reports MENU_NOT_MINE and the lower one keeps MENU_STAY. A middle menu
    // turns them into Up and Down and is left by them.
    switch (mode) {
      case MENU_SINGLE:
        exit_code = MENU_NOT_MINE;
        return;
      case MENU_UPPER:
        if (key == SCAN_DOWN || key == SCAN_UP) {
          exit_code = key == SCAN_DOWN ? MENU_LEAVE_DOWN : MENU_LEAVE_UP;
          leave();
        } else {
          exit_code = MENU_NOT_MINE;
          redraw();
        }
        return;
      case MENU_LOWER:
        if (key == SCAN_DOWN || key == SCAN_UP) {
          exit_code = key == SCAN_DOWN ? MENU_LEAVE_DOWN : MENU_LEAVE_UP;
          leave();
        } else {
          redraw();
        }
        return;
      default:
        if (key == SCAN_RIGHT) key = SCAN_DOWN;
        if (key == SCAN_LEFT) key = SCAN_UP;
        if (key == SCAN_DOWN) exit_code = MENU_LEAVE_DOWN;
        if (key == SCAN_UP) exit_code = MENU_LEAVE_UP;
        leave();
        return;
    }
  };
  // The item becomes current on its first cell.
  auto make_current = [&](uint8_t k) {
    item = k;
    if (!find_item_cell(grid, rows, cols, k, row, col)) {
      not_mine();
      return;
    }
    redraw();
  };

  if (navigation && !is_function_key(key)) {
    int row_offset = 0, col_offset = 0;
    // Window and grid have the same size here, so the offsets stay 0 and nothing scrolls. Wrap is
    // off, so a first step over an edge goes to unmoved() instead of round the grid.
    if (move_menu_cursor(key, row, col, row_offset, col_offset, rows, cols, rows, cols, 0) != 0) {
      unmoved();
      return;
    }
    // Empty cells are passed over; a grid of nothing but empty cells is gone
    // round once at most.
    const bool wrap = mode == MENU_SINGLE && MouseState.from_mouse == 0;
    for (int tries = 0; grid_cell(grid, rows, row, col) == 0; ++tries) {
      // The changed key lasts into the next round and into unmoved(): Right onto an empty cell of
      // the last column searches downwards, and if no item is found there an upper menu is left
      // with MENU_LEAVE_DOWN.
      key = continuing_key(key, col, cols);
      if (tries >= rows * cols ||
          move_menu_cursor(key, row, col, row_offset, col_offset, rows, cols, rows, cols, wrap) != 0) {
        // The cursor never rests on an empty cell.
        row = old_row;
        col = old_col;
        unmoved();
        return;
      }
    }
    make_current(grid_cell(grid, rows, row, col));
    return;
  }

  if (navigation) {
    for (int k = 1; k <= layout.items() && k < 256; ++k)
      if (hot.function_key[static_cast<size_t>(k)] == key) {
        make_current(static_cast<uint8_t>(k));
        return;
      }
    exit_code = (mode == MENU_SINGLE || mode == MENU_MIDDLE) ? MENU_NOT_MINE : MENU_LEAVE_DOWN;
    leave();
    return;
  }

  // A letter of 0 means the item has none. Case matters, and when two items share a letter the
  // lower number wins.
  for (int k = 1; k <= layout.items() && k < 256; ++k)
    if (hot.letter[static_cast<size_t>(k)] != 0 && hot.letter[static_cast<size_t>(k)] == key) {
      make_current(static_cast<uint8_t>(k));
      return;
    }
  // Space gets here only if no item has a blank as its letter. Item 3 flips bit 2; items above 32
  // have no bit in marks and cannot be switched.
  if (key == ' ' && multi_select > 1 && item >= 1 && item <= 32) {
    marks ^= 1u << (item - 1);
    redraw();
    return;
  }
  not_mine();
}

}  // namespace qex
