#pragma once
// The dialogs around the line editor: a framed box for one text, the prompt
// form with a label and hints, and the question for the graphics kit's path.
#include <cstdint>
#include <span>
#include <string_view>

namespace qex {

// Longest text a box holds: two rows of 76 columns fill the screen's width.
inline constexpr int INPUT_BOX_MAX_TEXT = 150;

// A framed box (style 2) at (row, column) with the title on its top line; the
// n characters of text are edited in one row of n columns, or above 76 in two
// rows of n / 2 + 1.  0 with the text accepted (Enter), 1 abandoned (Esc, or
// an empty text), the caller's text then unchanged.
int input_box(int row, int column, int16_t& cursor, std::string_view title, int title_length,
              std::span<uint8_t> text, int n);

// Edits text[0 .. field_length-1] (the last position takes the end mark) at
// (row, column), or behind "label: " when a label is given, with a hint and
// the editor's key hint shown meanwhile and cleared afterwards.  0 after
// Enter, 1 after Esc.
int edit_field_with_prompt(int row, int column, int row_width, int field_length, std::span<uint8_t> text,
                           int16_t& cursor, int16_t& text_end, int label_column, std::string_view label,
                           int label_length, int hint_row, int hint_column, std::string_view hint,
                           int hint_length, int keys_hint_row, int keys_hint_column);

// Asks for the directory of the graphics kit's configuration file in a box on
// row 23; the 40 characters typed are ended by a NUL after the last non-blank
// one.  0 with the path, -1 abandoned.
int ask_graphics_config_path(std::span<uint8_t> text);

}  // namespace qex
