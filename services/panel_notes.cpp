// Status notes of the panels and the case-selection box of the start panel.
#include <algorithm>
#include <array>

#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "platform/cell_buffer.h"
#include "services/analysis_helpers.h"
#include "services/number_format.h"
#include "services/output_channel.h"
#include "services/selection_condition.h"

namespace qex {

namespace {

constexpr int PANEL_RULE_ROW = 17;
constexpr int BOX_FIRST_ROW = 18;

// One digit in the bright role at the position.
void show_digit_at(int row, int column, int value) {
  set_attr_bright();
  set_text_pos(row, column);
  int16_t length = 0, at = 1;
  emit_int_fmt(static_cast<int16_t>(value), 1, length, at, FMT_SCREEN);
}

// k counts from 0. The test on the start comes before substr, which throws when the start lies
// beyond the end; a short condition thus gives an empty second line.
std::string_view condition_line(std::string_view text, int k) {
  const size_t from = static_cast<size_t>(k) * CONDITION_LINE_LENGTH;
  if (from >= text.size()) return {};
  return text.substr(from, CONDITION_LINE_LENGTH);
}

}  // namespace

// The blanking comes before the test, so a call with output_mode 1 or less removes an earlier
// note.
void show_printing_note(int row, int column, int output_mode) {
  blank_columns_at(row, column, SCREEN_COLUMNS + 1 - column);
  if (output_mode > 1) {
    set_attr_highlight();
    write_text_at(row, column, 13, " Printing... ");
    set_attr_normal();
  }
}

// The labels take 5 columns, which puts the digits at column + 5 and column + 13.
void show_power_parameters(int row, int column, int p, int r) {
  write_hot_letter_text_at(row, column, 5, "p-p: ");
  show_digit_at(row, column + 5, p);
  write_hot_letter_text_at(row, column + 8, 5, "r-r: ");
  show_digit_at(row, column + 13, r);
  set_attr_normal();
}

// No position is set here: the dots go where the caller's last output ended, and the caller's
// attribute is put back afterwards.
void show_busy_dots() {
  const uint8_t attr = get_text_attr();
  set_attr_value(set_blink_bit(attr));
  put_text(4, "... ");
  set_attr_value(attr);
}

void draw_selection_box(uint8_t include, std::string_view text) {
  // The item markers and the status row of the panel, and everything below it.
  for (int row = 5; row <= 14; ++row) blank_columns_at(row, 5, 5);
  blank_columns_at(Session.panel_cursor_row, 6, 74);
  clear_rows(BOX_FIRST_ROW, 8);
  const auto& style = FrameStyles[FRAME_DOUBLE - 1];
  set_attr_frame();
  draw_horizontal_line(style[4], style[1], style[5], PANEL_RULE_ROW, 1, SCREEN_COLUMNS);
  set_attr_normal();
  // In other states only the blanking and the rule above remain, which also removes a box drawn
  // earlier.
  if (Session.input_file_state != 3) return;

  for (int row = BOX_FIRST_ROW; row <= 22; ++row) blank_columns_at(row, 2, SCREEN_COLUMNS - 1);
  write_text_at(BOX_FIRST_ROW, 3, 26, "Case selection condition: ");
  set_attr_bright();
  put_text(10, include ? "INCLUDE if" : "EXCLUDE if");
  set_attr_frame();
  // The frame starts on row 19, so the two condition lines on rows 20 and 21 lie inside it. They
  // are written afterwards and still use the frame's attribute.
  draw_frame(BOX_FIRST_ROW + 1, 1, SCREEN_COLUMNS, 4, FRAME_SINGLE);
  const std::string_view condition = text.substr(0, std::min<size_t>(text.size(), CONDITION_TEXT_LENGTH));
  write_text_at(BOX_FIRST_ROW + 2, 3, CONDITION_LINE_LENGTH, condition_line(condition, 0));
  write_text_at(BOX_FIRST_ROW + 3, 3, CONDITION_LINE_LENGTH, condition_line(condition, 1));
  set_attr_normal();
}

void show_selection_box() {
  draw_selection_box(SelectionCondition.include, SelectionCondition.text.view());
}

void show_panel_clock() {
  std::array<uint8_t, 23> stamp{};
  // make_date_time_text leaves a text alone when the options leave it out, so the blanks must be
  // there first. They then overwrite an old date or time on the screen. The date fills bytes 0 to
  // 7 and the time bytes 14 to 21.
  stamp.fill(' ');
  make_date_time_text(std::span(stamp).first(8), std::span(stamp).subspan(14, 8));
  set_attr_normal();
  write_text_at(2, 58, 22, std::string_view(reinterpret_cast<const char*>(stamp.data()), 22));
}

}  // namespace qex
