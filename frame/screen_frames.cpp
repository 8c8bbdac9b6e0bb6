// Lines, frames, sectioned frames, the module's title box, windows that save
// what they cover, and the scroll arrows of lists.
#include <algorithm>
#include <array>

#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "frame/window_stack.h"
#include "platform/cell_buffer.h"
#include "services/output_channel.h"

namespace qex {

namespace {

// A style out of range is clamped, not rejected: 0 draws as style 1 and 9 as style 6, the blank
// one.
const std::array<uint8_t, 10>& style_chars(int style) {
  return FrameStyles[static_cast<size_t>(std::clamp(style, 1, 6) - 1)];
}

enum FramePart { TOP_LEFT, HORIZONTAL, TOP_RIGHT, VERTICAL, BOTTOM_LEFT, BOTTOM_RIGHT, LEFT_TEE, RIGHT_TEE };

// The row count has to agree with show_scroll_arrows, four for k above 1 and otherwise two, or an
// arrow would stay behind.
void draw_arrow_column(int row, int col, int k, uint8_t ch) {
  set_attr_frame();
  const int rows = k > 1 ? 4 : 2;
  for (int i = 0; i < rows; ++i) write_char_at(row + i, col, ch);
}

}  // namespace

void draw_horizontal_line(uint8_t left, uint8_t middle, uint8_t right, int row, int col, int length) {
  // Length 1 draws just the left character, 2 the two ends, 5 the ends with three middles between
  // them.
  if (length < 1) return;
  set_text_pos(row, col);
  put_char(left);
  for (int i = 1; i < length - 1; ++i) put_char(middle);
  if (length > 1) put_char(right);
}

void draw_vertical_line(uint8_t first, uint8_t middle, uint8_t last, int row, int col, int length) {
  if (length < 1) return;
  write_char_at(row, col, first);
  for (int i = 1; i < length - 1; ++i) write_char_at(row + i, col, middle);
  if (length > 1) write_char_at(row + length - 1, col, last);
}

void draw_line_in_attr(uint8_t left, uint8_t middle, uint8_t right, int row, int col, int length,
                       uint8_t attr) {
  // The caller's attribute is put back afterwards, but the position is not: it ends at column 1 of
  // the row.
  const uint8_t current = get_text_attr();
  set_attr_value(attr);
  draw_horizontal_line(left, middle, right, row, col, length);
  set_attr_value(current);
  set_text_pos(row, 1);
}

// Draws in the current attribute and ends in the normal role, even for a size below 1, so callers
// that go on drawing set their role again. Row 5 with height 4 puts the corners on rows 5 and 8
// and the sides on 6 and 7. With height 1 the bottom line overwrites the top one.
void draw_frame(int row, int col, int width, int height, int style) {
  const auto& s = style_chars(style);
  if (width >= 1 && height >= 1) {
    draw_horizontal_line(s[TOP_LEFT], s[HORIZONTAL], s[TOP_RIGHT], row, col, width);
    for (int r = row + 1; r < row + height - 1; ++r) write_char_at(r, col + width - 1, s[VERTICAL]);
    draw_horizontal_line(s[BOTTOM_LEFT], s[HORIZONTAL], s[BOTTOM_RIGHT], row + height - 1, col, width);
    for (int r = row + 1; r < row + height - 1; ++r) write_char_at(r, col, s[VERTICAL]);
  }
  set_attr_normal();
}

void draw_filled_box(int row, int col, int width, int height, int style) {
  // The fill comes first because its blanks would erase the frame.
  fill_rect_attr(row, col, width, height, ScreenAttributes.roles[ROLE_WINDOW]);
  set_attr_window();
  draw_frame(row, col, width, height, style);
  set_attr_window();
}

void open_window(int row, int col, int width, int height, int style) {
  // Saved before anything is drawn, while the old contents are still on the screen.
  push_screen_window(row, col, width, height);
  draw_filled_box(row, col, width, height, style);
}

void open_clear_window(int row, int col, int width, int height, int style) {
  push_screen_window(row, col, width, height);
  clear_rect(row, col, width, height);
  set_attr_frame();
  draw_frame(row, col, width, height, style);
}

void draw_sectioned_frame(int top, int left, int width, int height, int head, int foot, int code) {
  int style = code < 0 ? -code : code;
  if (style > 10) {
    style -= 10;
  } else if (width > 78) {
    const int length = std::clamp<int>(Session.screen_title_length, 0, 50);
    // Right-aligned with one column free before the border: left 1, width 80 and 25 characters
    // fill columns 54 to 78. The title takes whatever attribute the caller left current.
    write_text_at(top + 1, left + width - length - 2, length, Session.screen_title.view());
  }
  const auto& s = style_chars(style);
  set_attr_frame();
  draw_frame(top, left, width, height, style);
  set_attr_frame();
  draw_horizontal_line(s[LEFT_TEE], s[HORIZONTAL], s[RIGHT_TEE], top + head, left, width);
  // With top 1, height 20 and foot 4, a code of 0 or more closes the upper box on row 16 and opens
  // the foot box on row 17; a negative code draws a single tee line on row 17.
  if (code >= 0) {
    draw_horizontal_line(s[BOTTOM_LEFT], s[HORIZONTAL], s[BOTTOM_RIGHT], top + height - foot - 1, left,
                         width);
    draw_horizontal_line(s[TOP_LEFT], s[HORIZONTAL], s[TOP_RIGHT], top + height - foot, left, width);
  } else {
    draw_horizontal_line(s[LEFT_TEE], s[HORIZONTAL], s[RIGHT_TEE], top + height - foot, left, width);
  }
  set_attr_normal();
}

void draw_title_box(int top, int height, int style) {
  set_attr_normal();
  const int length = std::clamp<int>(Session.page_heading_length, 0, 50);
  write_text_at(top + 1, 3, length, Session.page_heading.view());
  show_title_clock(top + 1);
  // Adding 10 keeps the screen title off the row that holds the heading and the clock; style must
  // be at least 1 for the code to exceed 10. The frame writes lines only, so the texts drawn
  // before it stay.
  draw_sectioned_frame(top, 1, SCREEN_COLUMNS, height, 2, 4, style + 10);
}

void show_title_clock(int row) {
  // The date, and from the fifteenth character the time, as the printed page
  // heading has them (the page-heading options leave either out).
  std::array<uint8_t, 23> stamp{};
  // The blanks overwrite the previous stamp wherever a part is left out. The date lands in columns
  // 58 to 65, the time in 72 to 79.
  stamp.fill(' ');
  make_date_time_text(std::span(stamp).first(8), std::span(stamp).subspan(14, 8));
  set_attr_normal();
  // 22 columns: the frame's right border stays.
  write_text_at(row, 58, 22, std::string_view(reinterpret_cast<const char*>(stamp.data()), 22));
}

void push_whole_screen() {
  push_screen_window(1, 1, SCREEN_COLUMNS, get_row_from_bottom(0));
}

void push_screen_from_row(int row) {
  // The first row counts too: row 21 of 25 gives 25 - 21 + 1 = 5 rows.
  push_screen_window(row, 1, SCREEN_COLUMNS, get_row_from_bottom(0) - row + 1);
}

void reset_screen() {
  reset_window_stack();
  clear_rows(1, get_row_from_bottom(0));
}

// k must be the value the arrows were shown with. This one restores a border with single vertical
// lines, the next one a border with double ones.
void hide_scroll_arrows_single(int row, int col, int k) {
  draw_arrow_column(row, col, k, 0xB3);
}
void hide_scroll_arrows_double(int row, int col, int k) {
  draw_arrow_column(row, col, k, 0xBA);
}

void show_scroll_arrows(int row, int col, int k) {
  set_attr_highlight();
  write_char_at(row, col, 0x18);
  if (k > 1) {
    write_char_at(row + 1, col, 0x1A);
    write_char_at(row + 2, col, 0x1B);
    write_char_at(row + 3, col, 0x19);
  } else {
    write_char_at(row + 1, col, 0x19);
  }
}

}  // namespace qex
