/*
 * Turns colour roles into the attribute that later text output uses. The setters read the role
 * table at the moment of the call, so a changed table affects what is drawn afterwards, not the
 * cells already on the screen. The message and inverse setters derive their colours by swapping
 * the two halves of a role. The frame characters and hint texts are plain tables that the drawing
 * routines index by number less one.
 */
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

const std::array<std::string_view, HINT_LINE_COUNT> HintLineTable = {
    " Enter (global) file name (or press <F1> to select file)",
    " Use F10 key to select variable by its name",
    " Use F1 key to review ALL values of that variable",
    " Type global file name and use F1 key to select file",
};

void set_default_attributes(bool monochrome) {
  ScreenAttributes.roles = monochrome ? MONO_DEFAULT_ROLES : COLOUR_DEFAULT_ROLES;
}

// 0x79 becomes 0x17: the shift moves the old intensity bit to bit 7, where it would mean blinking,
// and the mask drops it.
uint8_t swap_attr_colors(uint8_t a) {
  return static_cast<uint8_t>(((a << 4) & 0x7F) | (a >> 4));
}
uint8_t set_blink_bit(uint8_t a) {
  return static_cast<uint8_t>(a | 0x80);
}
uint8_t message_attr() {
  return swap_attr_colors(ScreenAttributes.roles[ROLE_HOTKEY]);
}

void set_attr_normal() {
  set_attr_value(ScreenAttributes.roles[ROLE_NORMAL]);
}
void set_attr_bright() {
  set_attr_value(ScreenAttributes.roles[ROLE_BRIGHT]);
}
void set_attr_hotkey() {
  set_attr_value(ScreenAttributes.roles[ROLE_HOTKEY]);
}
void set_attr_frame() {
  set_attr_value(ScreenAttributes.roles[ROLE_FRAME]);
}
void set_attr_window() {
  set_attr_value(ScreenAttributes.roles[ROLE_WINDOW]);
}
void set_attr_highlight() {
  set_attr_value(ScreenAttributes.roles[ROLE_HIGHLIGHT]);
}
void set_attr_message() {
  set_attr_value(message_attr());
}
void set_attr_window_inverse() {
  set_attr_value(swap_attr_colors(ScreenAttributes.roles[ROLE_WINDOW]));
}

}  // namespace qex
