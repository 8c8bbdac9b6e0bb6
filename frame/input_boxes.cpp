#include "frame/input_boxes.h"

#include <algorithm>
#include <array>

#include "frame/line_editor.h"
#include "frame/option_flags.h"
#include "frame/screen_attributes.h"
#include "frame/video.h"
#include "frame/window_stack.h"
#include "platform/cell_buffer.h"
#include "services/line_buffer.h"

namespace qex {

namespace {

// Above this many characters a box holds its text in two rows.
constexpr int ONE_ROW_LIMIT = 76;
constexpr int HINT_LIMIT = 60;
constexpr int KEYS_HINT_WIDTH = 40;

constexpr int CONFIG_PATH_ROW = 23;
constexpr int CONFIG_PATH_COLUMN = 5;
constexpr int CONFIG_PATH_LENGTH = 40;
constexpr std::string_view CONFIG_PATH_TITLE = " Enter path to CGI.CFG: ";

int clipped(std::string_view text, int n) {
  return std::clamp(n, 0, static_cast<int>(text.size()));
}

}  // namespace

int input_box(int row, int column, int16_t& cursor, std::string_view title, int title_length,
              std::span<uint8_t> text, int n) {
  n = std::clamp(n, 1, std::min(INPUT_BOX_MAX_TEXT, static_cast<int>(text.size())));
  LineBuffer.blank();
  const bool two_rows = n > ONE_ROW_LIMIT;
  const int box_text_width = two_rows ? n / 2 + 1 : n;
  const int rows = two_rows ? 2 : 1;
  // One row holds the text and its end mark; two rows hold n + 1 positions
  // in rows as wide as the box's text.
  const int row_width = two_rows ? box_text_width : n + 1;
  open_clear_window(row, column, box_text_width + 4, rows + 2, FRAME_DOUBLE);
  set_attr_highlight();
  write_text_at(row, column + 1, clipped(title, title_length), title);
  set_attr_normal();

  std::array<uint8_t, INPUT_BOX_MAX_TEXT + 1> work{};
  std::copy_n(text.begin(), n, work.begin());
  const std::span<uint8_t> field(work.data(), static_cast<size_t>(n + 1));
  int16_t mode = -1;
  int16_t text_end = 1;
  int result = 1;
  for (;;) {
    work[static_cast<size_t>(n)] = FIELD_END_MARK;
    uint16_t key = 0;
    edit_text_field(mode, key, row + 1, column + 2, field, n + 1, row_width, cursor, text_end);
    work[static_cast<size_t>(n)] = ' ';
    if (key == EDIT_EXIT_ESC || text_end <= 1) break;
    if (key == EDIT_EXIT_ENTER) {
      std::copy_n(work.begin(), n, text.begin());
      result = 0;
      break;
    }
  }
  pop_screen_window();
  return result;
}

int edit_field_with_prompt(int row, int column, int row_width, int field_length, std::span<uint8_t> text,
                           int16_t& cursor, int16_t& text_end, int label_column, std::string_view label,
                           int label_length, int hint_row, int hint_column, std::string_view hint,
                           int hint_length, int keys_hint_row, int keys_hint_column) {
  field_length = std::clamp(field_length, 1, static_cast<int>(text.size()));
  row_width = std::max(row_width, 1);
  text_end = static_cast<int16_t>(std::clamp<int>(text_end, 1, field_length));
  cursor = static_cast<int16_t>(std::clamp<int>(cursor, 1, text_end));

  const int hint_n = std::min(clipped(hint, hint_length), HINT_LIMIT);
  if (hint_length > 0) {
    set_attr_highlight();
    write_text_at(hint_row, hint_column, hint_n, hint);
  }
  show_edit_keys_hint(keys_hint_row, keys_hint_column);
  const int area_start = label_length > 0 ? label_column : column;
  if (label_length > 0) {
    set_attr_normal();
    write_text_at(row, label_column, clipped(label, label_length), label);
    put_text(2, ": ");
    column = label_column + label_length + 2;
  }
  set_attr_normal();

  blank_fill_text(text, text_end, field_length - text_end + 1);
  int16_t mode = -1;
  uint16_t key = 0;
  do {
    text[static_cast<size_t>(field_length - 1)] = FIELD_END_MARK;
    edit_text_field(mode, key, row, column, text, field_length, row_width, cursor, text_end);
  } while (key != EDIT_EXIT_ESC && key != EDIT_EXIT_ENTER);
  text[static_cast<size_t>(field_length - 1)] = ' ';

  if (hint_length > 0) blank_columns_at(hint_row, hint_column, hint_n);
  blank_columns_at(keys_hint_row, keys_hint_column, KEYS_HINT_WIDTH);
  const int field_rows = (field_length - 1) / row_width + 1;
  for (int r = 0; r < field_rows; ++r) {
    const int from = r == 0 ? area_start : column;
    const int to = std::min(column + row_width - 1, SCREEN_COLUMNS);
    if (to >= from) blank_columns_at(row + r, from, to - from + 1);
  }
  OptionFlags.file_name_marker = nullptr;
  return key == EDIT_EXIT_ESC ? 1 : 0;
}

int ask_graphics_config_path(std::span<uint8_t> text) {
  const int n = std::min(CONFIG_PATH_LENGTH, static_cast<int>(text.size()));
  int16_t cursor = 1;
  if (input_box(CONFIG_PATH_ROW, CONFIG_PATH_COLUMN, cursor, CONFIG_PATH_TITLE,
                static_cast<int>(CONFIG_PATH_TITLE.size()), text, n) != 0)
    return -1;
  int last = n;
  while (last > 0 && (text[static_cast<size_t>(last - 1)] == ' ' || text[static_cast<size_t>(last - 1)] == 0))
    --last;
  if (last < static_cast<int>(text.size())) text[static_cast<size_t>(last)] = 0;
  return 0;
}

}  // namespace qex
