// Text placement, clearing, hot-key texts, choice fields and the short status
// texts of the panels.
#include <algorithm>

#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "platform/cell_buffer.h"
#include "services/number_format.h"

namespace qex {

namespace {

// count characters of text from position from (0-based), as far as it has them.
std::string_view part(std::string_view text, int from, int count) {
  // The start is checked because substr throws when it lies beyond the end; a count that is too
  // large is simply cut by substr.
  if (from < 0 || count <= 0 || static_cast<size_t>(from) >= text.size()) return {};
  return text.substr(static_cast<size_t>(from), static_cast<size_t>(count));
}

uint8_t normal_attr() {
  return ScreenAttributes.roles[ROLE_NORMAL];
}

// The role of a panel field: highlighted on the panel's cursor row.
void select_field_role(int row) {
  if (row == Session.panel_cursor_row)
    set_attr_highlight();
  else
    set_attr_bright();
}

constexpr std::string_view kWaitPrefix = " WAIT: ";
// A hex escape takes in every hex digit that follows it, so splitting the literal keeps a letter
// such as E from ever joining the 1B.
constexpr std::string_view kEditKeysHint =
    " \x1B"
    " E H \x1A"
    "   <Ctrl><Bksp>  <esc>  <cr>-OK ";

}  // namespace

void write_text_at(int row, int col, int n, std::string_view text) {
  set_text_pos(row, col);
  put_text(n, text);
}

void write_char_at(int row, int col, uint8_t ch) {
  set_text_pos(row, col);
  put_char(ch);
}

int get_row_from_bottom(int n) {
  // Before start-up has set the rows the screen has its 25.
  const int height = Session.screen_rows > 0 ? Session.screen_rows : 25;
  return height - n;
}

// The blanks get the normal role without changing the current attribute. Callers here write their
// text straight over them, so they rely on the fill leaving the position at its start.
void write_blanks(int n) {
  if (n <= 0) return;
  fill_char_attr(n, ' ', normal_attr());
}

void blank_rows_here(int n) {
  set_attr_normal();
  // Counted as one run of cells from the current position, so whole rows are blanked only if that
  // position is column 1, as clear_rows makes it. The normal role is set even when n is 0.
  if (n > 0) fill_char_attr(n * SCREEN_COLUMNS, ' ', normal_attr());
}

void clear_rows(int row, int n) {
  set_text_pos(row, 1);
  blank_rows_here(n);
}

void clear_to_bottom(int row) {
  // Row 20 of 25 clears six rows; a row below the last gives a count of 0 or less and clears
  // nothing.
  clear_rows(row, get_row_from_bottom(0) - row + 1);
}

void clear_bottom_line() {
  clear_rows(get_row_from_bottom(0), 1);
}

void blank_columns_at(int row, int col, int n) {
  set_text_pos(row, col);
  write_blanks(n);
}

void clear_rect(int row, int col, int width, int height) {
  for (int r = row; r < row + height; ++r) blank_columns_at(r, col, width);
}

// Unlike clear_rect, this takes the attribute from the caller. The current attribute stays as it
// was.
void fill_rect_attr(int row, int col, int width, int height, uint8_t attr) {
  for (int r = row; r < row + height; ++r) {
    set_text_pos(r, col);
    fill_char_attr(width, ' ', attr);
  }
}

void write_hot_text(int n, int total, std::string_view text) {
  // The inner max keeps the upper bound from falling below 0, which clamp requires. With n 2,
  // total 10 and "F1 Help", "F1" is hot, then " Help" and three blanks follow in the normal role.
  n = std::clamp(n, 0, std::max(total, 0));
  set_attr_hotkey();
  put_text(n, part(text, 0, n));
  set_attr_normal();
  put_text(total - n, part(text, n, total - n));
}

void write_hot_letter_text(int n, std::string_view text) {
  if (n < 1) return;
  set_attr_hotkey();
  put_text(1, part(text, 0, 1));
  set_attr_normal();
  put_text(n - 1, part(text, 1, n - 1));
}

void write_hot_text_at(int row, int col, int n, int total, std::string_view text) {
  set_text_pos(row, col);
  write_hot_text(n, total, text);
}

void write_hot_letter_text_at(int row, int col, int n, std::string_view text) {
  set_text_pos(row, col);
  write_hot_letter_text(n, text);
}

void write_trimmed_field(int n, std::string_view text) {
  // The whole field is blanked first, so an empty or all-blank text still erases the old one. Just
  // the first n characters are looked at, and what remains after trimming starts at the left edge
  // in the attribute that was current on entry.
  write_blanks(n);
  std::string_view field = part(text, 0, n);
  const size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return;
  const size_t last = field.find_last_not_of(' ');
  put_text(static_cast<int>(last - first + 1), field.substr(first, last - first + 1));
}

void write_choice_field(int row, int col, int width, int k, std::span<const uint8_t> table) {
  select_field_role(row);
  set_text_pos(row, col);
  write_blanks(width);  // in the normal role; the field's role stays current
  // A table that does not hold choice k shows an empty field.
  std::string_view choice;
  if (k >= 1 && static_cast<size_t>(k) < table.size()) {
    const int start = table[static_cast<size_t>(k - 1)];
    // Offsets are 1-based and count the offset bytes themselves. In {5, 8, 12, 14} "OFFDISKON"
    // choice 2 runs from 8 up to 12, four characters, "DISK". The last end may be one past the 13
    // bytes, hence size + 1; a larger value is cut there so the view stays inside the table.
    const int next = std::min<int>(table[static_cast<size_t>(k)], static_cast<int>(table.size()) + 1);
    if (start >= 1 && next > start)
      choice = std::string_view(reinterpret_cast<const char*>(table.data()) + start - 1,
                                static_cast<size_t>(next - start));
  }
  put_char(' ');
  put_text(static_cast<int>(choice.size()), choice);
  put_char(' ');
  set_attr_normal();
}

void show_option_choice(int row, int col, int width, int k, const std::array<OptionText, 3>& texts) {
  select_field_role(row);
  set_text_pos(row, col);
  write_blanks(width);
  put_char(' ');
  if (k >= 1 && k <= 3) {
    const OptionText& t = texts[static_cast<size_t>(k - 1)];
    // The stored length decides how much is shown, held to the 40 characters of storage; a k
    // outside 1 to 3 leaves the field blank.
    const int n = std::clamp(t.length, 0, 40);
    put_text(n, part(t.text, 0, n));
  }
  set_attr_normal();
}

void write_code_suffix(int code) {
  set_attr_bright();
  // Integer division ignores the two low bits: 4 to 7 give "/N", 8 to 11 give "/E". Other codes
  // write two blanks, which also wipes an earlier suffix. The bright role stays current.
  switch (code / 4) {
    case 1:
      put_text(2, "/N");
      break;
    case 2:
      put_text(2, "/E");
      break;
    default:
      put_text(2, "  ");
      break;
  }
}

void show_case_var_counts(int32_t cases, int16_t variables) {
  set_attr_bright();
  show_case_count(cases);
  if (cases <= 99999) put_text(1, " ");
  // A file has at most 300 variables: three columns hold every count, and
  // the whole text stays within the 15 columns the panels leave for it.
  int16_t length = 0, column = 1;
  emit_int_fmt(variables, 3, length, column, FMT_SCREEN);
  put_text(1, "v");
  set_attr_normal();
}

// The name starts seven columns after col, behind the prefix, and is padded or cut to n. The
// highlight role stays current on return.
void show_wait_with_name(int row, int col, int n, std::string_view name) {
  set_attr_highlight();
  set_text_pos(row, col);
  put_text(static_cast<int>(kWaitPrefix.size()), kWaitPrefix);
  put_text(n, part(name, 0, n));
}

void show_output_wait(int row, int col, int output_mode) {
  // Both texts fit in 23 columns, and the padding lets the shorter one cover the longer.
  show_wait_with_name(row, col, 23, output_mode == 3 ? "printing ..." : "data transmitting ...");
}

void show_edit_keys_hint(int row, int col) {
  set_attr_highlight();
  write_text_at(row, col, static_cast<int>(kEditKeysHint.size()), kEditKeysHint);
}

void show_hint_line(int n) {
  if (n < 1 || n > HINT_LINE_COUNT) return;
  const int row = get_row_from_bottom(0);
  set_text_pos(row, 1);
  // The bar is filled across the full width first, since the text covers just its first 59
  // columns. Fill and text share message_attr, so no seam shows.
  fill_char_attr(SCREEN_COLUMNS, ' ', message_attr());
  set_attr_message();
  put_text(HINT_LINE_LENGTH, HintLineTable[static_cast<size_t>(n - 1)]);
  set_attr_normal();
}

}  // namespace qex
