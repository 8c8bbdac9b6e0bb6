#pragma once
// Colour roles in place of raw attributes, frame styles and the framed boxes
// every panel and message is drawn with.
#include <array>
#include <cstdint>
#include <string_view>

namespace qex {

inline constexpr int ROLE_NORMAL = 0;
inline constexpr int ROLE_BRIGHT = 1;
inline constexpr int ROLE_HOTKEY = 2;
inline constexpr int ROLE_FRAME = 3;
inline constexpr int ROLE_WINDOW = 4;
inline constexpr int ROLE_HIGHLIGHT = 5;

struct ScreenAttributesRecord {
  std::array<uint8_t, 8> roles{};
};
extern ScreenAttributesRecord ScreenAttributes;

inline constexpr std::array<uint8_t, 8> COLOUR_DEFAULT_ROLES = {0x70, 0x79, 0x74, 0x7F, 0x17, 0x07, 0x07, 0x07};
inline constexpr std::array<uint8_t, 8> MONO_DEFAULT_ROLES = {0x07, 0x07, 0x0F, 0x07, 0x70, 0x70, 0x07, 0x07};

void set_default_attributes(bool monochrome);

uint8_t swap_attr_colors(uint8_t attr);
uint8_t set_blink_bit(uint8_t attr);
void set_attr_normal();
void set_attr_bright();
void set_attr_hotkey();
void set_attr_frame();
void set_attr_window();
void set_attr_highlight();
void set_attr_message();
void set_attr_window_inverse();

// Ten box characters per style: top-left, horizontal, top-right, vertical,
// bottom-left, bottom-right, left tee, right tee, top tee, bottom tee.
extern const std::array<std::array<uint8_t, 10>, 6> FrameStyles;

void write_text_at(int row, int col, int n, std::string_view text);
void write_char_at(int row, int col, uint8_t ch);
void draw_horizontal_line(uint8_t left, uint8_t middle, uint8_t right, int row, int col, int length);
void draw_vertical_line(uint8_t first, uint8_t middle, uint8_t last, int row, int col, int length);
void draw_frame(int row, int col, int width, int height, int style);
void draw_filled_box(int row, int col, int width, int height, int style);
void fill_rect_attr(int row, int col, int width, int height, uint8_t attr);

}  // namespace qex
