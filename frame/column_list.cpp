#include "frame/column_list.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "frame/key_reader.h"
#include "frame/screen_attributes.h"
#include "frame/video.h"
#include "platform/arena.h"
#include "services/analysis_helpers.h"
#include "services/line_buffer.h"

namespace qex {

namespace {

constexpr uint8_t SCAN_HOME = 0x47, SCAN_UP = 0x48, SCAN_PGUP = 0x49, SCAN_LEFT = 0x4B, SCAN_RIGHT = 0x4D,
                  SCAN_END = 0x4F, SCAN_DOWN = 0x50, SCAN_PGDN = 0x51, SCAN_DEL = 0x53;

struct ColumnLayout {
  int per_row;     // entries a row
  int total_rows;  // rows the entries need
  int visible;     // rows the window shows
  int first_col;   // screen column of the first cell
  int width;       // entry width
  int count;
};

void draw_entries(const ColumnLayout& l, int top_row, uint32_t table, int current, int offset) {
  for (int r = 0; r < l.visible; ++r) {
    for (int c = 0; c < l.per_row; ++c) {
      const int entry = (offset + r) * l.per_row + c;  // 0-based
      set_text_pos(top_row + 1 + r, l.first_col + c * (l.width + 1));
      if (entry >= l.count) {
        set_attr_window();
        put_text(l.width + 1, "");
        continue;
      }
      if (entry == current)
        set_attr_window_inverse();
      else
        set_attr_window();
      const uint8_t* name =
          arena().resolve(table + static_cast<uint32_t>(entry * l.width), static_cast<uint32_t>(l.width));
      put_char(' ');
      if (name)
        put_text(l.width,
                 std::string_view(reinterpret_cast<const char*>(name), static_cast<size_t>(l.width)));
      else
        put_text(l.width, "");
    }
  }
  set_attr_normal();
}

// Moves the current entry without wrapping at the edges; false for a key that does not move.
bool move_in_list(const ColumnLayout& l, uint8_t scan, int& current, int offset) {
  int row = current / l.per_row;
  const int col = current % l.per_row;
  switch (scan) {
    case SCAN_UP:
      if (row > 0) current -= l.per_row;
      return true;
    case SCAN_DOWN:
      if (current + l.per_row < l.count) current += l.per_row;
      return true;
    case SCAN_LEFT:
      if (col > 0) --current;
      return true;
    case SCAN_RIGHT:
      if (col < l.per_row - 1 && current + 1 < l.count) ++current;
      return true;
    case SCAN_HOME:
      current = 0;
      return true;
    case SCAN_END:
      current = l.count - 1;
      return true;
    case SCAN_PGUP:
      row = row != offset ? offset : std::max(0, row - (l.visible - 1));
      current = row * l.per_row + col;
      return true;
    case SCAN_PGDN: {
      const int bottom = std::min(offset + l.visible - 1, l.total_rows - 1);
      row = row != bottom ? bottom : std::min(l.total_rows - 1, row + l.visible - 1);
      current = std::min(l.count - 1, row * l.per_row + col);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

void pick_from_column_list(int top_row, int left_col, int list_width, int window_rows, uint32_t table,
                           int entry_width, int entry_count, int& chosen) {
  if (entry_count <= 0 || entry_width <= 0) {
    chosen = 0;
    return;
  }
  ColumnLayout l{};
  l.width = entry_width;
  l.count = entry_count;
  l.per_row = std::max(1, (list_width - 1) / (entry_width + 1));
  l.total_rows = (entry_count - 1) / l.per_row + 1;
  l.visible = std::max(1, window_rows - 2);
  l.first_col = left_col + std::max(0, list_width - l.per_row * (entry_width + 1)) / 2;

  int current = chosen == 0 ? 0 : std::clamp(std::abs(chosen), 1, entry_count) - 1;
  int offset = 0;
  const bool del_ends = LastKey.code < 0;
  for (;;) {
    const int row = current / l.per_row;
    if (row < offset) offset = row;
    if (row >= offset + l.visible) offset = row - l.visible + 1;
    draw_entries(l, top_row, table, current, offset);

    uint16_t key = 0;
    read_key_raw(key);
    const uint8_t ch = static_cast<uint8_t>(key & 0xFF);
    const uint8_t scan = static_cast<uint8_t>(key >> 8);
    if (ch == 13) {
      chosen = current + 1;
      break;
    }
    if (ch == 27) {
      chosen = 0;
      break;
    }
    if (ch == ' ') {
      chosen = -(current + 1);
      break;
    }
    if (ch != 0) continue;
    if (scan == SCAN_DEL && del_ends) {
      chosen = current + 1;
      LastKey.code = SCAN_DEL;
      break;
    }
    move_in_list(l, scan, current, offset);
  }
  LineBuffer.blank();
  flush_key_input();
}

}  // namespace qex
