// Printing result tables: title box, heading rows, table rows and rules, in
// blocks of rows with page breaks between them.
#include "services/table_printer.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "frame/module_hooks.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "services/line_buffer.h"
#include "services/number_format.h"
#include "services/output_channel.h"

namespace qex {

namespace {

// Frame-character numbers of a rule kind: column 1, left border, separators, right border.
struct RuleKind {
  int first, border, separator, right;
};
// Indexed by the RULE_ constants, which start at 1, so entry 0 is a filler. A separator of 0
// leaves the column boundaries as plain rule, as on top of the title box.
constexpr std::array<RuleKind, 5> RULE_KINDS = {{
    {0, 0, 0, 0},
    {PRINT_FRAME_TOP_LEFT, PRINT_FRAME_TOP_TEE, 0, PRINT_FRAME_TOP_RIGHT},
    {PRINT_FRAME_LEFT_TEE, PRINT_FRAME_CROSS, PRINT_FRAME_TOP_TEE, PRINT_FRAME_RIGHT_TEE},
    {PRINT_FRAME_LEFT_TEE, PRINT_FRAME_CROSS, PRINT_FRAME_CROSS, PRINT_FRAME_RIGHT_TEE},
    {PRINT_FRAME_BOTTOM_LEFT, PRINT_FRAME_BOTTOM_TEE, PRINT_FRAME_BOTTOM_TEE, PRINT_FRAME_BOTTOM_RIGHT},
}};

// Cells this narrow (their rule included) print without rules between them.
constexpr int NARROW_CELL_WIDTH = 6;
constexpr int CASE_LABEL_LENGTH = 6;
constexpr int CASE_NUMBER_WIDTH = 6;
constexpr int TITLE_WORD_COLUMN = 3;
constexpr int LABEL_COLUMN = 3;
constexpr int MARK_COLUMN = 2;
constexpr int POINT_NUMBER_COLUMN = 8;

uint8_t frame_char(int n) {
  return PrintFrameChars.bytes[static_cast<size_t>(n)];
}
uint8_t vertical() {
  return frame_char(PRINT_FRAME_VERTICAL);
}
uint8_t rule_char() {
  return frame_char(PRINT_FRAME_HORIZONTAL);
}
// The width counts the cell's own rule, so a cell of 6 has 5 columns for text. Headings, rows and
// rules all ask here, which keeps their column marks in line.
bool narrow() {
  return PrintLayout.cell_width <= NARROW_CELL_WIDTH;
}

// Columns run from 1. A write outside the page width is dropped, so put_cols and fill_cols may run
// over the edge and are cut there.
void put_col(int col, uint8_t ch) {
  if (col >= 1 && col <= MAX_PAGE_WIDTH) LineBuffer.col(col) = ch;
}

// Fills n columns whatever the length of the text: a shorter text is filled up with blanks, and a
// count of 0 or less writes nothing.
void put_cols(int col, std::span<const uint8_t> text, int n) {
  for (int i = 0; i < n; ++i)
    put_col(col + i, static_cast<size_t>(i) < text.size() ? text[static_cast<size_t>(i)] : ' ');
}

void fill_cols(int col, int n, uint8_t ch) {
  for (int i = 0; i < n; ++i) put_col(col + i, ch);
}

std::span<const uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Entries are numbered from 1: with a stride of 8, entry 3 starts at byte 16. An index or stride
// below 1, or a start past the table, gives an empty span, which put_cols prints as blanks; a last
// entry that is cut off comes back short.
std::span<const uint8_t> entry(std::span<const uint8_t> table, int index, int stride) {
  if (index < 1 || stride <= 0) return {};
  const size_t off = static_cast<size_t>(index - 1) * static_cast<size_t>(stride);
  if (off >= table.size()) return {};
  return table.subspan(off, std::min(table.size() - off, static_cast<size_t>(stride)));
}

// A whole number in `width` columns of the print line from `col`.
void put_number(int col, int32_t value, int width) {
  int16_t length = 0, column = static_cast<int16_t>(col);
  emit_long_field(value, width, length, column, FMT_LINE);
}

// A rule row is known by the first character of its row name, and just while PRINT_RULE_ROWS is
// set; a row without a name is an ordinary one.
bool is_rule_row(std::span<const uint8_t> row_names, int row, uint16_t options) {
  if (!(options & PRINT_RULE_ROWS)) return false;
  std::span<const uint8_t> name = entry(row_names, row, PrintLayout.row_name_length);
  return !name.empty() && name[0] == SHEET_RULE_CHAR;
}

void send_empty_line() {
  clear_print_line();
  send_print_line();
}

// The first column inside table column k of a block.
int cell_start(int k) {
  // With the left border in column 20 and cells 10 wide, cell 1 begins in column 21 and cell 2 in
  // 31, right after the separator in column 30.
  return PrintLayout.left_border + 1 + (k - 1) * PrintLayout.cell_width;
}
int cell_inside() {
  return PrintLayout.cell_width - 1;
}

}  // namespace

// A wide cell's last column is its rule: with the left border at 20, four cells of 10 close at 60.
// Narrow cells have no rule of their own, so four cells of 6 take up columns 21 to 44 and the
// closing rule goes one further, to 45.
int print_table_closing_column(int columns) {
  return PrintLayout.left_border + columns * PrintLayout.cell_width + (narrow() ? 1 : 0);
}

void print_table_rule(int kind, int columns) {
  const RuleKind& k = RULE_KINDS[static_cast<size_t>(std::clamp(kind, 1, 4))];
  const int n = std::abs(columns);
  const int lb = PrintLayout.left_border;
  // The title box's rules end at its right border; the table's at its last column.
  const int end = (n == 0 || columns < 0) ? PrintLayout.right_border_column : print_table_closing_column(n);
  // The plain rule is laid down first and the marks are put over it, so where two marks share a
  // column the later one stays.
  clear_print_line();
  fill_cols(1, end, rule_char());
  put_col(1, frame_char(k.first));
  put_col(lb, frame_char(k.border));
  if (n > 0 && k.separator != 0) {
    // The inner boundaries get a mark in either case. The boundary after the last column gets one
    // just for a negative count, where the rule runs on beyond it; for a positive count that
    // column is the end and takes the right-hand character.
    if (!narrow()) {
      for (int j = 1; j < n; ++j) put_col(lb + j * PrintLayout.cell_width, frame_char(k.separator));
      if (columns < 0) put_col(lb + n * PrintLayout.cell_width, frame_char(k.separator));
    } else if (columns < 0) {
      // Narrow tables have no inner rules to meet, so the closing column is the one boundary
      // marked.
      put_col(print_table_closing_column(n), frame_char(k.separator));
    }
  }
  // Put last, so that the right-hand character wins if the table closes in the same column as the
  // title box.
  put_col(end, frame_char(k.right));
  send_print_line();
}

void print_framed_title_row(int word_length, std::span<const uint8_t> word, int title_length,
                            std::span<const uint8_t> title) {
  const int right = PrintLayout.right_border_column;
  const int col = PrintLayout.title_column;
  clear_print_line();
  put_col(1, vertical());
  put_cols(TITLE_WORD_COLUMN, word, word_length);
  put_col(PrintLayout.left_border, vertical());
  // The title stops short of the right border: with the border at 80 and the title starting in
  // column 25, at most 55 characters print, in columns 25 to 79.
  put_cols(col, title, std::min(title_length, right - col));
  put_col(right, vertical());
  send_print_line();
}

void print_table_heading_row(int first_column, int columns, std::span<const uint8_t> names, int type_flag,
                             int first_row, int entry_length) {
  const int lb = PrintLayout.left_border, cnl = PrintLayout.column_name_length;
  clear_print_line();
  put_col(1, vertical());
  if (type_flag) {
    // Texts 0 and 1 are alternatives for the first heading row, chosen by the session setting;
    // text 2 belongs to the second row.
    const size_t which = first_row ? (Session.heading_text_choice != 0 ? 0 : 1) : 2;
    put_cols(LABEL_COLUMN, bytes_of(Session.matrix_type_texts[which].view()), PrintLayout.row_name_length);
  }
  put_col(lb, vertical());
  const bool cases = PrintLayout.column_label_flag == 1;
  for (int k = 1; k <= columns; ++k) {
    const int c = first_column + k;
    if (!narrow() && k > 1) put_col(lb + (k - 1) * PrintLayout.cell_width, vertical());
    if (cases) {
      // Centres the 6 characters: a cell of 12 has 11 columns inside, so they start (11 - 6) / 2 =
      // 2 columns in. In a cell too small for them the max keeps the start at the cell's first
      // column.
      const int at = cell_start(k) + std::max(0, (cell_inside() - CASE_LABEL_LENGTH) / 2);
      // Here the first row repeats one fixed text over each column and the second row numbers the
      // columns. The names are not printed; an empty span merely leaves out the first row's text.
      if (first_row) {
        if (!names.empty())
          put_cols(at, bytes_of(PrintLayout.row_label_text.view().substr(10, 6)), CASE_LABEL_LENGTH);
      } else {
        put_number(at, c + TableNumberOffsets.column_offset, CASE_NUMBER_WIDTH);
      }
    } else if (!names.empty()) {
      put_cols(cell_start(k) + std::max(0, (cell_inside() - cnl) / 2), entry(names, c, entry_length), cnl);
    }
  }
  put_col(print_table_closing_column(columns), vertical());
  send_print_line();
}

void print_table_row(int row, int first_column, int columns, std::span<const uint8_t> cell_texts,
                     int leading_dim, std::span<const uint8_t> row_names, SheetCellColourFn cell_colour,
                     uint16_t options) {
  const int lb = PrintLayout.left_border, nw = PrintLayout.number_width;
  clear_print_line();
  put_col(1, vertical());
  // The rule fills the label cell from column 2 up to the left border; the table cells of a rule
  // row still go through the loop below.
  if (is_rule_row(row_names, row, options)) {
    fill_cols(MARK_COLUMN, lb - MARK_COLUMN, rule_char());
  } else if (PrintLayout.row_label_flag == 1) {
    // The five characters take columns 3 to 7, and the number follows directly in 8 to 10.
    put_cols(LABEL_COLUMN, bytes_of(PrintLayout.row_label_text.view().substr(0, 5)), 5);
    put_number(POINT_NUMBER_COLUMN, row + TableNumberOffsets.row_offset, 3);
  } else {
    put_cols(LABEL_COLUMN, entry(row_names, row, PrintLayout.row_name_length), PrintLayout.row_name_length);
  }
  put_col(lb, vertical());
  const uint8_t normal = ScreenAttributes.roles[ROLE_NORMAL];
  bool marked = false;
  for (int k = 1; k <= columns; ++k) {
    const int c = first_column + k;
    if (!narrow() && k > 1) put_col(lb + (k - 1) * PrintLayout.cell_width, vertical());
    std::span<const uint8_t> text = cell_text_view(cell_texts, leading_dim, nw, row, c);
    // Two leading rule characters make the whole cell a rule, drawn over its full inside and not
    // just over the number_width columns that a text gets.
    if (text.size() >= 2 && text[0] == rule_char() && text[1] == rule_char())
      fill_cols(cell_start(k), cell_inside(), rule_char());
    else
      put_cols(PrintLayout.first_text_column + 1 + (k - 1) * PrintLayout.cell_width, text, nw);
    // One printed cell with a colour other than the normal one is enough to mark the row; columns
    // outside the printed range do not count.
    if ((options & PRINT_ROW_MARKS) && cell_colour &&
        cell_colour(static_cast<int16_t>(row), static_cast<int16_t>(c), 0, 0) != normal)
      marked = true;
  }
  if (marked) put_col(MARK_COLUMN, '*');
  put_col(print_table_closing_column(columns), vertical());
  send_print_line();
}

void print_results_table(int first_row, int first_column, int rows, int columns, int title_width,
                         int sheet_top, int sheet_rows, int sheet_right, int scroll_flags, int leading_dim,
                         std::span<const uint8_t> titles, std::span<const uint8_t> headings1,
                         std::span<const uint8_t> headings2, std::span<const uint8_t> row_names,
                         std::span<const uint8_t> cell_texts, int table_kind, int sheet_left,
                         int first_text_column, int cell_width, uint16_t options,
                         SheetCellColourFn cell_colour) {
  const ResultsSheetRecord& s = ResultsSheet;
  // Rounded down to whole tens: a page of 66 lines gives (66 - 15) / 10 = 5, so 50 rows a block.
  // Below 25 lines the result is no more than 0, and each row then opens a block of its own.
  const int block_rows = ((PrintLayout.page_length - 15) / 10) * 10;
  draw_sheet_hints(sheet_top, sheet_rows, sheet_right, std::max(scroll_flags, 0), HINT_FRAME,
                   Session.output_mode, sheet_left, s.label_width, s.visible_cols, s.cell_width, options,
                   columns);
  (void)first_text_column;
  (void)cell_width;

  const int cnl = PrintLayout.column_name_length;
  // Double headings keep both names of a column side by side in one entry. With names of 8 the
  // stride is 16: column 3 has its first name at byte 32 and its second at 40, which the second
  // heading row reaches by skipping 8 bytes and keeping the stride.
  const bool doubled = (options & PRINT_DOUBLE_HEADINGS) != 0;
  const int stride = doubled ? 2 * cnl : cnl;
  const std::string_view print_title = Session.lower_title.view();
  int in_block = 0;
  for (int k = 1; k <= rows; ++k) {
    const int row = first_row + k;
    const bool rule = is_rule_row(row_names, row, options);
    // A rule row that would fall among the last rows of a block starts the next one.
    const bool start = k == 1 || in_block >= block_rows ||
                       (rule && block_rows - in_block >= 1 && block_rows - in_block <= 3);
    if (start) {
      // The finished block is closed before the page test, so that its bottom rule stays on the
      // page of its rows.
      if (k > 1) print_table_rule(RULE_BLOCK_BOTTOM, columns);
      // On a page of 66 lines, 30 rows after 25 printed lines make 68 and force a break, while
      // after 20 lines they make 63 and stay.
      if (rows + PrintLayout.lines_on_page + 13 > PrintLayout.page_length) output_page_break();
      send_empty_line();
      print_table_rule(RULE_TITLE_TOP, 0);
      // The title words start at characters 0, 8 and 16 of one string, so it must be at least 16
      // long: substr throws for a start beyond the end.
      print_framed_title_row(7, bytes_of(print_title.substr(0, 7)), title_width,
                             entry(titles, 1, SHEET_TITLE_LENGTH));
      print_framed_title_row(8, bytes_of(print_title.substr(8, 8)), title_width,
                             entry(titles, 2, SHEET_TITLE_LENGTH));
      print_framed_title_row(8, bytes_of(print_title.substr(16, 8)), title_width,
                             entry(titles, 3, SHEET_TITLE_LENGTH));
      print_table_rule(RULE_TITLE_BOTTOM, -columns);
      const int typed = table_kind > 0 ? 1 : 0;
      print_table_heading_row(first_column, columns,
                              (options & PRINT_NO_FIRST_HEADING) ? std::span<const uint8_t>{} : headings1,
                              typed, 1, stride);
      print_table_heading_row(
          first_column, columns,
          doubled ? headings2.subspan(std::min(headings2.size(), static_cast<size_t>(cnl))) : headings2,
          typed, 0, stride);
      print_table_rule(RULE_HEADINGS_BOTTOM, columns);
      in_block = 0;
      // The rule under the headings already stands where this rule row would go, so the row is
      // neither printed nor counted.
      if (rule) continue;
    }
    print_table_row(row, first_column, columns, cell_texts, leading_dim, row_names, cell_colour, options);
    ++in_block;
  }
  print_table_rule(RULE_BLOCK_BOTTOM, columns);
  hook_table_printed();
  clear_print_line();
  send_empty_line();
  draw_sheet_hints(sheet_top, sheet_rows, sheet_right, std::max(scroll_flags, 0), HINT_PRINT_MENU,
                   Session.output_mode, sheet_left, s.label_width, s.visible_cols, s.cell_width, options,
                   s.table_columns);
}

}  // namespace qex
