#pragma once
// Cursor movement shared by every grid list: the menus, the pick lists, the
// variables window, the value review and the results tables.
#include <cstdint>

namespace qex {

// Scan codes of the extended keys the lists act on.
inline constexpr int16_t SCAN_F1 = 59;
inline constexpr int16_t SCAN_F10 = 68;
inline constexpr int16_t SCAN_HOME = 71;
inline constexpr int16_t SCAN_UP = 72;
inline constexpr int16_t SCAN_PGUP = 73;
inline constexpr int16_t SCAN_LEFT = 75;
inline constexpr int16_t SCAN_RIGHT = 77;
inline constexpr int16_t SCAN_END = 79;
inline constexpr int16_t SCAN_DOWN = 80;
inline constexpr int16_t SCAN_PGDN = 81;
inline constexpr int16_t SCAN_DEL = 83;
inline constexpr int16_t SCAN_CTRL_LEFT = 115;
inline constexpr int16_t SCAN_CTRL_RIGHT = 116;

// key is a scan code.  row and col count within the visible window, the
// offsets count the hidden rows above it and columns left of it.  0 moved;
// 1 not a movement key, or at an edge without wrap (nothing changed).  While
// Scroll Lock is on (the session's scroll-lock byte) and wrap is off, the
// window scrolls before the cursor moves.
int move_menu_cursor(int key, int& row, int& col, int& row_offset, int& col_offset, int visible_rows,
                     int visible_cols, int total_rows, int total_cols, uint8_t wrap);

}  // namespace qex
