/*
 * Lays a table of fixed-width entries out row by row in a window and runs a key loop until the
 * user picks one or gives up. The layout is computed once per call. Each pass then redraws the
 * whole visible page, reads one raw key and either ends with a result or moves the cursor. The
 * scroll offset outlives the call and is shared by every list, so it is clamped to the new table
 * before reuse.
 */
#include "frame/column_list.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "frame/far_memory.h"
#include "frame/key_reader.h"
#include "frame/menu_driver.h"
#include "frame/screen_attributes.h"
#include "frame/video.h"
#include "services/analysis_helpers.h"
#include "services/line_buffer.h"

namespace qex {

namespace {

// Where the list stood when it was last left, so that a list reopened on an
// entry keeps its page.
int g_row_offset = 0;

struct ColumnListLayout {
  int per_row = 1;
  int total_rows = 0;
  int visible = 1;
  int first_col = 1;
  int cell = 1;
};

// Rows and columns count from 1, and so does the result: with 4 per row, offset 3, row 2 and
// column 3 give (3 + 2 - 1) * 4 + 3 = 19.
int entry_index(const ColumnListLayout& layout, int row, int col, int row_offset) {
  return (row_offset + row - 1) * layout.per_row + col;
}

void draw_entries(int top, std::span<const uint8_t> entries, int width, int count,
                  const ColumnListLayout& layout, int row_offset, int current) {
  const uint8_t window = ScreenAttributes.roles[ROLE_WINDOW];
  const uint8_t inverse = swap_attr_colors(window);
  // Cells past the last entry are written too, with empty text, so that scrolling to a short last
  // row leaves no old names behind.
  for (int r = 1; r <= layout.visible; ++r) {
    for (int c = 1; c <= layout.per_row; ++c) {
      const int k = entry_index(layout, r, c, row_offset);
      const int col = layout.first_col + (c - 1) * layout.cell;
      set_attr_value(window);
      set_text_pos(top + r, col);
      put_char(' ');
      std::string_view text;
      if (k <= count)
        text = std::string_view(
            reinterpret_cast<const char*>(entries.data()) + static_cast<size_t>(k - 1) * width,
            static_cast<size_t>(width));
      if (k == current) set_attr_value(inverse);
      put_text(width, text);
    }
  }
  set_attr_normal();
}

}  // namespace

void pick_from_column_list(int top, int left, int list_width, int window_rows, uint32_t table,
                           int entry_width, int count, int& chosen) {
  const bool del_ends = LastKey.code < 0;
  const int width = std::max(1, entry_width);
  count = std::max(0, count);
  ColumnListLayout layout;
  layout.cell = width + 1;
  // A width of 40 with 8-byte entries gives cells of 9 and 39 / 9 = 4 per row; the 4 columns left
  // over are split, so the list starts at left + 2.
  layout.per_row = std::max(1, (list_width - 1) / layout.cell);
  layout.total_rows = (count + layout.per_row - 1) / layout.per_row;
  layout.visible = std::max(1, window_rows - 2);
  layout.first_col = left + std::max(0, (list_width - layout.per_row * layout.cell) / 2);
  const std::span<const uint8_t> entries = set_arg_to_linear(table, static_cast<uint32_t>(count * width));
  if (entries.size() < static_cast<size_t>(count * width)) count = 0;  // a table outside memory lists nothing

  const int last_offset = std::max(0, layout.total_rows - layout.visible);
  int row = 1, col = 1, row_offset = 0, col_offset = 0;
  if (chosen != 0 && count > 0) {
    // The sign is dropped because Space returns a negative index. With 4 per row, entry 19 is in
    // overall row 5, column 3. If 3 rows are visible, a saved offset of 3 is kept and the cursor
    // goes to row 2.
    const int k = std::min(std::abs(chosen), count);
    const int overall = (k - 1) / layout.per_row + 1;
    row_offset = std::clamp(g_row_offset, 0, last_offset);
    if (overall <= row_offset || overall > row_offset + layout.visible)
      row_offset = std::clamp(overall - 1, 0, last_offset);
    row = overall - row_offset;
    col = (k - 1) % layout.per_row + 1;
  }

  auto current = [&] { return count > 0 ? entry_index(layout, row, col, row_offset) : 0; };
  for (;;) {
    draw_entries(top, entries, width, count, layout, row_offset, current());
    uint16_t word = 0;
    read_key_raw(word);
    const uint8_t ch = static_cast<uint8_t>(word & 0xFF);
    const int scan = word >> 8;
    if (ch == 13) {
      chosen = current();
      break;
    }
    if (ch == 27) {
      chosen = 0;
      break;
    }
    if (ch == ' ') {
      chosen = -current();
      break;
    }
    // Only extended keys go on from here: a low byte of 0 or 0xE0 with a scan code.
    if ((ch != 0 && ch != 0xE0) || scan == 0) continue;
    if (scan == SCAN_DEL && del_ends) {
      chosen = current();
      LastKey.code = SCAN_DEL;
      break;
    }
    // An empty list has nowhere to move, but the keys above can still end it, with 0.
    if (count == 0) continue;
    if (move_menu_cursor(scan, row, col, row_offset, col_offset, layout.visible, layout.per_row,
                         layout.total_rows, layout.per_row, 0) != 0)
      continue;
    // The last row may be short: its empty cells are not entries.
    if (current() > count) col = (count - 1) % layout.per_row + 1;
  }
  g_row_offset = row_offset;
  LineBuffer.blank();
  flush_key_input();
}

}  // namespace qex
