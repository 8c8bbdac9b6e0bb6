#include "frame/progress_box.h"

#include <algorithm>
#include <cmath>

#include "frame/key_reader.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "frame/window_stack.h"

namespace qex {

ProgressStateRecord ProgressState;

namespace {

constexpr uint8_t LIGHT_SHADE = 0xB0;
constexpr uint8_t FULL_BLOCK = 0xDB;
constexpr uint8_t LEFT_HALF_BLOCK = 0xDD;

// The bar of half_cells half cells.  It grows by one half cell at a time:
// the cells before its last full one are drawn already.
void draw_bar(int half_cells) {
  const uint8_t bright = ScreenAttributes.roles[ROLE_BRIGHT];
  const int full = half_cells / 2;
  if (full > 0) {
    set_text_pos(ProgressState.row, ProgressState.column + full - 1);
    fill_char_attr(1, FULL_BLOCK, bright);
  }
  if (half_cells % 2 == 1) {
    set_text_pos(ProgressState.row, ProgressState.column + full);
    fill_char_attr(1, LEFT_HALF_BLOCK, bright);
  }
}

void finish_state() {
  ProgressState.total = -1;
  ProgressState.threshold = -1;
  ProgressState.half_cells = 0;
  InterruptGuard.on = 1;
}

void finish_box() {
  pop_screen_window();
  finish_state();
}

}  // namespace

void open_progress_box(int32_t total) {
  if (total <= 0) {
    // Nothing to count: the box is as good as closed.
    finish_state();
    return;
  }
  int row = Session.panel_cursor_row;
  if (row < 3 || row > 20) row = 15;
  // The 54 columns of the box stay on the screen.
  const int left = std::clamp<int>(Session.progress_column, 1, 80 - 53);
  const int bar = left + PROGRESS_BAR_OFFSET;
  open_window(row - 2, left, 54, 4, FRAME_SINGLE);
  write_text_at(row - 1, bar, 23, "Processing the data ...");
  set_text_pos(row, bar);
  fill_char_attr(PROGRESS_BAR_CELLS, LIGHT_SHADE, get_text_attr());
  set_attr_normal();
  ProgressState.row = static_cast<int16_t>(row);
  ProgressState.column = static_cast<int16_t>(bar);
  ProgressState.total = total;
  ProgressState.step = static_cast<float>(total / 99.0);
  ProgressState.sum = ProgressState.step;
  ProgressState.threshold = static_cast<int32_t>(ProgressState.step);
  ProgressState.half_cells = 1;
  InterruptGuard.on = 0;
}

void open_progress_for_cases() {
  open_progress_box(Session.case_count);
}

void grow_progress_bar(int32_t current) {
  if (!progress_box_open()) return;
  while (current >= ProgressState.threshold) {
    draw_bar(ProgressState.half_cells);
    ProgressState.sum += ProgressState.step;
    ProgressState.half_cells =
        static_cast<int16_t>(std::min(PROGRESS_HALF_CELLS, ProgressState.half_cells + 1));
    // Compared before the conversion, so that a sum above the largest count
    // cannot overflow it.
    const double reached = std::floor(static_cast<double>(ProgressState.sum));
    ProgressState.threshold =
        reached >= ProgressState.total ? ProgressState.total : static_cast<int32_t>(reached);
    if (current >= ProgressState.total) {
      finish_box();
      return;
    }
  }
}

void close_progress_box() {
  if (progress_box_open()) update_progress(ProgressState.total);
}

bool progress_box_open() {
  return ProgressState.total > 0;
}

}  // namespace qex
