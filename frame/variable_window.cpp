#include "frame/variable_window.h"

#include <algorithm>
#include <string_view>

#include "frame/dos_primitives.h"
#include "frame/key_reader.h"
#include "frame/menu_cursor.h"
#include "frame/screen_attributes.h"
#include "frame/video.h"
#include "platform/fixed_text.h"
#include "services/number_format.h"
#include "services/open_file_variables.h"

namespace qex {

namespace {

constexpr int GRID_PER_ROW = 6;
constexpr int GRID_CELL = 13;
constexpr int GRID_FIRST_COL = 2;

enum class View { Grid, List };

struct WindowState {
  int row = 1;
  int height = 3;
  std::span<const uint8_t> names;
  int count = 0;
  View view = View::Grid;
  int cur_row = 1, cur_col = 1, row_offset = 0, col_offset = 0;

  int visible() const { return std::max(1, height - 2); }
  int per_row() const { return view == View::Grid ? GRID_PER_ROW : 1; }
  int total_rows() const { return (count + per_row() - 1) / per_row(); }
  int current() const { return (row_offset + cur_row - 1) * per_row() + cur_col; }
};

std::string_view name_of(const WindowState& w, int v) {
  const size_t at = static_cast<size_t>(v - 1) * VARIABLE_NAME_LENGTH;
  if (at + VARIABLE_NAME_LENGTH > w.names.size()) return "        ";
  return {reinterpret_cast<const char*>(w.names.data()) + at, VARIABLE_NAME_LENGTH};
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

// The variable number in 3 columns at the current position.
void put_number(int v) {
  int16_t column = 1, length = 0;
  emit_int_fmt(static_cast<int16_t>(v), 3, length, column, FMT_SCREEN);
}

void draw_grid(const WindowState& w) {
  for (int r = 1; r <= w.visible(); ++r)
    for (int c = 1; c <= GRID_PER_ROW; ++c) {
      const int v = (w.row_offset + r - 1) * GRID_PER_ROW + c;
      if (v > w.count) continue;
      const int col = GRID_FIRST_COL + (c - 1) * GRID_CELL;
      set_text_pos(w.row + r, col);
      if (r == w.cur_row && c == w.cur_col)
        set_attr_highlight();
      else
        set_attr_normal();
      put_number(v);
      set_attr_normal();
      put_char('-');
      set_attr_bright();
      const std::string_view name = trimmed(name_of(w, v));
      put_text(static_cast<int>(name.size()), name);
      write_char_at(w.row + r, col + GRID_CELL - 1, ' ');
    }
}

void draw_list(const WindowState& w, bool long_names) {
  for (int r = 1; r <= w.visible(); ++r) {
    const int v = w.row_offset + r;
    if (v > w.count) break;
    set_text_pos(w.row + r, 2);
    if (r == w.cur_row)
      set_attr_highlight();
    else
      set_attr_normal();
    put_text(17, " Variable number ");
    set_attr_normal();
    put_number(v);
    put_text(2, ": ");
    set_attr_bright();
    put_text(VARIABLE_NAME_LENGTH, name_of(w, v));
    if (long_names) {
      FixedText<LONG_NAME_LENGTH> long_name;
      find_open_file_long_name(v, long_name);
      set_attr_normal();
      put_text(3, " = ");
      set_attr_bright();
      put_text(LONG_NAME_LENGTH, long_name.view());
    }
  }
}

void draw_window(const WindowState& w) {
  const bool raw = raw_data_in_use();
  const bool long_names = raw && open_file_has_long_names();
  clear_rows(w.row, w.height);
  set_attr_frame();
  draw_frame(w.row, 1, 80, w.height, FRAME_SINGLE);
  if (w.view == View::Grid)
    draw_grid(w);
  else
    draw_list(w, long_names);
  const int bottom = w.row + w.height - 1;
  set_attr_highlight();
  if (raw && (w.view == View::List || long_names)) write_text_at(bottom, 63, 10, " <cr>-Zoom");
  write_text_at(bottom, 73, 7, " <esc> ");
  set_attr_normal();
}

// The values of the current variable, in a far block of their own.
void review_values(const WindowState& w) {
  uint32_t block = 0;
  if (alloc_far_block(VARIABLE_WINDOW_FAR_BYTES, block) != 0) return;
  const int v = w.current();
  review_open_file_values(v, name_of(w, v), block, VARIABLE_WINDOW_VALUE_AREA, w.row + 1, 55, 23 - w.row);
  free_far_blocks(true);
}

// One key: the character, or 0 and the scan code of an extended key.
void read_window_key(uint8_t& ch, int& scan) {
  ch = read_key_with_macros();
  scan = ch == 0 ? read_key_with_macros() : 0;
}

}  // namespace

void show_variable_names(int row, int height, std::span<const uint8_t> names, int count, uint8_t draw_only) {
  WindowState w;
  w.row = row;
  w.height = std::max(3, height);
  w.names = names;
  w.count = std::max(0, std::min(count, static_cast<int>(names.size() / VARIABLE_NAME_LENGTH)));
  draw_window(w);
  if (draw_only) return;
  for (;;) {
    uint8_t ch = 0;
    int scan = 0;
    read_window_key(ch, scan);
    if (ch == 27) break;
    if (ch == 13) {
      if (w.view == View::List && raw_data_in_use() && w.count > 0) {
        review_values(w);
      } else {
        // The same variable stays current in the other view.
        const int v = std::max(1, std::min(w.current(), w.count));
        w.view = w.view == View::Grid ? View::List : View::Grid;
        const int overall = (v - 1) / w.per_row() + 1;
        w.row_offset = std::clamp(overall - 1, 0, std::max(0, w.total_rows() - w.visible()));
        w.cur_row = overall - w.row_offset;
        w.cur_col = (v - 1) % w.per_row() + 1;
      }
      draw_window(w);
      continue;
    }
    if (ch != 0 || w.count == 0) continue;
    if (move_menu_cursor(scan, w.cur_row, w.cur_col, w.row_offset, w.col_offset, w.visible(), w.per_row(),
                         w.total_rows(), w.per_row(), 0) != 0)
      continue;
    if (w.current() > w.count) w.cur_col = (w.count - 1) % w.per_row() + 1;
    draw_window(w);
  }
}

}  // namespace qex
