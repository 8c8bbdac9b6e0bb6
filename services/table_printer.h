#pragma once
// A results table printed on the output channel as a framed table: a title
// box with the module's title words and three title lines, one or two heading
// rows, one line per table row, rules in the frame characters of the print
// character set.  Long tables go in blocks of rows, each with its own title
// box and headings, and a block that does not fit the rest of the page starts
// a new one.  The column layout is PrintLayout's table fields.
#include <cstdint>
#include <span>

#include "services/results_sheet.h"

namespace qex {

// Rule kinds.
inline constexpr int RULE_TITLE_TOP = 1;
inline constexpr int RULE_TITLE_BOTTOM = 2;
inline constexpr int RULE_HEADINGS_BOTTOM = 3;
inline constexpr int RULE_BLOCK_BOTTOM = 4;

// Print options (the low byte of the sheet's options).
inline constexpr uint16_t PRINT_ROW_MARKS = 0x01;
inline constexpr uint16_t PRINT_RULE_ROWS = 0x08;
inline constexpr uint16_t PRINT_DOUBLE_HEADINGS = 0x40;
inline constexpr uint16_t PRINT_NO_FIRST_HEADING = 0x80;

// Prints rows first_row + 1 .. first_row + rows of the columns first_column +
// 1 .. first_column + columns.  The sheet's frame is drawn with the wait note
// while it prints (sheet_top .. cell_width place it), and its print menu hint
// again at the end.
void print_results_table(int first_row, int first_column, int rows, int columns, int title_width,
                         int sheet_top, int sheet_rows, int sheet_right, int scroll_flags, int leading_dim,
                         std::span<const uint8_t> titles, std::span<const uint8_t> headings1,
                         std::span<const uint8_t> headings2, std::span<const uint8_t> row_names,
                         std::span<const uint8_t> cell_texts, int table_kind, int sheet_left,
                         int first_text_column, int cell_width, uint16_t options,
                         SheetCellColourFn cell_colour);

// One heading row from a table of names, one entry of entry_length per
// column (column_name_length of it printed); with type_flag the row-label cell
// holds the matrix-type text of the first (first_row) or second heading row.
void print_table_heading_row(int first_column, int columns, std::span<const uint8_t> names, int type_flag,
                             int first_row, int entry_length);
void print_table_row(int row, int first_column, int columns, std::span<const uint8_t> cell_texts,
                     int leading_dim, std::span<const uint8_t> row_names, SheetCellColourFn cell_colour,
                     uint16_t options);
// A negative column count carries the column rules through to the title box's
// right border.
void print_table_rule(int kind, int columns);
void print_framed_title_row(int word_length, std::span<const uint8_t> word, int title_length,
                            std::span<const uint8_t> title);

// The column where the last of `columns` table columns ends (its rule).
int print_table_closing_column(int columns);

}  // namespace qex
