#pragma once
// The variables window: the numbers and names of the open data file's
// variables, six to a row or one to a row with their long names, from which
// the values of a variable can be reviewed.
#include <cstdint>
#include <span>

namespace qex {

inline constexpr int VARIABLE_WINDOW_FAR_BYTES = 17408;
inline constexpr int VARIABLE_WINDOW_VALUE_AREA = 15000;

// The window takes the rows row .. row + height - 1, all 80 columns.  names
// holds 8 characters per variable.  draw_only: drawn in the grid view, and
// the routine returns at once; otherwise Enter switches the views (or, in the
// list view of raw data, reviews the current variable's values), the cursor
// keys move, and Esc leaves.
void show_variable_names(int row, int height, std::span<const uint8_t> names, int count, uint8_t draw_only);

}  // namespace qex
