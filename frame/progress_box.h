#pragma once
// The box with the bar that shows how far a pass over the data has come.
#include <cstdint>

namespace qex {

// The bar starts two columns right of the box's left frame (the progress
// column of the session, column 13 unless a module moves it).
inline constexpr int PROGRESS_BAR_OFFSET = 2;
inline constexpr int PROGRESS_BAR_COLUMN = 13 + PROGRESS_BAR_OFFSET;
inline constexpr int PROGRESS_BAR_CELLS = 50;
inline constexpr int PROGRESS_HALF_CELLS = 2 * PROGRESS_BAR_CELLS;

struct ProgressStateRecord {
  int32_t total = -1;      // -1 while no box is open
  int32_t threshold = -1;  // the count at which the bar grows next
  float step = 0.0f;       // total / 99
  float sum = 0.0f;        // running sum of steps
  int16_t half_cells = 0;  // the next half cell to draw, at most 100
  int16_t row = 0;         // the bar's row
  // The bar's first column.
  int16_t column = PROGRESS_BAR_COLUMN;
};
extern ProgressStateRecord ProgressState;

// The box stands on the panel cursor row (row 15 when that lies outside 3 to
// 20), its left frame on the session's progress column; break keys come back
// as keys while it is open.  A total of 0 or less has nothing to count: the
// box closes at once.
void open_progress_box(int32_t total);
// The box for the cases of the open data file.
void open_progress_for_cases();
// Grows the bar to the count; at the total the box closes.  Nothing while no
// box is open.  Long loops call it for every element: a count short of the
// bar's next step, the usual case, is answered here.
void grow_progress_bar(int32_t current);
inline void update_progress(int32_t current) {
  if (current < ProgressState.threshold) return;
  grow_progress_bar(current);
}
// Completes and closes the box when one is open.
void close_progress_box();
bool progress_box_open();

}  // namespace qex
