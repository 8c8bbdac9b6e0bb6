#pragma once
// A pick list over a table of fixed-width entries in far memory, laid out
// several entries a row (the variables window of F10, the directory list).
#include <cstdint>

namespace qex {

// Lays the entry_count entries of entry_width characters (at the linear
// address table) row by row in a window of window_rows rows (frame included)
// and lets the user move through them.  chosen: 0 on entry starts on the first
// entry, otherwise on entry |chosen|; on return the entry's index for Enter, 0
// for Esc, the negated index for Space.  With LastKey negative on entry, Del
// also ends the list with the current index and LastKey 83.
void pick_from_column_list(int top_row, int left_col, int list_width, int window_rows, uint32_t table,
                           int entry_width, int entry_count, int& chosen);

}  // namespace qex
