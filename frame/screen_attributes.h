#pragma once
// The drawing vocabulary of every panel, dialog and message: colour roles in
// place of raw attributes, text at a row and column, framed boxes in six frame
// styles, boxes with separator lines, windows that save what they cover, row
// clearing, the hint line and the scroll arrows.  Rows and columns are 1-based;
// the screen is 80 columns wide and as high as the current screen-rows byte of
// the session.  Positions are not checked here: the cell buffer drops whatever
// falls outside it.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace qex {

inline constexpr int ROLE_NORMAL = 0;
inline constexpr int ROLE_BRIGHT = 1;
inline constexpr int ROLE_HOTKEY = 2;
inline constexpr int ROLE_FRAME = 3;
inline constexpr int ROLE_WINDOW = 4;
inline constexpr int ROLE_HIGHLIGHT = 5;
inline constexpr int ROLE_MODULE = 6;
inline constexpr int ROLE_MODULE_PANEL = 7;

struct ScreenAttributesRecord {
  std::array<uint8_t, 8> roles{};
};
extern ScreenAttributesRecord ScreenAttributes;

inline constexpr std::array<uint8_t, 8> COLOUR_DEFAULT_ROLES = {0x70, 0x79, 0x74, 0x7F,
                                                                0x17, 0x07, 0x07, 0x07};
inline constexpr std::array<uint8_t, 8> MONO_DEFAULT_ROLES = {0x07, 0x07, 0x0F, 0x07, 0x70, 0x70, 0x07, 0x07};

void set_default_attributes(bool monochrome);

// Foreground and background change places; the result never blinks and the
// old blink bit becomes the new foreground's intensity.
uint8_t swap_attr_colors(uint8_t attr);
uint8_t set_blink_bit(uint8_t attr);
void set_attr_normal();
void set_attr_bright();
void set_attr_hotkey();
void set_attr_frame();
void set_attr_window();
void set_attr_highlight();
// The hot-key role with its colours exchanged: the bottom-row message bar.
void set_attr_message();
// The window role with its colours exchanged: the cursor inside lists.
void set_attr_window_inverse();
uint8_t message_attr();

// Ten box characters per style: top-left, horizontal, top-right, vertical,
// bottom-left, bottom-right, left tee, right tee, top tee, bottom tee.
inline constexpr int FRAME_SINGLE = 1;
inline constexpr int FRAME_DOUBLE = 2;
inline constexpr int FRAME_DOUBLE_HORIZONTAL = 3;
inline constexpr int FRAME_DOUBLE_VERTICAL = 4;
inline constexpr int FRAME_CROSSES = 5;
inline constexpr int FRAME_BLANK = 6;
extern const std::array<std::array<uint8_t, 10>, 6> FrameStyles;

inline constexpr int HINT_LINE_COUNT = 4;
inline constexpr int HINT_LINE_LENGTH = 59;
extern const std::array<std::string_view, HINT_LINE_COUNT> HintLineTable;

// Text placement.  Texts are fixed-length: n characters are written, blanks
// standing in for whatever a shorter view lacks.
void write_text_at(int row, int col, int n, std::string_view text);
void write_char_at(int row, int col, uint8_t ch);
// The screen height minus n: 0 gives the last row, -1 the row below it.
int get_row_from_bottom(int n);
void write_blanks(int n);
void blank_rows_here(int n);
void clear_rows(int row, int n);
void clear_to_bottom(int row);
void clear_bottom_line();
void blank_columns_at(int row, int col, int n);
void clear_rect(int row, int col, int width, int height);
void fill_rect_attr(int row, int col, int width, int height, uint8_t attr);
void write_hot_text(int n, int total, std::string_view text);
void write_hot_letter_text(int n, std::string_view text);
void write_hot_text_at(int row, int col, int n, int total, std::string_view text);
void write_hot_letter_text_at(int row, int col, int n, std::string_view text);
void write_trimmed_field(int n, std::string_view text);

// A choice table: k offset bytes (the 1-based table position where choice k
// starts, and one more for the end of the last), then the texts one after the
// other: "OFF", "DISK", "ON" is {5, 8, 12, 14} "OFFDISKON".
void write_choice_field(int row, int col, int width, int k, std::span<const uint8_t> table);
struct OptionText {
  int length;
  std::string_view text;  // 40 characters of storage
};
void show_option_choice(int row, int col, int width, int k, const std::array<OptionText, 3>& texts);
void write_code_suffix(int code);
// A file's size in the bright role at the current position: the case count
// (6 columns and "c *" up to 99999, then a blank; 7 columns and "c*" above),
// the variable count in 3 columns and "v".
void show_case_var_counts(int32_t cases, int16_t variables);
void show_wait_with_name(int row, int col, int n, std::string_view name);
void show_output_wait(int row, int col, int output_mode);
void show_edit_keys_hint(int row, int col);
void show_hint_line(int n);

// Frames and windows.
void draw_vertical_line(uint8_t first, uint8_t middle, uint8_t last, int row, int col, int length);
void draw_horizontal_line(uint8_t left, uint8_t middle, uint8_t right, int row, int col, int length);
void draw_line_in_attr(uint8_t left, uint8_t middle, uint8_t right, int row, int col, int length,
                       uint8_t attr);
void draw_frame(int row, int col, int width, int height, int style);
void draw_filled_box(int row, int col, int width, int height, int style);
void open_window(int row, int col, int width, int height, int style);
void open_clear_window(int row, int col, int width, int height, int style);
// Style code: |code| is the style; above 10 means style |code| - 10 without
// the screen title.  code >= 0 makes the foot a box of its own, code < 0
// separates it by a tee line.
void draw_sectioned_frame(int top, int left, int width, int height, int head, int foot, int code);
void draw_title_box(int top, int height, int style);
// The date and time of the title box on its row, refreshed while a panel waits.
void show_title_clock(int row);
void push_whole_screen();
void push_screen_from_row(int row);
void reset_screen();
void hide_scroll_arrows_single(int row, int col, int k);
void hide_scroll_arrows_double(int row, int col, int k);
void show_scroll_arrows(int row, int col, int k);

}  // namespace qex
