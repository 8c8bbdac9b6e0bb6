#pragma once
// The cursor movement rules shared by every grid list: the cursor cell counts
// within the visible window, the offsets count the rows and columns scrolled
// out of it at the top and the left.
#include <cstdint>

namespace qex {

inline constexpr int16_t SCAN_HOME = 71;
inline constexpr int16_t SCAN_UP = 72;
inline constexpr int16_t SCAN_PGUP = 73;
inline constexpr int16_t SCAN_LEFT = 75;
inline constexpr int16_t SCAN_RIGHT = 77;
inline constexpr int16_t SCAN_END = 79;
inline constexpr int16_t SCAN_DOWN = 80;
inline constexpr int16_t SCAN_PGDN = 81;
inline constexpr int16_t SCAN_CTRL_LEFT = 115;
inline constexpr int16_t SCAN_CTRL_RIGHT = 116;

// 0 moved; 1 not a movement key, or at an edge without wrap.
int move_menu_cursor(int16_t key, int16_t& row, int16_t& col, int16_t& row_offset, int16_t& col_offset,
                     int visible_rows, int visible_cols, int total_rows, int total_cols, bool wrap);

}  // namespace qex
