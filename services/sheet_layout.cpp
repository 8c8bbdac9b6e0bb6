// The layout of a results sheet: where its parts stand on the screen, and
// the decimals of each column so that its largest value fits the cell.
#include <algorithm>
#include <cmath>

#include "frame/progress_box.h"
#include "frame/screen_attributes.h"
#include "platform/bytes.h"
#include "services/number_format.h"
#include "services/output_channel.h"
#include "services/results_sheet.h"

namespace qex {

// Filled by lay_out_sheet and fit_sheet_rows and read by the printing code, so the layout has to
// be set before a block is printed.
ResultsSheetRecord ResultsSheet;
TableNumberOffsetsRecord TableNumberOffsets;

namespace {

// The sheet's parts add up to at most this many screen columns, so that a
// frame of one column on each side fits the 80 columns.
constexpr int SHEET_MAX_SPAN = 77;

int screen_rows() {
  return get_row_from_bottom(0);
}

// Cells lie column after column, with rows and columns counted from 1. With leading_dim 10 and
// size 4, row 3 of column 2 starts at byte (1 * 10 + 2) * 4 = 48. SIZE_MAX marks an invalid
// position. The row is not compared with leading_dim, so callers must keep it within.
size_t cell_offset(int leading_dim, int row, int column, size_t size) {
  if (row < 1 || column < 1 || leading_dim < 1) return SIZE_MAX;
  return (static_cast<size_t>(column - 1) * static_cast<size_t>(leading_dim) + static_cast<size_t>(row - 1)) *
         size;
}

// Subtracting the offset only once it is known to lie within the size avoids the overflow that
// offset + size could have.
bool fits(std::span<const uint8_t> bytes, size_t offset, size_t size) {
  return offset != SIZE_MAX && offset <= bytes.size() && size <= bytes.size() - offset;
}

// A minus sign takes one more character, so a negative number counts as ten times its size: -12
// counts as 120, as wide as "-12". The floor of 1 covers small negatives such as -0.05.
double counted_magnitude(double x) {
  return x < 0 ? std::max(1.0, -10.0 * x) : x;
}

}  // namespace

float fetch_cell_single(std::span<const uint8_t> cells, int leading_dim, int row, int column) {
  const size_t off = cell_offset(leading_dim, row, column, 4);
  if (!fits(cells, off, 4)) return std::bit_cast<float>(MISSING_SINGLE_BITS);
  return get_le<float>(cells, off);
}

double fetch_cell_double(std::span<const uint8_t> cells, int leading_dim, int row, int column) {
  const size_t off = cell_offset(leading_dim, row, column, 8);
  if (!fits(cells, off, 8)) return std::bit_cast<double>(MISSING_DOUBLE_BITS);
  return get_le<double>(cells, off);
}

float fetch_cell_double_as_single(std::span<const uint8_t> cells, int leading_dim, int row, int column) {
  const double v = fetch_cell_double(cells, leading_dim, row, column);
  if (!is_double_present(v)) return std::bit_cast<float>(MISSING_SINGLE_BITS);
  return static_cast<float>(v);
}

// Stays 0 when the column has no present value or only zeros; column_decimals treats that case
// apart.
double column_magnitude_single(std::span<const uint8_t> cells, int leading_dim, int rows, int column) {
  double m = 0.0;
  for (int r = 1; r <= rows; ++r) {
    const float v = fetch_cell_single(cells, leading_dim, r, column);
    if (is_single_present(v)) m = std::max(m, counted_magnitude(v));
  }
  return m;
}

double column_magnitude_double(std::span<const uint8_t> cells, int leading_dim, int rows, int column) {
  double m = 0.0;
  for (int r = 1; r <= rows; ++r) {
    const double v = fetch_cell_double(cells, leading_dim, r, column);
    if (is_double_present(v)) m = std::max(m, counted_magnitude(v));
  }
  return m;
}

// Each cell owns number_width bytes of the caller's buffer. An empty span means a width of zero or
// less, or a cell outside the buffer.
std::span<uint8_t> cell_text(std::span<uint8_t> texts, int leading_dim, int number_width, int row,
                             int column) {
  const size_t n = static_cast<size_t>(std::max(number_width, 0));
  const size_t off = cell_offset(leading_dim, row, column, n);
  if (n == 0 || !fits(texts, off, n)) return {};
  return texts.subspan(off, n);
}

std::span<const uint8_t> cell_text_view(std::span<const uint8_t> texts, int leading_dim, int number_width,
                                        int row, int column) {
  const size_t n = static_cast<size_t>(std::max(number_width, 0));
  const size_t off = cell_offset(leading_dim, row, column, n);
  if (n == 0 || !fits(texts, off, n)) return {};
  return texts.subspan(off, n);
}

void show_cell_value(bool double_cells, std::span<const uint8_t> cells, int leading_dim, int row,
                     int column) {
  if (double_cells)
    emit_double_sig(fetch_cell_double(cells, leading_dim, row, column));
  else
    emit_single_sig(fetch_cell_single(cells, leading_dim, row, column));
}

// Starts with the decimals that fit beside one digit and the point, then lets
// limit_decimals_to_width adjust them to the magnitude. For magnitude 0, width 8 gives 2 decimals,
// width 2 gives 1, and width 0 is raised from -1 to 0.
int column_decimals(double magnitude, int number_width) {
  int16_t decimals = 0;
  if (magnitude > 0) {
    decimals = static_cast<int16_t>(number_width - 2);
    limit_decimals_to_width(static_cast<float>(magnitude), number_width, decimals);
  } else {
    decimals = static_cast<int16_t>(std::min(2, number_width - 1));
  }
  return std::max<int>(decimals, 0);
}

// A table column takes one screen column more than its cell. With L = 10 and base = 9, (77 - 10) /
// 10 lets 6 columns show. V is at least 1, which the divisions by it rely on.
void lay_out_sheet(int rows_wanted, int columns_wanted, int label_width, int cell_width, int title_width,
                   int rows, int columns, int row_name_length, int number_width, int column_name_length) {
  ResultsSheetRecord& s = ResultsSheet;
  const int L = std::max(label_width, row_name_length + 2);
  const int base = std::max({cell_width, number_width + 1, column_name_length + 1});
  // Leave one column of the 80 unused: a sheet of 78 columns would leave no
  // room to lower the title, and a label column wider than the screen still
  // shows one table column.
  const int V = std::max(1, std::min({columns_wanted, columns, (SHEET_MAX_SPAN - L) / (base + 1)}));
  s.label_width = static_cast<int16_t>(L);
  s.base_cell_width = static_cast<int16_t>(base);
  s.visible_cols = static_cast<int16_t>(V);

  // The cells widen so that the title fits over them, as far as the screen allows.
  int T = std::max(0, std::min(title_width, SHEET_MAX_SPAN - (L + 2)));
  int W = std::max(base, (T + 2) / V);
  // Shortens the title until the widened cells fit or are back at base. With L = 10, base = 9, V =
  // 6 and T = 65, W starts at 11 and the span is 82; at T = 63, W is 10 and the span 76.
  while ((W + 1) * V + L > SHEET_MAX_SPAN && W > base) {
    --T;
    W = std::max(base, (T + 2) / V);
  }
  s.cell_width = static_cast<int16_t>(W);
  s.title_width = static_cast<int16_t>(T);
  s.narrow = W <= 6 ? 1 : 0;
  const int span = (W + 1) * V + L;
  s.left_col = static_cast<int16_t>(std::max(1, (SHEET_MAX_SPAN - span) / 2));
  s.title_column = static_cast<int16_t>(((W + 1) * V - T - 3) / 2 + L + 4);
  s.title_shown = static_cast<int16_t>(T);
  if (title_width > T && title_width < L - 12) {
    // A wide label column: the title goes over the labels, in full.
    s.title_column = static_cast<int16_t>((L + 2 - title_width) / 3 + 8);
    // title_shown can now exceed title_width, which keeps the cut length that
    // set_print_block_layout uses for the right border.
    s.title_shown = static_cast<int16_t>(title_width);
  }
  s.print_block_cols =
      static_cast<int16_t>(std::max(1, std::min((PrintLayout.page_width - (L + 2)) / (W + 1), columns)));
  fit_sheet_rows(rows_wanted, rows);
}

void fit_sheet_rows(int rows_wanted, int rows) {
  ResultsSheetRecord& s = ResultsSheet;
  const int n = screen_rows();
  s.screen_rows = static_cast<int16_t>(n);
  // rows_wanted is counted for 25 screen rows, and a taller screen adds its extra rows: 15 wanted
  // on 50 rows become 40. The table starts higher as it grows, 5 rows at row 6 and 15 at row 1.
  int vr = std::min({rows_wanted + n - 25, rows, n - 10});
  vr = std::max(1, std::min(vr, n - 9));
  s.visible_rows = static_cast<int16_t>(vr);
  s.top_row = static_cast<int16_t>(std::max(1, 8 - vr / 2));
}

void lay_out_numbers(std::span<const uint8_t> cell_values, std::span<uint8_t> cell_texts,
                     std::span<const int8_t> format_codes, int leading_dim, int rows, int columns,
                     int number_width, uint16_t options) {
  const bool doubles = (options & SHEET_DOUBLE_CELLS) != 0;
  const bool use_codes = (options & SHEET_COLUMN_FORMATS) != 0;
  const int limit = doubles ? 14 : 7;
  open_progress_box(columns);
  int done = 0;
  for (int c = columns; c >= 1; --c) {
    // Code 0 leaves the decimals to the magnitude, a positive code caps them, -1 to -99 asks for
    // whole numbers of that width, and -100 or less leaves the column's texts untouched. A column
    // past the end of the codes gets 0.
    const int code = use_codes && static_cast<size_t>(c - 1) < format_codes.size()
                         ? format_codes[static_cast<size_t>(c - 1)]
                         : 0;
    if (code > -100) {
      const double m = doubles ? column_magnitude_double(cell_values, leading_dim, rows, c)
                               : column_magnitude_single(cell_values, leading_dim, rows, c);
      int decimals = column_decimals(m, number_width);
      if (code > 0) decimals = std::min(decimals, code);
      for (int r = 1; r <= rows; ++r) {
        std::span<uint8_t> text = cell_text(cell_texts, leading_dim, number_width, r, c);
        if (text.empty()) continue;
        const double v = doubles ? fetch_cell_double(cell_values, leading_dim, r, c)
                                 : widen_single_value(fetch_cell_single(cell_values, leading_dim, r, c));
        int16_t column = 1;
        if (code < 0) {
          // A whole-number column: the number in the code's width at the start
          // of the cell, the rest of the cell blank (or ruled on for a rule value).
          const int w = std::min(-code, number_width);
          const bool present = missing_display_code(v) == 0;
          set_number_format(F_WHOLE, w, 0, text, column, limit);
          // Only present values are rounded; a missing one is passed on unchanged.
          format_real_text(present ? std::round(v) : v);
          const uint8_t rest =
              missing_display_code(v) == 4 ? PrintFrameChars.bytes[PRINT_FRAME_HORIZONTAL] : ' ';
          // w is capped at number_width, so the fill cannot start past the end of the text. Code
          // -5 in a cell of 8 leaves three characters to fill.
          std::fill(text.begin() + w, text.end(), rest);
        } else {
          set_number_format(0, number_width, decimals, text, column, limit);
          format_real_text(v);
        }
      }
    }
    update_progress(++done);
  }
  close_progress_box();
}

}  // namespace qex
