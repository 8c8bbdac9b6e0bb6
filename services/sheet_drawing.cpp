// Drawing a results sheet from its kept layout.  Rows from the sheet's top
// row t: t the top frame, t+1..t+3 the title box, t+4 a rule, t+5 and t+6
// the heading rows, t+7 a rule, one row per visible table row from t+8, and
// the bottom frame with the hint line; the navigation hint goes below it.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "frame/key_reader.h"
#include "frame/menu_cursor.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "platform/cell_buffer.h"
#include "services/number_format.h"
#include "services/output_channel.h"
#include "services/results_sheet.h"

namespace qex {

namespace {

// The sheet's frame: double lines, single rules between wide columns.
constexpr uint8_t TOP_LEFT = 0xC9, TOP_RIGHT = 0xBB, BOTTOM_LEFT = 0xC8, BOTTOM_RIGHT = 0xBC;
constexpr uint8_t HORIZONTAL = 0xCD, VERTICAL = 0xBA, LEFT_TEE = 0xCC, RIGHT_TEE = 0xB9;
constexpr uint8_t TOP_TEE = 0xCB, BOTTOM_TEE = 0xCA, CROSS = 0xCE;
constexpr uint8_t RULE_TOP_TEE = 0xD1, RULE_BOTTOM_TEE = 0xCF, RULE_CROSS = 0xD8, RULE_VERTICAL = 0xB3;

constexpr uint8_t ARROW_UP = 0x18, ARROW_DOWN = 0x19, ARROW_RIGHT = 0x1A, ARROW_LEFT = 0x1B;
constexpr uint8_t SELECTED_MARK = 0x13;
constexpr int WAIT_NOTE_LENGTH = 30;  // " WAIT: " and its 23 characters

// A hint item: its text and the part of it in the hot-key colour.
struct HintItem {
  std::string_view text;
  // Counted from 0 and including the leading blank: in " F8-width " a start of 1 and a length of 2
  // colour F8. A length of 0 colours nothing.
  int hot_start = 0;
  int hot_length = 0;
};

uint8_t role(int r) {
  return ScreenAttributes.roles[static_cast<size_t>(r)];
}

// Read access to the kept layout; in this code only move_sheet_cursor writes to it.
const ResultsSheetRecord& sheet() {
  return ResultsSheet;
}

// Sheet column 1 falls on left_col itself, hence the minus one.
int screen_col(int sheet_col) {
  return sheet().left_col + sheet_col - 1;
}
// The border between labels and cells: the left frame is sheet column 1 and the label cell takes
// columns 2 to L + 1. With left_col 1 and L = 10 the border stands at screen column 12.
int left_border_col() {
  return screen_col(sheet().label_width + 2);
}
int right_frame_col() {
  return screen_col(sheet_right_border());
}
// The rule to the right of table column k. For k = visible_cols this is the right frame's column,
// so the loops that draw rules stop one short of it.
int separator_col(int k) {
  return left_border_col() + k * (sheet().cell_width + 1);
}
// The first screen column inside table column k of the view.
int cell_start_col(int k) {
  // Each table column takes its width plus one for the rule. With the border at 12 and a width of
  // 8, column 1 covers 13 to 20, its rule is at 21 and column 2 starts at 22.
  return left_border_col() + 1 + (k - 1) * (sheet().cell_width + 1);
}

void put_at(int row, int col, uint8_t ch, uint8_t attr) {
  set_text_pos(row, col);
  fill_char_attr(1, ch, attr);
}

void fill_at(int row, int col, int n, uint8_t ch, uint8_t attr) {
  if (n <= 0) return;
  set_text_pos(row, col);
  fill_char_attr(n, ch, attr);
}

// n characters of a text at a screen position in an attribute, blanks past its end.
void text_at(int row, int col, int n, std::span<const uint8_t> text, uint8_t attr) {
  if (n <= 0) return;
  // This attribute stays set after the call, unlike those passed to fill_char_attr, which is why
  // the drawing routines finish with set_attr_normal.
  set_attr_value(attr);
  set_text_pos(row, col);
  std::string_view view(reinterpret_cast<const char*>(text.data()),
                        std::min(text.size(), static_cast<size_t>(n)));
  put_text(n, view);
}

// Entry `index` (from 1) of a table of fixed-length texts, without its first `skip` characters. An
// index outside the table gives an empty span, which text_at shows as blanks, and a last entry cut
// short by the table's end is returned as far as it goes.
std::span<const uint8_t> entry(std::span<const uint8_t> table, int index, int stride, int skip = 0) {
  if (index < 1 || stride <= 0) return {};
  const size_t off = static_cast<size_t>(index - 1) * static_cast<size_t>(stride) + static_cast<size_t>(skip);
  if (off >= table.size()) return {};
  return table.subspan(off, std::min(table.size() - off, static_cast<size_t>(stride - skip)));
}

std::span<const uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A whole number right-aligned in `width` columns through the formatter;
// with `zeros` the free places on its left are zeros.
std::string number_text(int32_t value, int width, bool zeros) {
  std::array<uint8_t, 24> buf{};
  buf.fill(' ');
  // Keeps the text inside the 24-byte buffer whatever width the caller asks for.
  width = std::clamp(width, 1, 20);
  int16_t column = 1;
  set_number_format(0, width, 0, buf, column, 14);
  format_long_text(value);
  std::string s(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(width));
  // 7 in three places becomes "007". A negative number keeps its blanks, since zeros would land in
  // front of the minus sign.
  if (zeros && value >= 0)
    for (char& c : s)
      if (c == ' ') c = '0';
  return s;
}

// The line of frame characters across the sheet on one row.
void draw_frame_line(int row, uint8_t left, uint8_t fill, uint8_t border, uint8_t separator, uint8_t right) {
  const ResultsSheetRecord& s = sheet();
  const uint8_t a = role(ROLE_FRAME);
  const int lc = s.left_col, rf = right_frame_col();
  fill_at(row, lc, rf - lc + 1, fill, a);
  put_at(row, lc, left, a);
  put_at(row, left_border_col(), border, a);
  if (!s.narrow && separator != 0)
    for (int k = 1; k < s.visible_cols; ++k) put_at(row, separator_col(k), separator, a);
  put_at(row, rf, right, a);
}

// The verticals of one row inside the frame.
void draw_frame_verticals(int row, bool separators) {
  const ResultsSheetRecord& s = sheet();
  const uint8_t a = role(ROLE_FRAME);
  put_at(row, s.left_col, VERTICAL, a);
  put_at(row, left_border_col(), VERTICAL, a);
  if (separators && !s.narrow)
    for (int k = 1; k < s.visible_cols; ++k) put_at(row, separator_col(k), RULE_VERTICAL, a);
  put_at(row, right_frame_col(), VERTICAL, a);
}

void draw_bottom_line() {
  draw_frame_line(sheet_hint_row(), BOTTOM_LEFT, HORIZONTAL, BOTTOM_TEE, RULE_BOTTOM_TEE, BOTTOM_RIGHT);
}

// A hint line centred in the 78 columns inside the screen's edge columns.
void write_hint(int row, std::span<const HintItem> items) {
  int length = 0;
  for (const HintItem& h : items) length += static_cast<int>(h.text.size());
  // Centres the items as one line: 41 characters start at 2 + 18 = column 20. A line longer than
  // 78 starts at column 2 and is not shortened.
  int col = 2 + std::max(0, (78 - length) / 2);
  for (const HintItem& h : items) {
    const int n = static_cast<int>(h.text.size());
    for (int i = 0; i < n; ++i) {
      const bool hot = i >= h.hot_start && i < h.hot_start + h.hot_length;
      put_at(row, col + i, static_cast<uint8_t>(h.text[static_cast<size_t>(i)]),
             role(hot ? ROLE_HOTKEY : ROLE_NORMAL));
    }
    col += n;
  }
  set_attr_normal();
}

bool adapter_has_long_screen() {
  return get_ega_last_row() > 0;
}

// Builds the hint from the options, so it has to agree with the keys the sheet accepts. In
// selection mode Enter takes the place of printing and showing.
void draw_main_hint(uint16_t options) {
  std::array<HintItem, 8> items;
  size_t n = 0;
  if (!(options & SHEET_NO_GRAPH)) items[n++] = {" g-Graph ", 1, 1};
  if (!(options & SHEET_NO_EDIT_HINT)) items[n++] = {" e-Edit ", 1, 1};
  if (options & SHEET_DOUBLE_CELLS) items[n++] = {" F8-width ", 1, 2};
  if (options & SHEET_SELECTION) {
    items[n++] = {" <cr> - OK ", 1, 4};
  } else {
    items[n++] = {" p-Print ", 1, 1};
    if (!(options & (SHEET_CALLER_TEXTS | SHEET_FUNCTION_KEYS | SHEET_NO_SHOW)))
      items[n++] = {" s-Show ", 1, 1};
  }
  items[n++] = {" <esc> ", 1, 5};
  // Redrawing the frame line first wipes the previous hint, which may have been longer or started
  // further left.
  draw_bottom_line();
  write_hint(sheet_hint_row(), std::span(items).first(n));
}

void draw_print_menu_hint(int columns) {
  std::array<HintItem, 5> items;
  size_t n = 0;
  items[n++] = {" PRINT:  s-Screen  ", 9, 1};
  // With a single column, printing one column would be the same as printing all, so the choice is
  // left out.
  if (columns >= 2) items[n++] = {" c-Column ", 1, 1};
  items[n++] = {" a-All  ", 1, 1};
  items[n++] = {"<cr>-All ", 0, 4};
  items[n++] = {" <esc> ", 1, 5};
  draw_bottom_line();
  write_hint(sheet_hint_row(), std::span(items).first(n));
}

// Shown only when the adapter reports an EGA last row, because the hint offers the change to 43 or
// 50 lines; otherwise the row below the sheet is left as it is.
void draw_navigation_hint() {
  if (!adapter_has_long_screen()) return;
  // The literal is split after \x1B because C is a hexadecimal digit: written in one piece, the
  // escape would swallow the first letter of "Ctrl".
  static constexpr std::string_view keys =
      "\x1B\x18\x19\x1A PgDn PgUp <\x1B"
      "Ctrl> <Ctrl\x1A> H E";
  // The label names the mode the key switches to, not the present one.
  const bool long_now = get_row_from_bottom(0) > 25;
  const std::array<HintItem, 2> items = {
      HintItem{long_now ? " l-Lines: 25 " : " l-Lines:43/50 ", 1, 1},
      HintItem{keys, 0, 0},
  };
  const int row = sheet_hint_row() + 1;
  // A sheet that reaches the last screen row leaves no room below its bottom frame, so the hint is
  // dropped.
  if (row > get_row_from_bottom(0)) return;
  clear_rows(row, 1);
  write_hint(row, items);
}

bool is_rule_row(const SheetTable& t, int r) {
  if (!(sheet().options & SHEET_RULE_ROWS)) return false;
  std::span<const uint8_t> name = entry(t.row_names, r, t.row_name_length);
  return !name.empty() && name[0] == SHEET_RULE_CHAR;
}

// Rule cells carry the printer's horizontal in their text, while the screen draws SHEET_RULE_CHAR
// for them. Two in a row are required, so a single one at the start of a text does not make a
// rule.
bool is_rule_text(std::span<const uint8_t> text) {
  const uint8_t rule = PrintFrameChars.bytes[PRINT_FRAME_HORIZONTAL];
  return text.size() >= 2 && text[0] == rule && text[1] == rule;
}

// The row label of table row r into its cell on the screen row.
void draw_row_label(const SheetTable& t, int y, int r, bool current) {
  const ResultsSheetRecord& s = sheet();
  const int first = screen_col(2);
  const int L = s.label_width;
  const uint8_t attr = role(current ? ROLE_HIGHLIGHT : ROLE_NORMAL);
  // A view taller than the rest of the table blanks the label, which also removes what an earlier
  // view left there.
  if (r > t.rows) {
    fill_at(y, first, L, ' ', role(ROLE_NORMAL));
    return;
  }
  if (is_rule_row(t, r)) {
    fill_at(y, first, L, SHEET_RULE_CHAR, rule_cell_attr(current));
    return;
  }
  // The cell is blanked in the normal colour first, so the highlight covers only the name and not
  // the full label width.
  fill_at(y, first, L, ' ', role(ROLE_NORMAL));
  if (PrintLayout.row_label_flag == 1) {
    // The width follows the highest number in view, so that all labels in view are equally long.
    // With rows 995 to 1004 showing, row 995 reads "POINT0995"; while the last one is 999 or less,
    // three digits are used.
    const int last_shown = std::min(t.rows, s.row_offset + s.visible_rows) + TableNumberOffsets.row_offset;
    const int width = last_shown > 999 ? 4 : 3;
    const std::string label = "POINT" + number_text(r + TableNumberOffsets.row_offset, width, true);
    text_at(y, first + 1, static_cast<int>(label.size()), bytes_of(label), attr);
  } else {
    text_at(y, first + 1, t.row_name_length, entry(t.row_names, r, t.row_name_length), attr);
  }
}

// Draws the cell at view row i and view column k. The cases are tested in order: outside the
// table, selection mode, rule cell, then an ordinary text, and each of the first three returns
// when it has drawn.
void draw_cell(const SheetTable& t, int y, int i, int k) {
  const ResultsSheetRecord& s = sheet();
  const int r = s.row_offset + i, c = s.col_offset + k;
  const int W = s.cell_width, NW = t.number_width;
  const int x0 = cell_start_col(k);
  if (r > t.rows || c > t.columns) {
    fill_at(y, x0, W, ' ', role(ROLE_NORMAL));
    return;
  }
  const bool current = i == s.cur_row && k == s.cur_col;
  const int x = sheet_text_column(k, NW);
  if (s.options & SHEET_SELECTION) {
    // Mode 0 only asks for the colour; mode 1 would change the cell's selection each time the
    // sheet is redrawn.
    const uint8_t a = t.colour
                          ? t.colour(static_cast<int16_t>(r), static_cast<int16_t>(c), current ? 1 : 0, 0)
                          : role(current ? ROLE_HIGHLIGHT : ROLE_NORMAL);
    uint8_t ch = ' ';
    if (current) {
      // The cursor's colour hides whether the cell is chosen, so its colour without the cursor is
      // asked for as well. If that is the normal attribute the cell shows '?', otherwise the
      // selected mark; without a colour function it is '?' throughout.
      const uint8_t plain =
          t.colour ? t.colour(static_cast<int16_t>(r), static_cast<int16_t>(c), 0, 0) : role(ROLE_NORMAL);
      ch = plain == role(ROLE_NORMAL) ? '?' : SELECTED_MARK;
    }
    fill_at(y, x, NW, ch, a);
    return;
  }
  std::span<uint8_t> text = cell_text(t.texts, t.leading_dim, NW, r, c);
  if (s.options & SHEET_RULE_ROWS) {
    if (is_rule_text(text)) {
      fill_at(y, x0, W, SHEET_RULE_CHAR, rule_cell_attr(current));
      return;
    }
    // A rule fills the full cell width but a number only its own, so after scrolling, pieces of a
    // rule would remain on both sides of the number without this blanking.
    fill_at(y, x0, W, ' ', role(ROLE_NORMAL));
  }
  uint8_t a = role(current ? ROLE_HIGHLIGHT : ROLE_NORMAL);
  // The function's answer replaces the highlight too, so it must itself make the current cell
  // stand out, which is why it is told which one that is.
  if ((s.options & SHEET_CELL_COLOURS) && t.colour)
    a = t.colour(static_cast<int16_t>(r), static_cast<int16_t>(c), current ? 1 : 0, 0);
  text_at(y, x, NW, text, a);
}

}  // namespace

// With L = 10, a cell width of 8 and 3 visible columns this is 12 + 27 = 39.
int sheet_right_border() {
  const ResultsSheetRecord& s = sheet();
  return s.label_width + 2 + s.visible_cols * (s.cell_width + 1);
}

// Centres the text, with an odd blank left over going to the right: 6 characters in a width of 9
// begin one column in. A text wider than the cell starts at the cell's first column.
int sheet_text_column(int k, int n) {
  return cell_start_col(k) + std::max(0, (sheet().cell_width - n) / 2);
}

// With the sheet's top at row 1 the first table row is on screen row 9; with 12 visible rows the
// last is on 20 and the bottom frame on 21.
int sheet_row_of(int i) {
  return sheet().top_row + 7 + i;
}
int sheet_hint_row() {
  return sheet().top_row + sheet().visible_rows + 8;
}
int sheet_current_row() {
  return sheet().row_offset + sheet().cur_row;
}
int sheet_current_column() {
  return sheet().col_offset + sheet().cur_col;
}

uint8_t rule_cell_attr(bool current) {
  return role(current ? ROLE_HIGHLIGHT : ROLE_FRAME);
}

// 50 rows with 10 hidden above and 15 visible give up and down together (3): 10 > 0, and 25 < 50.
// A view that ends exactly at the last row gives no down flag.
int sheet_scroll_flags(int rows, int columns) {
  const ResultsSheetRecord& s = sheet();
  int flags = 0;
  if (s.row_offset > 0) flags |= SCROLL_UP;
  if (s.row_offset + s.visible_rows < rows) flags |= SCROLL_DOWN;
  if (s.col_offset > 0) flags |= SCROLL_LEFT;
  if (s.col_offset + s.visible_cols < columns) flags |= SCROLL_RIGHT;
  return flags;
}

// Only the top row and the number of rows are taken from the arguments. The column positions come
// from ResultsSheet, so the sheet must be laid out before this is called, and passing other widths
// has no effect.
void draw_sheet_frame(int top_row, int, int, int, int, int visible_rows) {
  draw_frame_line(top_row, TOP_LEFT, HORIZONTAL, TOP_TEE, 0, TOP_RIGHT);
  for (int row = top_row + 1; row <= top_row + 3; ++row) draw_frame_verticals(row, false);
  draw_frame_line(top_row + 4, LEFT_TEE, HORIZONTAL, CROSS, RULE_TOP_TEE, RIGHT_TEE);
  draw_frame_verticals(top_row + 5, true);
  draw_frame_verticals(top_row + 6, true);
  draw_frame_line(top_row + 7, LEFT_TEE, HORIZONTAL, CROSS, RULE_CROSS, RIGHT_TEE);
  for (int i = 1; i <= visible_rows; ++i) draw_frame_verticals(top_row + 7 + i, true);
  draw_frame_line(top_row + visible_rows + 8, BOTTOM_LEFT, HORIZONTAL, BOTTOM_TEE, RULE_BOTTOM_TEE,
                  BOTTOM_RIGHT);
  set_attr_normal();
}

// Up and down stand on the right frame at the first heading row and the last table row; left and
// right stand at the second heading row, on the label border and the right frame. Where a flag is
// off the plain vertical is put back, so a scroll needs no new frame.
void draw_sheet_scroll_marks(int top_row, int, int, int, int, int visible_rows, int scroll_flags) {
  const int rf = right_frame_col(), lb = left_border_col();
  const int up_row = top_row + 5, side_row = top_row + 6, down_row = top_row + 7 + visible_rows;
  const uint8_t frame = role(ROLE_FRAME), mark = role(ROLE_HIGHLIGHT);
  put_at(up_row, rf, scroll_flags & SCROLL_UP ? ARROW_UP : VERTICAL, scroll_flags & SCROLL_UP ? mark : frame);
  put_at(down_row, rf, scroll_flags & SCROLL_DOWN ? ARROW_DOWN : VERTICAL,
         scroll_flags & SCROLL_DOWN ? mark : frame);
  put_at(side_row, lb, scroll_flags & SCROLL_LEFT ? ARROW_LEFT : VERTICAL,
         scroll_flags & SCROLL_LEFT ? mark : frame);
  put_at(side_row, rf, scroll_flags & SCROLL_RIGHT ? ARROW_RIGHT : VERTICAL,
         scroll_flags & SCROLL_RIGHT ? mark : frame);
  set_attr_normal();
}

void draw_sheet_title_box(int top_row, int left_col, int label_width, int cell_width, int visible_cols,
                          int visible_rows, int scroll_flags, int table_kind, uint16_t options,
                          std::span<const uint8_t> titles) {
  const ResultsSheetRecord& s = sheet();
  // Runs to just before the right frame and so covers the label border too; the frame drawn
  // further down restores it. left_col must equal the kept one, because the right edge is computed
  // from ResultsSheet.
  const int inner = right_frame_col() - left_col - 1;
  const uint8_t normal = role(ROLE_NORMAL);
  for (int row = top_row + 1; row <= top_row + 3; ++row) fill_at(row, left_col + 1, inner, ' ', normal);
  for (size_t k = 0; k < Session.title_words.size(); ++k)
    text_at(top_row + 1 + static_cast<int>(k), left_col + 2, 8, bytes_of(Session.title_words[k].view()),
            normal);

  // The words that head the row labels, in the label cell of the heading rows.
  const int label_room = left_border_col() - (left_col + 2);
  for (int row = top_row + 5; row <= top_row + 6; ++row) fill_at(row, left_col + 1, label_width, ' ', normal);
  if (table_kind > 0) {
    // Kind 1 takes the first text and any higher kind the second; the third text goes below
    // either. Kind 0 leaves the label cell of the heading rows blank.
    const FixedText<SHEET_MATRIX_TEXT_LENGTH>& first = Session.matrix_type_texts[table_kind == 1 ? 0 : 1];
    text_at(top_row + 5, left_col + 2, label_room, bytes_of(first.view()), normal);
    text_at(top_row + 6, left_col + 2, label_room, bytes_of(Session.matrix_type_texts[2].view()), normal);
  }

  const int col = screen_col(s.title_column);
  // Cuts the titles at the screen's edge: on 80 columns a title starting at column 30 gets at most
  // 51 characters.
  const int n = std::min<int>(s.title_shown, SCREEN_COLUMNS - col + 1);
  for (int line = 0; line < 3; ++line)
    text_at(top_row + 1 + line, col, n, entry(titles, line + 1, SHEET_TITLE_LENGTH), role(ROLE_BRIGHT));

  // The frame comes after the texts, and the marks after the frame, since each overwrites cells
  // the step before it has drawn.
  draw_sheet_frame(top_row, left_col, label_width, cell_width, visible_cols, visible_rows);
  draw_sheet_scroll_marks(top_row, left_col, label_width, cell_width, visible_cols, visible_rows,
                          scroll_flags);
  (void)options;
}

void draw_sheet_hints(int top_row, int visible_rows, int right_border, int scroll_flags, int mode,
                      int watched, int left_col, int label_width, int visible_cols, int cell_width,
                      uint16_t options, int columns) {
  (void)right_border;
  switch (mode) {
    case HINT_FRAME: {
      // The form -flags - 1 keeps "no flags" distinguishable, which a plain minus could not do: 0
      // arrives as -1 and 5 as -6, and the same formula turns them back.
      const bool note = scroll_flags >= 0;
      const int flags = note ? scroll_flags : -scroll_flags - 1;
      draw_sheet_frame(top_row, left_col, label_width, cell_width, visible_cols, visible_rows);
      draw_sheet_scroll_marks(top_row, left_col, label_width, cell_width, visible_cols, visible_rows, flags);
      if (note) show_output_wait(sheet_hint_row(), 2 + (78 - WAIT_NOTE_LENGTH) / 2, watched);
      set_attr_normal();
      break;
    }
    case HINT_NAVIGATION:
      draw_navigation_hint();
      break;
    case HINT_PRINT_MENU:
      draw_print_menu_hint(columns);
      break;
    default:
      draw_main_hint(options);
      break;
  }
}

void draw_sheet_headings(const SheetTable& t) {
  const ResultsSheetRecord& s = sheet();
  const int y1 = s.top_row + 5, y2 = s.top_row + 6;
  const int cnl = t.column_name_length;
  const bool doubled = (s.options & SHEET_DOUBLE_HEADINGS) != 0;
  // Doubled entries hold both heading lines side by side: the upper row shows the first half of a
  // headings1 entry, the lower row the second half of a headings2 entry. With a name length of 8,
  // column 3 starts its lower text at 2 * 16 + 8 = 40.
  const int stride = doubled ? 2 * cnl : cnl;
  for (int k = 1; k <= s.visible_cols; ++k) {
    const int c = s.col_offset + k;
    const int x0 = cell_start_col(k);
    // Both rows are blanked before any test, so columns beyond the table, and a first heading that
    // is switched off, come out empty.
    fill_at(y1, x0, s.cell_width, ' ', role(ROLE_NORMAL));
    fill_at(y2, x0, s.cell_width, ' ', role(ROLE_NORMAL));
    if (c > t.columns) continue;
    // The cursor's column is highlighted in the headings as well, so a move to another column has
    // to redraw them.
    const uint8_t a = role(k == s.cur_col ? ROLE_HIGHLIGHT : ROLE_NORMAL);
    if (PrintLayout.column_label_flag == 1) {
      // Characters 11 to 16 of the label text. The view must hold at least 10 characters, because
      // substr throws when the start lies past the end.
      const std::string_view label = PrintLayout.row_label_text.view().substr(10, 6);
      text_at(y1, sheet_text_column(k, 6), 6, bytes_of(label), a);
      const std::string number = number_text(c + TableNumberOffsets.column_offset, 6, false);
      text_at(y2, sheet_text_column(k, 6), 6, bytes_of(number), a);
      continue;
    }
    if (!(s.options & SHEET_NO_FIRST_HEADING))
      text_at(y1, sheet_text_column(k, cnl), cnl, entry(t.headings1, c, stride), a);
    text_at(y2, sheet_text_column(k, cnl), cnl, entry(t.headings2, c, stride, doubled ? cnl : 0), a);
  }
  set_attr_normal();
}

// Redraws label and cells together, because the label takes the highlight along with the current
// cell of its row.
void draw_sheet_row(const SheetTable& t, int i) {
  const ResultsSheetRecord& s = sheet();
  const int y = sheet_row_of(i);
  draw_row_label(t, y, s.row_offset + i, i == s.cur_row);
  for (int k = 1; k <= s.visible_cols; ++k) draw_cell(t, y, i, k);
  set_attr_normal();
}

void draw_sheet_rows(const SheetTable& t) {
  for (int i = 1; i <= sheet().visible_rows; ++i) draw_sheet_row(t, i);
}

void draw_show_line(const SheetTable& t) {
  const ResultsSheetRecord& s = sheet();
  // The caller's own texts have no value behind them to show.
  if (!s.show || (s.options & SHEET_CALLER_TEXTS)) return;
  const int row = get_row_from_bottom(0);
  clear_rows(row, 1);
  set_attr_normal();
  write_text_at(row, 1, 6, "Cell: ");
  const int r = sheet_current_row(), c = sheet_current_column();
  // A negative format code marks a column of whole numbers. The size test comes first because the
  // code table may have fewer entries than the table has columns.
  const bool whole = (s.options & SHEET_COLUMN_FORMATS) &&
                     static_cast<size_t>(c - 1) < t.format_codes.size() &&
                     t.format_codes[static_cast<size_t>(c - 1)] < 0;
  // show_cell_value reads this shared format, so all three fields are set before every call: 11
  // places without decimals for whole numbers, else 22 with 21 decimals.
  FieldFormat.width = static_cast<int16_t>(whole ? 11 : 22);
  FieldFormat.decimals = static_cast<int16_t>(whole ? 0 : 21);
  FieldFormat.flags = static_cast<uint8_t>(FMT_SCREEN | (whole ? FMT_WHOLE : 0));
  set_attr_bright();
  set_text_pos(row, 7);
  show_cell_value((s.options & SHEET_DOUBLE_CELLS) != 0, t.values, t.leading_dim, r, c);
  static constexpr std::array<HintItem, 5> expand = {
      HintItem{"(expand: ", 0, 0}, HintItem{"c-Cell ", 0, 1}, HintItem{"a-All;  ", 0, 1},
      HintItem{"r-pRint cell  ", 0, 1}, HintItem{"s-close Show)", 0, 1}};
  // The value starts at column 7 and is up to 22 wide, so it ends at 28 and one blank separates it
  // from the key list.
  int col = 30;
  for (const HintItem& h : expand) {
    for (int j = 0; j < static_cast<int>(h.text.size()); ++j)
      put_at(row, col + j, static_cast<uint8_t>(h.text[static_cast<size_t>(j)]),
             role(j < h.hot_length ? ROLE_HOTKEY : ROLE_NORMAL));
    col += static_cast<int>(h.text.size());
  }
  set_attr_normal();
}

// Draws from the outside in: title box with frame and marks, headings, rows, then the hints, which
// write over the bottom frame line.
void draw_results_sheet(const SheetTable& t, bool clear) {
  const ResultsSheetRecord& s = sheet();
  if (clear) reset_screen();
  const int flags = sheet_scroll_flags(t.rows, t.columns);
  draw_sheet_title_box(s.top_row, s.left_col, s.label_width, s.cell_width, s.visible_cols, s.visible_rows,
                       flags, t.table_kind, s.options, t.titles);
  draw_sheet_headings(t);
  draw_sheet_rows(t);
  const int watched = t.watched ? *t.watched : 0;
  draw_sheet_hints(s.top_row, s.visible_rows, sheet_right_border(), flags, HINT_MAIN, watched, s.left_col,
                   s.label_width, s.visible_cols, s.cell_width, s.options, t.columns);
  draw_sheet_hints(s.top_row, s.visible_rows, sheet_right_border(), flags, HINT_NAVIGATION, watched,
                   s.left_col, s.label_width, s.visible_cols, s.cell_width, s.options, t.columns);
  // Comes after the navigation hint because both may fall on the last screen row, where the shown
  // value then wins.
  draw_show_line(t);
  // Notified last, so anything the module draws on top of the sheet is not painted over.
  if ((s.options & SHEET_FUNCTION_KEYS) && t.redraw) t.redraw(1);
}

int move_sheet_cursor(const SheetTable& t, int scan, bool wrap) {
  ResultsSheetRecord& s = ResultsSheet;
  // move_menu_cursor works on copies, and the kept view changes only when it returns 0. With any
  // other result the view and the screen stay as they were and the key goes back to the caller.
  int row = s.cur_row, col = s.cur_col, row_off = s.row_offset, col_off = s.col_offset;
  const int old_row = s.cur_row, old_col = s.cur_col, old_row_off = s.row_offset, old_col_off = s.col_offset;
  // An empty table counts as one row and one column, so the cursor keeps a valid position.
  const int result = move_menu_cursor(scan, row, col, row_off, col_off, s.visible_rows, s.visible_cols,
                                      std::max(t.rows, 1), std::max(t.columns, 1), wrap ? 1 : 0);
  if (result != 0) return result;
  s.cur_row = static_cast<int16_t>(row);
  s.cur_col = static_cast<int16_t>(col);
  s.row_offset = static_cast<int16_t>(row_off);
  s.col_offset = static_cast<int16_t>(col_off);
  // Either offset is enough: a sideways scroll changes the headings and every cell, and a vertical
  // one the labels and cells.
  if (row_off != old_row_off || col_off != old_col_off) {
    // The view scrolled: every row shows other cells.
    draw_sheet_headings(t);
    draw_sheet_rows(t);
    draw_sheet_scroll_marks(s.top_row, s.left_col, s.label_width, s.cell_width, s.visible_cols,
                            s.visible_rows, sheet_scroll_flags(t.rows, t.columns));
  } else {
    // Only the old and the new current cell change their colours.
    if (col != old_col) draw_sheet_headings(t);
    // The old row is redrawn in any case: it loses the highlight or, after a sideways move, holds
    // both the old and the new cell.
    draw_sheet_row(t, old_row);
    if (row != old_row) draw_sheet_row(t, row);
  }
  // The bottom line shows the current cell's value, so it has to follow each move; it returns at
  // once while show is off.
  draw_show_line(t);
  return 0;
}

}  // namespace qex
