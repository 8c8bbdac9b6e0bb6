#pragma once
// Small routines the analysis modules call between their own steps: sizes of
// packed matrices and array helpers, the distance of two cases with missing
// coordinates left out, the replacement of work markers, padding of short plot
// series, reading a case's name, fixed-layout number output, status notes of
// the panels, window-stack wrappers, key flushing and the error line.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/fixed_text.h"
#include "services/data_file.h"

namespace qex {

// Packed matrices and arrays.  The sizes are exact for every n (0 for n < 1);
// n(n+1)/2 no longer fits 16 bits from n = 256 on, so they are 32-bit.
int32_t count_tri_cells_diag(int n);  // n(n+1)/2: a packed triangle with its diagonal
int32_t count_tri_cells(int n);       // n(n-1)/2: without the diagonal, the number of pairs
// (row - 1) x columns + column: the 1-based index of a cell stored row by row.
int32_t get_matrix_index(int row, int column, int columns);
// The first n bytes (at most the array) become 0.
void zero_bytes(std::span<uint8_t> array, int n);
// The low byte of each of the first n words becomes 1; the high bytes stay.
void set_word_flags(std::span<int16_t> array, int n);

// The distance of x and y over the elements 1, 1 + step, 1 + 2 step, ... up
// to n, leaving out every pair in which either value is 99999.0 (a step below
// 1 counts as 1).  Over the m pairs used, with d = |x - y|:
//   p > 0: (sum d^p / m)^(1/p);
//   p < 0: the share of pairs with d > -p;
//   p = 0: the number of pairs that differ.
// 0 when no pair is used.  Computed in single precision.
float compute_pair_distance(float p, std::span<const float> x, std::span<const float> y, int n, int step);

// Every value of the rows x columns matrix (stored column by column with the
// leading dimension) equal to -8.88E-36 or -9.99E-36 becomes the missing-data
// pattern (all bits set).
void replace_missing_markers(std::span<float> matrix, int leading, int rows, int columns);

// A plot series is a point block: an 8-byte head (next block, then two 16-bit
// point counts at bytes 4 and 6) followed by points of two 32-bit reals (x, y).
inline constexpr int PLOT_MIN_POINTS = 10;
inline constexpr size_t PLOT_BLOCK_HEAD_BYTES = 8;
inline constexpr size_t PLOT_POINT_BYTES = 8;
inline constexpr size_t PLOT_BLOCK_BYTES = PLOT_BLOCK_HEAD_BYTES + PLOT_MIN_POINTS * PLOT_POINT_BYTES;
// The graph programs want at least 10 points.  A series with 10 or more is
// returned as it is; a shorter one is copied into the buffer with its head,
// both counts 10 there and the points after its last one missing, and the
// buffer is returned.  The caller's series is left as it was.
std::span<uint8_t> pad_plot_series(std::span<uint8_t> series, std::span<uint8_t, PLOT_BLOCK_BYTES> buffer);

// The name of case n of the data file in use, blank when the file has no case
// names or n is not one of its cases.  The name is read where the case lies;
// the data unit's reading position stays (a failed read is reported and
// rewinds the data unit).
void read_case_name(int32_t case_number, FixedText<MAX_CASE_NAME_LENGTH>& name);

// Number output with a fixed layout.  Columns are print-line columns.
// "      (before weighting: " and the count, left-justified in the bright
// role, then ")", at the current screen position.
void show_unweighted_count(double count);
// The same into the print line from the column; the column is left after the count.
void put_unweighted_count(double count, int16_t& column);

// The case counts of a correlation pass as the reports print them, each line
// followed by an empty one: the file's cases, the selected cases while a
// selection is active, the valid cases (with the count before weighting from
// `unweighted_column` when weighting is on), and the cases whose missing data
// were substituted by means when that was the treatment.
struct CaseCountLines {
  double file_cases = 0.0;
  double cases_read = 0.0;
  double valid_cases = 0.0;
  double distinct_valid_cases = 0.0;
  bool means_substituted = false;
  double substituted = 0.0;
};
void print_case_counts(const CaseCountLines& counts, std::string_view valid_text, int16_t unweighted_column);
// The value into the print line at the column; the columns used.
int put_print_int(int column, int width, int16_t value);
// FieldFormat from the arguments, then emit_single; the column and the columns
// used come back in the arguments.
int put_print_real(float value, int width, int decimals, int16_t& length_out, int16_t& column, uint8_t flags);
// As put_print_real with as many decimals as leave 8 significant digits.
int put_print_real_auto(float value, int width, int16_t& column, uint8_t flags);
// The decimals put_print_real_auto gives a value.
int auto_decimals(float value);
// Width 12, 9 decimals, into the print line at the column, or on the screen at
// the current position when the column is below 1.  The not-computed marker
// is written as the missing value.
int put_print_double(double value, int column);
int put_print_double_fmt(double value, int width, int decimals, int16_t& length_out, int16_t& column,
                         uint8_t flags);

// Status notes of the panels.
// Blanks the row from the column on; with output on (mode above 1) writes
// " Printing... " there in the highlight role.
void show_printing_note(int row, int column, int output_mode);
// "p-p: " and p, "r-r: " and r of the power distance from the column.
void show_power_parameters(int row, int column, int p, int r);
// The date and the time in the title box of a start panel (row 2 from
// column 58), as the printed page heading has them.
void show_panel_clock();
// "... " blinking, at the current position in the current colours.
void show_busy_dots();

// The start panel's foot: tidied, closed by a double rule on row 17 and, while
// a raw-data file is in use, the box with the case-selection condition in force.
void show_selection_box();
// The same with the condition given (include byte, 152-character text).
void draw_selection_box(uint8_t include, std::string_view text);

// Window-stack wrappers.
void save_window_region(int row, int column, int width, int height);
// Puts back the window saved last (a refused save is matched without touching
// the screen).  The rectangle is that of the save and is not read.  1 when a
// window was put back, else 0.
int restore_window_region(int row, int column, int width, int height);
void restore_full_screen();
// A framed window in the frame role with a rule at row + title_rows and one at
// row + height - bottom_rows; a style above 10 is style - 10 without the screen
// title, which a window wider than 78 columns otherwise gets on its first inner
// row, ending 2 columns before its right edge.
void draw_sectioned_window(int row, int column, int width, int height, int title_rows, int bottom_rows,
                           int style);

// Discards every pending key and mouse event; does not wait.
void flush_key_input();
// The text on the bottom row in the message colours, "  Press any key..."
// after it; waits for one key and puts the row back.
void show_error_and_wait(std::string_view text, int length);

}  // namespace qex
