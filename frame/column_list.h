#pragma once
// A pick list over a table of fixed-width entries in far memory, laid out in
// as many columns as fit a window (the variable names of F10, the file names
// of the directory picker).
#include <cstdint>

namespace qex {

// The entries (entry_width bytes each, count of them, at the linear address
// table) fill the rows inside a window of window_rows rows at (top, left),
// list_width columns wide.  chosen 0 on entry starts a new list on the first
// entry; another value reopens it on that entry.  On return chosen is the
// entry's index after Enter, 0 after Esc, minus the index after Space; while
// LastKey holds a negative code on entry, Del also ends it (the index, and
// LastKey 83).
void pick_from_column_list(int top, int left, int list_width, int window_rows, uint32_t table,
                           int entry_width, int count, int& chosen);

}  // namespace qex
