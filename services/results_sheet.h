#pragma once
// The results table viewer: one table of an analysis (numbers with row names,
// column names and three title lines) in a framed full-screen sheet that the
// user scrolls, prints, graphs and edits.  Every module shows its tables
// through it and acts on the key with which the user left it.
//
// The tables are the caller's: values stored column after column (value
// (r, c) at position (c - 1) * leading dimension + r, 4 or 8 bytes each), cell
// texts of the number width in the same shape, heading tables of one entry per
// column, row names of one entry per row, three title lines of 62 characters.
#include <cstdint>
#include <span>

namespace qex {

// Option bits of the sheet.
inline constexpr uint16_t SHEET_CELL_COLOURS = 0x0001;     // cells drawn in the colour function's attribute
inline constexpr uint16_t SHEET_CALLER_TEXTS = 0x0002;     // the caller formats the cell texts
inline constexpr uint16_t SHEET_NO_GRAPH = 0x0004;         // no g key
inline constexpr uint16_t SHEET_RULE_ROWS = 0x0008;        // rule rows and rule cells
inline constexpr uint16_t SHEET_NO_EDIT_HINT = 0x0010;     // the hint leaves out e-Edit
inline constexpr uint16_t SHEET_SELECTION = 0x0020;        // cells are chosen, not read
inline constexpr uint16_t SHEET_DOUBLE_HEADINGS = 0x0040;  // heading entries of twice the name length
inline constexpr uint16_t SHEET_NO_FIRST_HEADING = 0x0080;
inline constexpr uint16_t SHEET_AUTO_PRINT = 0x0100;    // print the whole table and leave
inline constexpr uint16_t SHEET_CONTINUE = 0x0200;      // go on with the previous display of the table
inline constexpr uint16_t SHEET_DOUBLE_CELLS = 0x0400;  // 64-bit cells; F8 leaves
inline constexpr uint16_t SHEET_NO_SHOW = 0x0800;
inline constexpr uint16_t SHEET_COLUMN_FORMATS = 0x2000;
inline constexpr uint16_t SHEET_FUNCTION_KEYS = 0x4000;  // F1..F10 leave; the redraw notifier is called
inline constexpr uint16_t SHEET_NO_WRAP = 0x8000;        // cursor keys stop at the edges; others leave

// The graph request that makes g call the module's graph procedure at once.
inline constexpr int16_t SHEET_GRAPH_DIRECT = 32000;

// Scroll flags: more of the table lies beyond that side of the view.
inline constexpr int SCROLL_UP = 1;
inline constexpr int SCROLL_DOWN = 2;
inline constexpr int SCROLL_LEFT = 4;
inline constexpr int SCROLL_RIGHT = 8;

// Modes of draw_sheet_hints.
inline constexpr int HINT_FRAME = 0;
inline constexpr int HINT_NAVIGATION = 1;
inline constexpr int HINT_PRINT_MENU = 2;
inline constexpr int HINT_MAIN = 3;

inline constexpr int SHEET_TITLE_LENGTH = 62;
inline constexpr int SHEET_MATRIX_TEXT_LENGTH = 64;
// A row whose name starts with this (the line-drawing horizontal) is a rule row.
inline constexpr uint8_t SHEET_RULE_CHAR = 0xC4;

// The module's procedures (a null pointer is the module's empty procedure).
// The graph procedure gets the cells, their dimensions, the current row and
// column (counting what is scrolled away), the chosen series (the column
// number, or minus the row number) and the dialog's second value.
using SheetGraphProc = void (*)(std::span<uint8_t> cells, int16_t leading_dim, int16_t second_dim,
                                int16_t row, int16_t column, int16_t series, int16_t second_value);
// Called with 1 after the sheet was drawn, with 0 before it is left or covered.
using SheetRedrawProc = void (*)(int16_t drawn);
// The screen attribute of a cell; with mode 1 the module first changes the
// cell's selection.
using SheetCellColourFn = uint8_t (*)(int16_t row, int16_t column, int16_t is_current, int16_t mode);

// Row and column number offsets of tables that show a stretch of numbered
// cases: point row r is numbered r + row offset, case column k is k + column offset.
struct TableNumberOffsetsRecord {
  int16_t row_offset = 0;
  int16_t column_offset = 0;
};
extern TableNumberOffsetsRecord TableNumberOffsets;

// What a sheet keeps from one call to the next (so a table shown again keeps
// its place) and what its routines share while it is open.  Sheet columns
// count from the sheet's left column (column 1 is its left frame).
struct ResultsSheetRecord {
  uint16_t options = 0;     // the decoded options of the call that laid the sheet out
  int16_t digit_limit = 7;  // 14 for 64-bit cells
  int16_t label_width = 0;  // L: the row-label cell
  int16_t base_cell_width = 0;
  int16_t cell_width = 0;  // W: screen columns inside a table column
  int16_t visible_rows = 0;
  int16_t visible_cols = 0;
  int16_t title_width = 0;   // T
  int16_t title_shown = 0;   // characters of the title lines shown
  int16_t title_column = 0;  // sheet column of the title lines
  int16_t top_row = 1;
  int16_t left_col = 1;
  uint8_t narrow = 0;  // cells of 6 columns or fewer: no rules between them
  int16_t print_block_cols = 1;
  // The view: hidden rows above and columns left of it, the cursor within it.
  int16_t row_offset = 0;
  int16_t col_offset = 0;
  int16_t cur_row = 1;
  int16_t cur_col = 1;
  uint8_t show = 0;         // the cell's value on the bottom line
  int16_t last_series = 0;  // the series chosen in the last quick-graph dialog
  int16_t screen_rows = 25;
  int16_t table_columns = 0;  // of the table shown (the print menu offers c-Column from two)
};
extern ResultsSheetRecord ResultsSheet;

// Shows the table and returns 1 when the user left with Esc, 0 otherwise
// (Enter in selection mode, a key handed back: key_out holds it).
// current_row and current_column: in, the cell to start on (0 keeps the last
// position; the column's absolute value); out, the current cell (the column
// negated when the cell lies in the lower right part of the screen).
// `watched` is read while the sheet is open: a change redraws the hints.
int16_t show_results_sheet(std::span<uint8_t> cell_values, std::span<uint8_t> cell_texts,
                           std::span<const int8_t> format_codes, std::span<const uint8_t> headings1,
                           std::span<const uint8_t> headings2, std::span<const uint8_t> row_names,
                           std::span<const uint8_t> titles, int16_t leading_dim, int16_t second_dim,
                           int16_t rows, int16_t columns, int16_t rows_wanted, int16_t columns_wanted,
                           int16_t label_width, int16_t cell_width, int16_t title_width, int16_t table_kind,
                           const int16_t& watched, int16_t row_name_length, int16_t number_width,
                           int16_t column_name_length, uint16_t options, int16_t graph_request,
                           SheetGraphProc graph, SheetRedrawProc redraw, SheetCellColourFn cell_colour,
                           int16_t& key_out, int16_t& current_row, int16_t& current_column);

// The table of the open sheet, as its routines share it.
struct SheetTable {
  std::span<uint8_t> values;
  std::span<uint8_t> texts;
  std::span<const int8_t> format_codes;
  std::span<const uint8_t> headings1;
  std::span<const uint8_t> headings2;
  std::span<const uint8_t> row_names;
  std::span<const uint8_t> titles;
  int leading_dim = 0;
  int second_dim = 0;
  int rows = 0;
  int columns = 0;
  int row_name_length = 0;
  int number_width = 0;
  int column_name_length = 0;
  int table_kind = 0;
  const int16_t* watched = nullptr;
  int16_t graph_request = 0;
  SheetGraphProc graph = nullptr;
  SheetRedrawProc redraw = nullptr;
  SheetCellColourFn colour = nullptr;
};

// The layout steps, on ResultsSheet (the screen rows are the session's).
// Geometry of the sheet for a table of `rows` x `columns`.
void lay_out_sheet(int rows_wanted, int columns_wanted, int label_width, int cell_width, int title_width,
                   int rows, int columns, int row_name_length, int number_width, int column_name_length);
// The visible rows and the top row for the present screen rows.
void fit_sheet_rows(int rows_wanted, int rows);
// Formats every column's cells into their texts (last column first), each
// column with the decimals that let its largest value fit the number width.
void lay_out_numbers(std::span<const uint8_t> cell_values, std::span<uint8_t> cell_texts,
                     std::span<const int8_t> format_codes, int leading_dim, int rows, int columns,
                     int number_width, uint16_t options);
// The decimals a column gets in the number width for its magnitude.
int column_decimals(double magnitude, int number_width);

// Cells.
double fetch_cell_double(std::span<const uint8_t> cells, int leading_dim, int row, int column);
float fetch_cell_double_as_single(std::span<const uint8_t> cells, int leading_dim, int row, int column);
float fetch_cell_single(std::span<const uint8_t> cells, int leading_dim, int row, int column);
// The largest present value of a column, a negative x counting as max(1, -10 x).
double column_magnitude_double(std::span<const uint8_t> cells, int leading_dim, int rows, int column);
double column_magnitude_single(std::span<const uint8_t> cells, int leading_dim, int rows, int column);
// The cell's text of the number width.
std::span<uint8_t> cell_text(std::span<uint8_t> texts, int leading_dim, int number_width, int row,
                             int column);
std::span<const uint8_t> cell_text_view(std::span<const uint8_t> texts, int leading_dim, int number_width,
                                        int row, int column);
// The cell's value in full through the significant-digit emitters, with the
// FieldFormat the caller set (screen or print line).
void show_cell_value(bool double_cells, std::span<const uint8_t> cells, int leading_dim, int row, int column);

// Drawing, from the kept layout.
void draw_sheet_title_box(int top_row, int left_col, int label_width, int cell_width, int visible_cols,
                          int visible_rows, int scroll_flags, int table_kind, uint16_t options,
                          std::span<const uint8_t> titles);
// mode 0: the frame and the scroll marks, with the wait note unless the
// flags come in their negative form (-flags - 1); 1 the navigation hint; 2 the
// print menu (c-Column with two columns or more); any other the main hint.
// `watched` is the output mode the wait note names.
void draw_sheet_hints(int top_row, int visible_rows, int right_border, int scroll_flags, int mode,
                      int watched, int left_col, int label_width, int visible_cols, int cell_width,
                      uint16_t options, int columns);
void draw_sheet_frame(int top_row, int left_col, int label_width, int cell_width, int visible_cols,
                      int visible_rows);
void draw_sheet_scroll_marks(int top_row, int left_col, int label_width, int cell_width, int visible_cols,
                             int visible_rows, int scroll_flags);
// The scroll flags of the present view of a table of rows x columns.
int sheet_scroll_flags(int rows, int columns);
// Sheet column of the right frame.
int sheet_right_border();
// Screen column where column k of the view (1-based) shows a text of n characters.
int sheet_text_column(int k, int n);
// The screen row of table row i of the view (1-based).
int sheet_row_of(int i);
// The rows of the bottom frame with the main hint.
int sheet_hint_row();

// The whole sheet from the kept layout: title box, headings, rows, frame,
// scroll marks, hints (the screen cleared first when asked).
void draw_results_sheet(const SheetTable& table, bool clear);
// The two heading rows.
void draw_sheet_headings(const SheetTable& table);
// Every visible table row, or one of them (1-based within the view).
void draw_sheet_rows(const SheetTable& table);
void draw_sheet_row(const SheetTable& table, int i);
// The value of the current cell on the bottom line while show is on.
void draw_show_line(const SheetTable& table);
// Applies a cursor key (scan code) to the view and redraws what changed; 0
// when the cursor moved, 1 when the key does not move it.
int move_sheet_cursor(const SheetTable& table, int scan, bool wrap);
// The table row and column of the cursor.
int sheet_current_row();
int sheet_current_column();

// Printing from the sheet.  PrintLayout's table fields for a block of k
// columns of the open sheet (a block narrower than a full page of columns
// gets its own right border and title column).
void set_print_block_layout(const SheetTable& table, int k);
// Rows first_row + 1 .. first_row + rows of k columns from first_column + 1.
void print_sheet_block(const SheetTable& table, int first_row, int rows, int first_column, int k);
// The whole table in blocks of as many columns as the page takes.
void print_whole_sheet(const SheetTable& table);
// The print menu (the output device is asked for first when there is none).
void run_sheet_print_menu(const SheetTable& table);
// The current cell's labels and full value as one printed line.
void print_current_cell(const SheetTable& table);

// The screen rows the sheet starts with (the long count kept in the session),
// and back to 25 when it is left with Esc or Enter.
void keep_screen_lines();
void reset_screen_lines_setting();

// The attribute of a rule cell: the highlight role when current, else the frame role.
uint8_t rule_cell_attr(bool current);

}  // namespace qex
