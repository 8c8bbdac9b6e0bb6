#pragma once
// Cursor movement shared by every grid list: the menus, the pick lists, the
// variables window, the value review and the results tables.
#include <cstdint>

#include "frame/key_codes.h"

namespace qex {

// key is a scan code.  row and col count within the visible window, the
// offsets count the hidden rows above it and columns left of it.  0 moved;
// 1 not a movement key, or at an edge without wrap (nothing changed).  While
// Scroll Lock is on (the session's scroll-lock byte) and wrap is off, the
// window scrolls before the cursor moves.
int move_menu_cursor(int key, int& row, int& col, int& row_offset, int& col_offset, int visible_rows,
                     int visible_cols, int total_rows, int total_cols, uint8_t wrap);

}  // namespace qex
