// The results sheet's call and key loop: start of a call (fresh, or going on
// with the previous display of the same table), the keys, and the ways out.
#include "services/results_sheet.h"

#include <algorithm>
#include <vector>

#include "frame/key_reader.h"
#include "frame/line_editor.h"
#include "frame/menu_cursor.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/text_helpers.h"
#include "frame/video.h"
#include "services/analysis_helpers.h"
#include "services/line_buffer.h"
#include "services/number_format.h"
#include "services/output_channel.h"
#include "services/quick_graph.h"

namespace qex {

namespace {

constexpr int16_t KEY_ENTER = 13;
constexpr int16_t KEY_SPACE = 32;
constexpr uint8_t EMPTY_MARK = 0xDC;
constexpr uint8_t SELECTED_MARK = 0x13;
constexpr std::string_view EDIT_HINT = " Enter text into current cell (or <esc>)";
constexpr int EDIT_HINT_COLUMN = 21;
constexpr int EDIT_HINT_LENGTH = 41;
// Where the quick-graph dialog opens: rows above the last, and its column.
constexpr int GRAPH_DIALOG_ROWS_UP = 4;
constexpr int GRAPH_DIALOG_COLUMN = 53;

// Each step runs on into the ones after it within one pass: layout leads to draw, and draw to
// keys.
enum class Step { layout, draw, keys };

int sign_of(int v) {
  return (v > 0) - (v < 0);
}

// True when at least one of the bits is set, so has(A | B) means either. The options tested are
// those stored by the last fresh call; a continued call does not replace them.
bool has(uint16_t bits) {
  return (ResultsSheet.options & bits) != 0;
}

// The view starts on the cell asked for (its row or column): a fresh view
// starts there as far as the table allows, a view already moved scrolls so
// that it ends there; 0 keeps the last position, clipped to the table.
void place_start(int want, int total, int visible, int16_t& offset, int16_t& cur) {
  // An empty table is treated as one cell, which keeps the clamp ranges valid.
  total = std::max(total, 1);
  visible = std::max(1, std::min(visible, total));
  const int last_page = std::max(0, total - visible);
  if (want == 0) {
    // The cell is offset + cur. With 50 rows, offset 38 and cur 4 it is row 42; if the view grows
    // from 10 to 20 rows, the offset drops to 30 and cur becomes 12, still row 42.
    const int p = std::clamp(offset + cur, 1, total);
    const int off = std::clamp<int>(offset, std::max(0, p - visible), std::min(p - 1, last_page));
    offset = static_cast<int16_t>(off);
    cur = static_cast<int16_t>(p - off);
    return;
  }
  want = std::min(want, total);
  // Offset 0 with cur 1 counts as fresh, which is the state that leaving with Esc restores.
  const bool fresh = offset + cur == 1;
  // For row 30 of 50 with 10 visible, a fresh view gets offset 29 and cur 1, a moved one offset 20
  // and cur 10. A fresh view asked for row 48 stops at the last page: offset 40, cur 8.
  const int off = fresh ? std::clamp(want - 1, 0, last_page) : std::clamp(want - visible, 0, last_page);
  offset = static_cast<int16_t>(off);
  cur = static_cast<int16_t>(want - off);
}

// Reaches the module only if it takes the function keys and gave a callback; the calls here pass
// 0, before the sheet is left or covered.
void notify(const SheetTable& t, int16_t drawn) {
  if (has(SHEET_FUNCTION_KEYS) && t.redraw) t.redraw(drawn);
}

// A column beyond the list has code 0, so a short or empty list is allowed.
int format_code_of(const SheetTable& t, int c) {
  return static_cast<size_t>(c - 1) < t.format_codes.size() ? t.format_codes[static_cast<size_t>(c - 1)] : 0;
}

// The cell's value again in the number width with as many decimals as
// matter, stored as its text.
void expand_cell(const SheetTable& t, int r, int c) {
  // Columns with a negative format code keep their text.
  if (format_code_of(t, c) < 0) return;
  std::span<uint8_t> text = cell_text(t.texts, t.leading_dim, t.number_width, r, c);
  if (text.empty()) return;
  const int nw = t.number_width;
  // The shared print line serves as scratch space: it is blanked first, receives the number, and
  // is blanked again so that nothing is left for the next user.
  fill_print_columns(1, nw, ' ');
  FieldFormat.width = static_cast<int16_t>(nw);
  FieldFormat.decimals = static_cast<int16_t>(nw - 1);
  FieldFormat.flags = FMT_LINE;
  FieldFormat.column = 1;
  show_cell_value(has(SHEET_DOUBLE_CELLS), t.values, t.leading_dim, r, c);
  std::copy_n(LineBuffer.columns(1, nw).begin(), nw, text.begin());
  fill_print_columns(1, nw, ' ');
}

// The last row again after something was written over it.
void restore_last_row(const SheetTable& t) {
  const ResultsSheetRecord& s = ResultsSheet;
  const int last = get_row_from_bottom(0);
  // If the hint row is directly above the last row and get_ega_last_row() is positive, the
  // navigation hints are drawn again; if it is higher up in any other case, the last row is
  // cleared. With the hints on the last row itself neither happens. The show line is drawn last,
  // over the result.
  if (sheet_hint_row() + 1 == last && get_ega_last_row() > 0) {
    draw_sheet_hints(s.top_row, s.visible_rows, sheet_right_border(), 0, HINT_NAVIGATION, 0, s.left_col,
                     s.label_width, s.visible_cols, s.cell_width, s.options, t.columns);
  } else if (sheet_hint_row() < last) {
    clear_rows(last, 1);
  }
  draw_show_line(t);
}

void edit_current_cell(const SheetTable& t) {
  const ResultsSheetRecord& s = ResultsSheet;
  std::span<uint8_t> text =
      cell_text(t.texts, t.leading_dim, t.number_width, sheet_current_row(), sheet_current_column());
  if (text.empty()) return;
  set_attr_highlight();
  write_text_at(get_row_from_bottom(0), EDIT_HINT_COLUMN, EDIT_HINT_LENGTH, EDIT_HINT);
  set_attr_normal();
  const int nw = t.number_width;
  // The editor works on a copy, so leaving it by anything but Enter keeps the old text.
  std::vector<uint8_t> field(text.begin(), text.end());
  field.push_back(' ');  // the end position the editor keeps
  int16_t mode = 0, cursor = 1, end = 1;
  uint16_t exit_key = 0;
  edit_text_field(mode, exit_key, sheet_row_of(s.cur_row), sheet_text_column(s.cur_col, nw), field, nw + 1,
                  nw + 1, cursor, end);
  // Only the text changes, not the value behind it: expanding the cell later with 'c' or 'a'
  // writes the number back unless the column's format code is negative. The extra end position is
  // not copied.
  if (exit_key == EDIT_EXIT_ENTER) std::copy_n(field.begin(), nw, text.begin());
  // Needed after a cancelled edit too, because the field was shown in place of the cell.
  draw_sheet_row(t, s.cur_row);
  restore_last_row(t);
}

// Selection mode: the module switches the cell's selection and answers with
// its attribute; the cell shows the new state blinking.
void toggle_selection(const SheetTable& t) {
  const ResultsSheetRecord& s = ResultsSheet;
  const int r = sheet_current_row(), c = sheet_current_column();
  const uint8_t normal = ScreenAttributes.roles[ROLE_NORMAL];
  // Without a callback the cell counts as not selected.
  const uint8_t answer = t.colour ? t.colour(static_cast<int16_t>(r), static_cast<int16_t>(c), 1, 1) : normal;
  const uint8_t attr = set_blink_bit(swap_attr_colors(ScreenAttributes.roles[ROLE_BRIGHT]));
  set_text_pos(sheet_row_of(s.cur_row), sheet_text_column(s.cur_col, t.number_width));
  // The answer is compared with the normal attribute, so the module must return a different one
  // for a selected cell.
  fill_char_attr(t.number_width, answer == normal ? EMPTY_MARK : SELECTED_MARK, attr);
}

void switch_screen_lines() {
  // Without a positive last row from get_ega_last_row() the key has no effect.
  if (get_ega_last_row() <= 0) return;
  set_screen_lines(get_row_from_bottom(0) > 25 ? 0 : 1);
  // The row count is read back after the switch, and also kept in long_screen_rows so that the
  // next fresh sheet opens in the same mode.
  Session.screen_rows = static_cast<uint8_t>(get_screen_rows());
  Session.long_screen_rows = Session.screen_rows;
}

// Returns 1 when the table was changed and must be laid out again.
int run_graph_key(const SheetTable& t) {
  ResultsSheetRecord& s = ResultsSheet;
  const int r = sheet_current_row(), c = sheet_current_column();
  notify(t, 0);
  // The module draws this graph itself, without the dialog, from the series last chosen.
  if (t.graph_request == SHEET_GRAPH_DIRECT) {
    if (t.graph)
      t.graph(t.values, static_cast<int16_t>(t.leading_dim), static_cast<int16_t>(t.second_dim),
              static_cast<int16_t>(r), static_cast<int16_t>(c), s.last_series, 0);
    return 0;
  }
  int16_t direction = t.graph_request, type = 0;
  if (run_quick_graph_dialog(direction, type, get_row_from_bottom(0) - GRAPH_DIALOG_ROWS_UP,
                             GRAPH_DIALOG_COLUMN) == 1)
    return 0;
  // The sign tells columns from rows: on row 4, column 7 the series is 7 for a positive direction
  // and -4 otherwise.
  const int16_t series = static_cast<int16_t>(direction > 0 ? c : -r);
  s.last_series = series;
  // The module's own graph serves only the direction it asked for; with the other direction, or a
  // request of 0, the series is collected from the table instead.
  if (t.graph && t.graph_request != 0 && sign_of(direction) == sign_of(t.graph_request)) {
    t.graph(t.values, static_cast<int16_t>(t.leading_dim), static_cast<int16_t>(t.second_dim),
            static_cast<int16_t>(r), static_cast<int16_t>(c), series, type);
    return 0;
  }
  // A nonzero result makes the key loop lay the table out again.
  return collect_table_series(t.values, t.leading_dim, t.rows, t.columns, t.row_names, t.row_name_length,
                              t.headings2, t.column_name_length, series, type,
                              (has(SHEET_DOUBLE_CELLS) ? TABLE_DOUBLE_CELLS : 0) |
                                  (PrintLayout.row_label_flag == 1 ? TABLE_NUMBERED_ROWS : 0) |
                                  (PrintLayout.column_label_flag == 1 ? TABLE_NUMBERED_COLUMNS : 0),
                              t.titles);
}

// The way out with a key: the frame again without the wait note, the key and
// the cell handed back.
int16_t leave_with_key(const SheetTable& t, int16_t key, int16_t& key_out, int16_t& current_row,
                       int16_t& current_column) {
  const ResultsSheetRecord& s = ResultsSheet;
  notify(t, 0);
  const int flags = sheet_scroll_flags(t.rows, t.columns);
  // The expression -flags - 1 turns 0 into -1 and 3 into -4, so that even an absence of flags
  // differs from the 0 passed by the other calls.
  draw_sheet_hints(s.top_row, s.visible_rows, sheet_right_border(), -flags - 1, HINT_FRAME, 0, s.left_col,
                   s.label_width, s.visible_cols, s.cell_width, s.options, t.columns);
  key_out = key;
  current_row = static_cast<int16_t>(sheet_current_row());
  const int text_end = sheet_text_column(s.cur_col, t.number_width) + t.number_width - 1;
  // The cell counts as lower right in the last nine rows when its text ends at column 45 or
  // beyond; on a screen whose last row is 25 that means row 17 or lower.
  const bool lower_right = sheet_row_of(s.cur_row) >= get_row_from_bottom(0) - 8 && text_end >= 45;
  // A negative column, such as -6 for column 6, passes that on to the module. The value can be
  // handed straight back, as the next call takes its absolute value.
  current_column = static_cast<int16_t>(lower_right ? -sheet_current_column() : sheet_current_column());
  // With the code cleared, a continued call redraws the sheet; it moves the cursor only if the
  // module puts a key back in LastKey.
  LastKey.code = 0;
  return 0;
}

int16_t leave_with_escape(const SheetTable& t, int16_t& key_out, int16_t& current_row,
                          int16_t& current_column) {
  ResultsSheetRecord& s = ResultsSheet;
  notify(t, 0);
  // Back to the first cell, so that place_start treats the next display as fresh.
  s.row_offset = s.col_offset = 0;
  s.cur_row = s.cur_col = 1;
  key_out = 0;
  current_row = 1;
  current_column = 1;
  PrintLayout.column_label_flag = 0;
  PrintLayout.row_label_flag = 0;
  reset_screen_lines_setting();
  return 1;
}

}  // namespace

void keep_screen_lines() {
  // No remembered size means 25 rows. The actual number is read back after the switch, in case it
  // differs from the one wanted.
  Session.screen_rows = Session.long_screen_rows > 0 ? Session.long_screen_rows : 25;
  set_screen_lines(Session.screen_rows > 25 ? 1 : 0);
  Session.screen_rows = static_cast<uint8_t>(get_screen_rows());
}

// Leaves long_screen_rows alone, so keep_screen_lines can bring the long screen back for the next
// sheet.
void reset_screen_lines_setting() {
  set_screen_lines(0);
  Session.screen_rows = 25;
}

// Returns 1 after Esc or automatic printing, with the position reset to the first cell, and 0 when
// a key is handed back with the current cell. The position itself lives in ResultsSheet between
// calls, which is what lets a call with SHEET_CONTINUE go on from there.
int16_t show_results_sheet(std::span<uint8_t> cell_values, std::span<uint8_t> cell_texts,
                           std::span<const int8_t> format_codes, std::span<const uint8_t> headings1,
                           std::span<const uint8_t> headings2, std::span<const uint8_t> row_names,
                           std::span<const uint8_t> titles, int16_t leading_dim, int16_t second_dim,
                           int16_t rows, int16_t columns, int16_t rows_wanted, int16_t columns_wanted,
                           int16_t label_width, int16_t cell_width, int16_t title_width, int16_t table_kind,
                           const int16_t& watched, int16_t row_name_length, int16_t number_width,
                           int16_t column_name_length, uint16_t options, int16_t graph_request,
                           SheetGraphProc graph, SheetRedrawProc redraw, SheetCellColourFn cell_colour,
                           int16_t& key_out, int16_t& current_row, int16_t& current_column) {
  ResultsSheetRecord& s = ResultsSheet;
  SheetTable t;
  t.values = cell_values;
  t.texts = cell_texts;
  t.format_codes = format_codes;
  t.headings1 = headings1;
  t.headings2 = headings2;
  t.row_names = row_names;
  t.titles = titles;
  t.leading_dim = leading_dim;
  t.second_dim = second_dim;
  t.rows = rows;
  t.columns = columns;
  t.row_name_length = row_name_length;
  t.number_width = number_width;
  t.column_name_length = column_name_length;
  t.table_kind = table_kind;
  // Held by address so that drawing sees the current value, not the one at the start of the call.
  t.watched = &watched;
  t.graph_request = graph_request;
  t.graph = graph;
  t.redraw = redraw;
  t.colour = cell_colour;

  flush_key_input();
  MouseState.from_mouse = 0;
  s.table_columns = columns;
  auto wrap = [] { return !has(SHEET_NO_WRAP); };

  Step step = Step::layout;
  bool clear = true;
  int16_t pending = 0;  // a key the continued sheet acts on before it reads one
  if (options & SHEET_CONTINUE) {
    const int16_t last = LastKey.code;
    // A zero low byte marks a key whose scan code is in the high byte: 0x4800 gives scan 0x48.
    // Anything else only redraws the sheet, without clearing first.
    if (last != 0 && (last & 0xFF) == 0) {
      // The module hands back the cursor key that left the sheet: it moves on here.
      const int scan = (last >> 8) & 0xFF;
      if (move_sheet_cursor(t, scan, wrap()) == 0) {
        // After a move that returns 0, a module with function keys gets F10 at once; otherwise F10
        // is queued and the loop treats it as the 's' key.
        if (has(SHEET_FUNCTION_KEYS))
          return leave_with_key(t, SCAN_F10, key_out, current_row, current_column);
        pending = SCAN_F10;
      } else if (has(SHEET_NO_WRAP)) {
        // With wrapping off, a nonzero result hands the cursor key back to the module, as in the
        // key loop below.
        return leave_with_key(t, static_cast<int16_t>(scan), key_out, current_row, current_column);
      }
      step = Step::keys;
    } else {
      step = Step::draw;
      clear = false;
    }
  } else {
    keep_screen_lines();
    s.options = options;
    // Digits allowed for double and for single precision cells.
    s.digit_limit = static_cast<int16_t>((options & SHEET_DOUBLE_CELLS) ? 14 : 7);
  }

  int16_t last_watched = watched;
  // The start cell counts for the first layout only; a table laid out again
  // keeps the cursor where it is.
  int16_t start_row = current_row, start_column = static_cast<int16_t>(std::abs(current_column));
  for (;;) {
    if (step == Step::layout) {
      // Must come before place_start, which needs the number of visible rows and columns it sets.
      lay_out_sheet(rows_wanted, columns_wanted, label_width, cell_width, title_width, rows, columns,
                    row_name_length, number_width, column_name_length);
      PrintLayout.row_name_length = row_name_length;
      PrintLayout.number_width = number_width;
      PrintLayout.column_name_length = column_name_length;
      place_start(start_row, rows, s.visible_rows, s.row_offset, s.cur_row);
      place_start(start_column, columns, s.visible_cols, s.col_offset, s.cur_col);
      // Zero asks place_start to keep the cell on later layouts.
      start_row = start_column = 0;
      if (!has(SHEET_CALLER_TEXTS))
        lay_out_numbers(cell_values, cell_texts, format_codes, leading_dim, rows, columns, number_width,
                        s.options);
      step = Step::draw;
    }
    if (step == Step::draw) {
      draw_results_sheet(t, clear);
      clear = true;
      step = Step::keys;
      // No key is read in this mode: the table is printed and the call ends as if by Esc.
      if (has(SHEET_AUTO_PRINT)) {
        print_whole_sheet(t);
        return leave_with_escape(t, key_out, current_row, current_column);
      }
    }

    int16_t code = 0;
    // Kind 0 is a character, 1 a scan code and 2 the way out; the default of 1 suits the pending
    // key, which is a scan code.
    int kind = 1;
    if (pending != 0) {
      code = pending;
      pending = 0;
    } else {
      kind = read_key_code(code);
      LastKey.code = code;
      if (MouseState.from_mouse) {
        // The buttons stand for the sheet's own keys.
        const bool selecting = has(SHEET_SELECTION);
        // In selection mode space and Enter keep their own meaning, since there they toggle a cell
        // and finish the choice.
        if (kind == 0 && code == KEY_SPACE && !selecting) code = 'g';
        if (kind == 0 && code == KEY_ENTER && !selecting) code = 'e';
        if (kind == 1 && code == SCAN_PGDN) kind = 0, code = 's';
      }
    }
    // Done before the key is acted on, so the hints are up to date even if that key leaves the
    // sheet.
    if (watched != last_watched) {
      last_watched = watched;
      draw_sheet_hints(s.top_row, s.visible_rows, sheet_right_border(), 0, HINT_MAIN, watched, s.left_col,
                       s.label_width, s.visible_cols, s.cell_width, s.options, columns);
    }

    if (kind == 2) return leave_with_escape(t, key_out, current_row, current_column);

    if (kind == 1) {
      const bool function_key = code >= SCAN_F1 && code <= SCAN_F10;
      if (function_key && has(SHEET_FUNCTION_KEYS))
        return leave_with_key(t, code, key_out, current_row, current_column);
      // F8 leaves a sheet of double cells even when the module does not take the other function
      // keys.
      if (code == SCAN_F8 && has(SHEET_DOUBLE_CELLS))
        return leave_with_key(t, code, key_out, current_row, current_column);
      if (code == SCAN_F10) {
        kind = 0;
        code = 's';
      } else {
        // The key goes back to the module only with wrapping off and a nonzero result; otherwise
        // the loop skips the character commands and waits for the next key.
        if (move_sheet_cursor(t, code, wrap()) != 0 && has(SHEET_NO_WRAP))
          return leave_with_key(t, code, key_out, current_row, current_column);
        continue;
      }
    }

    const uint8_t key = downcase_char(static_cast<uint8_t>(code));
    switch (key) {
      case KEY_ENTER:
        // Outside selection mode Enter does nothing. Here the cell goes back with a positive
        // column, and ResultsSheet keeps the cursor position.
        if (has(SHEET_SELECTION)) {
          notify(t, 0);
          key_out = KEY_ENTER;
          current_row = static_cast<int16_t>(sheet_current_row());
          current_column = static_cast<int16_t>(sheet_current_column());
          reset_screen_lines_setting();
          return 0;
        }
        break;
      case KEY_SPACE:
        if (has(SHEET_SELECTION)) toggle_selection(t);
        break;
      case 'e':
        edit_current_cell(t);
        break;
      case 's':
        // Either option switches the show line off entirely.
        if (!has(SHEET_CALLER_TEXTS | SHEET_NO_SHOW)) {
          s.show = s.show ? 0 : 1;
          if (s.show)
            draw_show_line(t);
          else
            restore_last_row(t);
        }
        break;
      case 'c':
        if (!has(SHEET_CALLER_TEXTS)) {
          expand_cell(t, sheet_current_row(), sheet_current_column());
          draw_sheet_row(t, s.cur_row);
        }
        break;
      case 'a':
        if (!has(SHEET_CALLER_TEXTS)) {
          // Goes through all rows of the column, not just the visible ones, so scrolling shows the
          // same form throughout.
          for (int r = 1; r <= rows; ++r) expand_cell(t, r, sheet_current_column());
          draw_sheet_rows(t);
        }
        break;
      case 'r':
        if (s.show && !has(SHEET_CALLER_TEXTS)) print_current_cell(t);
        break;
      case 'p':
        notify(t, 0);
        run_sheet_print_menu(t);
        step = Step::draw;
        break;
      case 'g':
        // A plain redraw is enough unless the table itself was changed.
        if (!has(SHEET_NO_GRAPH)) step = run_graph_key(t) != 0 ? Step::layout : Step::draw;
        break;
      case 'l':
        if (get_ega_last_row() > 0) {
          // The order matters: the screen size changes first, the rows are fitted to it, and only
          // then can the cursor be placed within the new view on the same table row.
          switch_screen_lines();
          fit_sheet_rows(rows_wanted, rows);
          place_start(0, rows, s.visible_rows, s.row_offset, s.cur_row);
          step = Step::draw;
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace qex
