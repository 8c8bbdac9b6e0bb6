// Printing from a results sheet: the print menu (the visible part, all rows
// of the visible columns, or the whole table in blocks of columns that fit
// the page), and the printed line of the current cell.
#include <algorithm>
#include <string_view>

#include "frame/key_reader.h"
#include "frame/text_helpers.h"
#include "services/line_buffer.h"
#include "services/number_format.h"
#include "services/output_channel.h"
#include "services/results_sheet.h"
#include "services/table_printer.h"

namespace qex {

namespace {

constexpr int NARROW_PRINT_CELL = 6;

std::string_view text_of(std::span<const uint8_t> bytes, size_t n) {
  n = std::min(n, bytes.size());
  return {reinterpret_cast<const char*>(bytes.data()), n};
}

// index counts from 1. With stride 16 and skip 8, entry 3 is the 8 bytes from offset 40. A
// position outside the table gives an empty span, and an entry cut off by the table's end comes
// back shorter, which text_of allows for.
std::span<const uint8_t> entry(std::span<const uint8_t> table, int index, int stride, int skip = 0) {
  if (index < 1 || stride <= 0) return {};
  const size_t off = static_cast<size_t>(index - 1) * static_cast<size_t>(stride) + static_cast<size_t>(skip);
  if (off >= table.size()) return {};
  return table.subspan(off, std::min(table.size() - off, static_cast<size_t>(stride - skip)));
}

size_t trimmed_length(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return n;
}

// Never less than one column, even on a page too narrow for it, which keeps the loop in
// print_whole_sheet moving. With page width 80, label_width 10 and cell_width 9 it is (80 - 12) /
// 10 = 6, or all columns if there are fewer.
int block_columns(const SheetTable& t) {
  const ResultsSheetRecord& s = ResultsSheet;
  const int lb = s.label_width + 2;
  return std::max(1, std::min((PrintLayout.page_width - lb) / (s.cell_width + 1), t.columns));
}

// A whole number in `width` columns at the running print column.
void append_number(int32_t value, int width) {
  int16_t length = 0;
  emit_long_field(value, width, length, FieldFormat.column, FMT_LINE);
}

}  // namespace

// Turns the screen layout into print columns for k table columns. With label_width 10, cell_width
// 9 and title_width 40, two columns need 20 but the title 43, so the right border stands at 12 +
// 43 = 55; with six columns the cells decide and it stands at 72.
void set_print_block_layout(const SheetTable& t, int k) {
  const ResultsSheetRecord& s = ResultsSheet;
  const int L = s.label_width, W = s.cell_width, T = s.title_width;
  const int lb = L + 2, cw = W + 1;
  PrintLayout.left_border = static_cast<int16_t>(lb);
  PrintLayout.cell_width = static_cast<int16_t>(cw);
  PrintLayout.first_text_column = static_cast<int16_t>(lb + std::max(0, (W - t.number_width) / 2));
  PrintLayout.row_name_length = static_cast<int16_t>(t.row_name_length);
  PrintLayout.number_width = static_cast<int16_t>(t.number_width);
  PrintLayout.column_name_length = static_cast<int16_t>(t.column_name_length);
  const int narrow = cw <= NARROW_PRINT_CELL ? 1 : 0;
  int title_col = s.title_column;
  int right = lb + std::max(T + 3, cw * k) + narrow;
  // Also true when the visible part has fewer columns than the page could take. If the title
  // starts over the labels, the border follows the cells alone; otherwise the title moves left, to
  // lb + 2 at the furthest right.
  if (k < block_columns(t)) {
    // A last, narrower block: the title box shrinks with it.
    if (title_col < lb)
      right = lb + cw * k;
    else
      title_col = std::min(title_col, lb + 2);
  }
  PrintLayout.title_column = static_cast<int16_t>(title_col);
  PrintLayout.right_border_column = static_cast<int16_t>(right);
}

// first_row and first_column are offsets from 0, while single cells are numbered from 1. The
// layout is set first because the print call reads first_text_column and cell_width back from
// PrintLayout.
void print_sheet_block(const SheetTable& t, int first_row, int rows, int first_column, int k) {
  const ResultsSheetRecord& s = ResultsSheet;
  set_print_block_layout(t, k);
  print_results_table(first_row, first_column, rows, k, s.title_shown, s.top_row, s.visible_rows,
                      sheet_right_border(), sheet_scroll_flags(t.rows, t.columns), t.leading_dim, t.titles,
                      t.headings1, t.headings2, t.row_names, t.texts, t.table_kind, s.left_col,
                      PrintLayout.first_text_column, PrintLayout.cell_width,
                      static_cast<uint16_t>(s.options & 0xFF), t.colour);
}

void print_whole_sheet(const SheetTable& t) {
  const int b = block_columns(t);
  // 14 columns in blocks of 6 print as 6, 6 and 2.
  for (int first = 0; first < t.columns; first += b)
    print_sheet_block(t, 0, t.rows, first, std::min(b, t.columns - first));
}

void run_sheet_print_menu(const SheetTable& t) {
  const ResultsSheetRecord& s = ResultsSheet;
  if (ensure_output_device() == 0) return;
  const int watched = t.watched ? *t.watched : 0;
  draw_sheet_hints(s.top_row, s.visible_rows, sheet_right_border(), sheet_scroll_flags(t.rows, t.columns),
                   HINT_PRINT_MENU, watched, s.left_col, s.label_width, s.visible_cols, s.cell_width,
                   s.options, t.columns);
  for (;;) {
    int16_t code = 0;
    const int kind = read_key_code(code);
    // Kind 2 leaves without printing; any other kind but 0 is ignored and the next key is read.
    if (kind == 2) return;
    if (kind != 0) continue;
    switch (downcase_char(static_cast<uint8_t>(code))) {
      case 's':
        print_sheet_block(t, s.row_offset, s.visible_rows, s.col_offset, s.visible_cols);
        return;
      case 'c':
        print_sheet_block(t, 0, t.rows, s.col_offset, s.visible_cols);
        return;
      case 'a':
      case 13:
        print_whole_sheet(t);
        return;
      default:
        break;
    }
  }
}

void print_current_cell(const SheetTable& t) {
  const ResultsSheetRecord& s = ResultsSheet;
  if (ensure_output_device() == 0) return;
  const int r = sheet_current_row(), c = sheet_current_column();
  const int cnl = t.column_name_length;
  const bool doubled = (s.options & SHEET_DOUBLE_HEADINGS) != 0;
  // With double headings an entry holds two texts of cnl characters in a row: the first is read at
  // its start, the second cnl bytes further on.
  const int stride = doubled ? 2 * cnl : cnl;
  clear_print_line();
  FieldFormat.column = 1;
  if (PrintLayout.row_label_flag == 1) {
    append_print_text("POINT ", 6);
    append_number(r + TableNumberOffsets.row_offset, 6);
  } else {
    append_trimmed_text(
        text_of(entry(t.row_names, r, t.row_name_length), static_cast<size_t>(t.row_name_length)),
        t.row_name_length);
  }
  append_print_text(" / ", 3);
  if (PrintLayout.column_label_flag == 1) {
    append_print_text(PrintLayout.row_label_text.view().substr(10, 6), 6);
    append_number(c + TableNumberOffsets.column_offset, 6);
  } else {
    const std::string_view first = text_of(entry(t.headings1, c, stride), static_cast<size_t>(cnl));
    const std::string_view second =
        text_of(entry(t.headings2, c, stride, doubled ? cnl : 0), static_cast<size_t>(cnl));
    // A first heading of one character or none is left out, and the space is added only when both
    // headings are longer than that.
    if (!(s.options & SHEET_NO_FIRST_HEADING) && trimmed_length(first) > 1) {
      append_trimmed_text(first, cnl);
      if (trimmed_length(second) > 1) append_print_text(" ", 1);
    }
    append_trimmed_text(second, cnl);
  }
  append_print_text(" : ", 3);
  // The size is tested before the code is read, so a column past the end of the codes counts as an
  // ordinary one.
  const bool whole = (s.options & SHEET_COLUMN_FORMATS) &&
                     static_cast<size_t>(c - 1) < t.format_codes.size() &&
                     t.format_codes[static_cast<size_t>(c - 1)] < 0;
  FieldFormat.width = static_cast<int16_t>(whole ? 11 : 22);
  FieldFormat.decimals = static_cast<int16_t>(whole ? 0 : 21);
  FieldFormat.flags = static_cast<uint8_t>(FMT_LINE | FMT_LEFT | (whole ? FMT_WHOLE : 0));
  // Reads the stored value and not the cell's text, so the decimals chosen for the sheet do not
  // limit what is printed.
  show_cell_value((s.options & SHEET_DOUBLE_CELLS) != 0, t.values, t.leading_dim, r, c);
  print_line();
}

}  // namespace qex
