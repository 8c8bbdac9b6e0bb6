// A plain form of the variables window: the grid view, left with Esc.
#include "frame/variable_window.h"

#include <algorithm>
#include <string_view>

#include "frame/key_reader.h"
#include "frame/screen_attributes.h"
#include "frame/video.h"
#include "services/number_format.h"

namespace qex {

namespace {

// Six cells of 13 columns fill 78 columns, exactly what the 80-column frame leaves inside its two
// borders.
constexpr int NAMES_PER_ROW = 6;
constexpr int CELL_WIDTH = 13;

// Entry v starts at byte (v - 1) * 8, so variable 3 is bytes 16 to 23. An entry that would run
// past the table gives an empty name.
std::string_view name_of(std::span<const uint8_t> names, int v) {
  const size_t at = static_cast<size_t>(v - 1) * 8;
  if (at + 8 > names.size()) return {};
  std::string_view name(reinterpret_cast<const char*>(names.data()) + at, 8);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
  return name;
}

}  // namespace

void show_variable_names(int row, int height, std::span<const uint8_t> names, int16_t count,
                         uint8_t draw_only) {
  if (height < 3) return;
  clear_rows(row, height);
  set_attr_frame();
  draw_frame(row, 1, 80, height, FRAME_DOUBLE);
  set_attr_highlight();
  write_text_at(row + height - 1, 72, 7, " <esc> ");
  const int rows = height - 2;
  // Variables that don't fit are left out: a height of 5 gives 3 rows, so at most 18 names.
  for (int v = 1; v <= count && (v - 1) / NAMES_PER_ROW < rows; ++v) {
    const int r = row + 1 + (v - 1) / NAMES_PER_ROW;
    const int c = 2 + ((v - 1) % NAMES_PER_ROW) * CELL_WIDTH;
    set_attr_normal();
    set_text_pos(r, c);
    int16_t length = 0, column = 1;
    emit_long_field(v, 3, length, column, FMT_SCREEN);
    // Three columns of number, the dash and eight of name make 12, leaving one blank column before
    // the next cell.
    write_text_at(r, c + 3, 1, "-");
    set_attr_bright();
    write_text_at(r, c + 4, 8, name_of(names, v));
  }
  set_attr_normal();
  if (draw_only) return;
  int16_t key = 0;
  while (read_key_code(key) != 2) {
  }
}

}  // namespace qex
