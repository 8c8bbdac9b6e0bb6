// The window stack in the argument forms the analysis code calls, and the
// sectioned window of the results screens.
#include <algorithm>

#include "frame/screen_attributes.h"
#include "frame/window_stack.h"
#include "platform/cell_buffer.h"
#include "services/analysis_helpers.h"

namespace qex {

void save_window_region(int row, int column, int width, int height) {
  push_screen_window(row, column, width, height);
}

int restore_window_region(int, int, int, int) {
  const uint8_t depth = WindowPool.depth;
  // Nothing saved: nothing to put back, unless a refused save is still to be
  // matched (the stack counts it, the screen is not touched).
  if (depth <= 1 && WindowPool.refused[depth] == 0) return 0;
  pop_screen_window();
  return WindowPool.depth < depth ? 1 : 0;
}

void restore_full_screen() {
  restore_window_region(1, 1, SCREEN_COLUMNS, 25);
}

void draw_sectioned_window(int row, int column, int width, int height, int title_rows, int bottom_rows,
                           int style) {
  // The sectioned frame's negative style codes give tee rules at both places.
  draw_sectioned_frame(row, column, width, height, title_rows, bottom_rows, -std::max(style, 1));
}

}  // namespace qex
