#include "frame/screen_attributes.h"

#include "frame/video.h"

namespace qex {

ScreenAttributesRecord ScreenAttributes;

const std::array<std::array<uint8_t, 10>, 6> FrameStyles = {{
    {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9, 0xC3, 0xB4, 0xC2, 0xC1},
    {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC, 0xCC, 0xB9, 0xCB, 0xCA},
    {0xD5, 0xCD, 0xB8, 0xB3, 0xD4, 0xBE, 0xC6, 0xB5, 0xD1, 0xCF},
    {0xD6, 0xC4, 0xB7, 0xBA, 0xD3, 0xBD, 0xC7, 0xB6, 0xD2, 0xD0},
    {0xC5, 0xC4, 0xC5, 0xB3, 0xC5, 0xC5, 0xC5, 0xC5, 0xC2, 0xC1},
    {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
}};

void set_default_attributes(bool monochrome) {
  ScreenAttributes.roles = monochrome ? MONO_DEFAULT_ROLES : COLOUR_DEFAULT_ROLES;
}

uint8_t swap_attr_colors(uint8_t a) { return static_cast<uint8_t>(((a << 4) & 0x7F) | (a >> 4)); }
uint8_t set_blink_bit(uint8_t a) { return static_cast<uint8_t>(a | 0x80); }

void set_attr_normal() { set_attr_value(ScreenAttributes.roles[ROLE_NORMAL]); }
void set_attr_bright() { set_attr_value(ScreenAttributes.roles[ROLE_BRIGHT]); }
void set_attr_hotkey() { set_attr_value(ScreenAttributes.roles[ROLE_HOTKEY]); }
void set_attr_frame() { set_attr_value(ScreenAttributes.roles[ROLE_FRAME]); }
void set_attr_window() { set_attr_value(ScreenAttributes.roles[ROLE_WINDOW]); }
void set_attr_highlight() { set_attr_value(ScreenAttributes.roles[ROLE_HIGHLIGHT]); }
void set_attr_message() { set_attr_value(swap_attr_colors(ScreenAttributes.roles[ROLE_HOTKEY])); }
void set_attr_window_inverse() { set_attr_value(swap_attr_colors(ScreenAttributes.roles[ROLE_WINDOW])); }

void write_text_at(int row, int col, int n, std::string_view text) {
  set_text_pos(row, col);
  put_text(n, text);
}

void write_char_at(int row, int col, uint8_t ch) {
  set_text_pos(row, col);
  put_char(ch);
}

void draw_horizontal_line(uint8_t left, uint8_t middle, uint8_t right, int row, int col, int length) {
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

void draw_frame(int row, int col, int width, int height, int style) {
  const auto& s = FrameStyles[static_cast<size_t>(style < 1 || style > 6 ? 0 : style - 1)];
  draw_horizontal_line(s[0], s[1], s[2], row, col, width);
  for (int r = row + 1; r < row + height - 1; ++r) write_char_at(r, col + width - 1, s[3]);
  if (height > 1) draw_horizontal_line(s[4], s[1], s[5], row + height - 1, col, width);
  for (int r = row + 1; r < row + height - 1; ++r) write_char_at(r, col, s[3]);
  set_attr_normal();
}

void fill_rect_attr(int row, int col, int width, int height, uint8_t attr) {
  for (int r = row; r < row + height; ++r) {
    set_text_pos(r, col);
    fill_char_attr(width, ' ', attr);
  }
}

void draw_filled_box(int row, int col, int width, int height, int style) {
  fill_rect_attr(row, col, width, height, ScreenAttributes.roles[ROLE_WINDOW]);
  set_attr_window();
  draw_frame(row, col, width, height, style);
  set_attr_window();
}

}  // namespace qex
