/*
 * Turns the module's stored item results into cells, headings, labels and titles in one static
 * sheet buffer and hands that buffer to the results viewer. Both kinds of sheet reuse the buffer,
 * so each first clears the names and then writes its values before show_sheet passes everything
 * on. Means travel as doubles; matrix cells travel as floats and go through
 * convert_missing_markers before display. A matrix of up to 50 items is one sheet, while a larger
 * one refills the buffer segment by segment until the user leaves the loop.
 */
#include "modules/reliability/item_sheets.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string>

#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "modules/reliability/packed_matrix.h"
#include "platform/bytes.h"
#include "services/results_sheet.h"
#include "services/work_markers.h"

namespace qex {

namespace {

constexpr int NAME_LENGTH = 8;
constexpr int NUMBER_WIDTH = 8;
// The second column starts at this fixed offset whatever the item count, so the leading dimension
// given to the viewer must be the same constant.
constexpr int MEANS_LEADING = MAX_ITEMS;
// The largest matrix a sheet shows at once: 50 x 50 items, or 25 against 300.
constexpr int32_t SHEET_CELLS =
    std::max(WHOLE_MATRIX_ITEMS * WHOLE_MATRIX_ITEMS, PACKED_BLOCK_ROWS* MAX_ITEMS);
constexpr std::string_view MORE_PROMPT = "MORE? ";
constexpr std::string_view MORE_WAIT = "  Wait ...   ";

// Values are raw bytes because a sheet holds either 8-byte or 4-byte cells; the room is sized for
// the larger kind.
struct ItemSheetRecord {
  std::array<uint8_t, 8 * SHEET_CELLS> values{};
  std::array<uint8_t, NUMBER_WIDTH * SHEET_CELLS> texts{};
  std::array<int8_t, MAX_ITEMS> formats{};
  std::array<uint8_t, NAME_LENGTH * MAX_ITEMS> headings1{};
  std::array<uint8_t, NAME_LENGTH * MAX_ITEMS> headings2{};
  std::array<uint8_t, NAME_LENGTH * MAX_ITEMS> labels{};
  std::array<uint8_t, 3 * SHEET_TITLE_LENGTH> titles{};
};
ItemSheetRecord g_sheet;

// Blanks the whole field before copying, so a shorter text leaves no tail of the previous one.
// Longer text is cut to n, and a field that would pass the end of the area is not written at all.
void put_entry(std::span<uint8_t> area, size_t offset, size_t n, std::string_view text) {
  if (offset + n > area.size()) return;
  std::fill_n(area.begin() + static_cast<std::ptrdiff_t>(offset), n, static_cast<uint8_t>(' '));
  std::copy_n(text.begin(), std::min(text.size(), n), area.begin() + static_cast<std::ptrdiff_t>(offset));
}

void set_titles(std::string_view t1, std::string_view t2, std::string_view t3) {
  put_entry(g_sheet.titles, 0, SHEET_TITLE_LENGTH, t1);
  put_entry(g_sheet.titles, SHEET_TITLE_LENGTH, SHEET_TITLE_LENGTH, t2);
  put_entry(g_sheet.titles, 2 * SHEET_TITLE_LENGTH, SHEET_TITLE_LENGTH, t3);
}

int16_t title_width(std::string_view t1, std::string_view t2, std::string_view t3) {
  return static_cast<int16_t>(std::max({t1.size(), t2.size(), t3.size(), size_t{12}}));
}

// Needed before each new sheet: a sheet with fewer items would otherwise keep names from the one
// shown before.
void clear_names() {
  g_sheet.headings1.fill(' ');
  g_sheet.headings2.fill(' ');
  g_sheet.labels.fill(' ');
  g_sheet.formats.fill(0);
}

// The returned view points into keep, so it holds only until keep is reused or goes out of scope.
// Callers copy it with put_entry before asking for the next name.
std::string_view name_of(int i, FixedText<VARIABLE_NAME_SIZE>& keep) {
  keep = item_name(i);
  return keep.view();
}

int16_t show_sheet(int16_t leading, int16_t second, int16_t rows, int16_t columns, int16_t columns_wanted,
                   int16_t width, uint16_t options) {
  int16_t key = 0, row = 1, column = 1;
  // Batch printing prints every sheet and goes on.
  if (is_batch_printing() != 0) options |= SHEET_AUTO_PRINT;
  return show_results_sheet(g_sheet.values, g_sheet.texts, g_sheet.formats, g_sheet.headings1,
                            g_sheet.headings2, g_sheet.labels, g_sheet.titles, leading, second, rows, columns,
                            16, columns_wanted, 10, 10, width, 1, Session.output_mode, NAME_LENGTH,
                            NUMBER_WIDTH, NAME_LENGTH, options, 0, nullptr, nullptr, nullptr, key, row,
                            column);
}

// The matrix here is indexed by the 1-based packed position itself, with element 0 unused, unlike
// the spans in packed_matrix.cpp that subtract 1. The wide marker is replaced by the
// single-precision one because convert_missing_markers compares exact bit patterns.
float cell_value(bool covariances, int i, int j) {
  if (covariances) {
    const double c = item_covariance(i, j);
    return c == CORRELATION_MISSING_WIDE ? CORRELATION_MISSING : static_cast<float>(c);
  }
  const size_t p = static_cast<size_t>(packed_position(i, j));
  return static_cast<float>(ReliabilityArrays.matrix[p]);
}

void set_float(size_t index, float v) {
  set_u32(g_sheet.values.data(), index * 4, std::bit_cast<uint32_t>(v));
}

// The span refers to a static buffer, so the next call overwrites it. Changes made through it
// reach the sheet only after store_floats.
std::span<float> float_view(size_t n) {
  // The converter works on the cells as floats; they are copied out and back.
  static std::array<float, SHEET_CELLS> cells{};
  for (size_t k = 0; k < n; ++k) cells[k] = std::bit_cast<float>(get_u32(g_sheet.values.data(), k * 4));
  return std::span<float>(cells).first(n);
}

void store_floats(std::span<const float> cells) {
  for (size_t k = 0; k < cells.size(); ++k) set_float(k, cells[k]);
}

}  // namespace

double shown_deviation(double s, int64_t n) {
  if (Session.sd_divisor != SD_DIVISOR_N_MINUS_1 || n <= 1) return s;
  const double nn = static_cast<double>(n);
  // Turns the variance from divisor N to N - 1: s = 2 with n = 5 gives sqrt(4 * 5 / 4), about
  // 2.236.
  return std::sqrt(s * s * nn / (nn - 1.0));
}

double item_covariance(int i, int j) {
  const double r = ReliabilityArrays.matrix[static_cast<size_t>(packed_position(i, j))];
  // Tested before multiplying, since scaling the marker by the deviations would make it look like
  // an ordinary covariance. Otherwise r = 0.5 with deviations 2 and 3 gives 3.
  if (r == CORRELATION_MISSING_WIDE) return CORRELATION_MISSING_WIDE;
  return r * ReliabilityArrays.deviations[static_cast<size_t>(i)] *
         ReliabilityArrays.deviations[static_cast<size_t>(j)];
}

int16_t show_means_sheet(std::string_view second_title) {
  const int16_t n = std::clamp<int16_t>(ReliabilitySpec.item_count, 0, MAX_ITEMS);
  clear_names();
  g_sheet.values.fill(0);
  const std::string_view t1 = "Means and Standard Deviations";
  const std::string_view t3 = Session.sd_divisor == SD_DIVISOR_N ? "Note: SD=sqrt(SS/N)" : "";
  set_titles(t1, second_title, t3);
  put_entry(g_sheet.headings1, 0, NAME_LENGTH, "  mean  ");
  put_entry(g_sheet.headings1, NAME_LENGTH, NAME_LENGTH, "st. dev.");
  FixedText<VARIABLE_NAME_SIZE> name;
  for (int i = 1; i <= n; ++i) {
    put_entry(g_sheet.labels, static_cast<size_t>(i - 1) * NAME_LENGTH, NAME_LENGTH, name_of(i, name));
    const double mean = ReliabilityArrays.means[static_cast<size_t>(i)];
    const double sd =
        shown_deviation(ReliabilityArrays.deviations[static_cast<size_t>(i)], ReliabilitySpec.valid_cases);
    // Besides filling the sheet, this leaves the displayed values in HalfListsAndCodes, counted
    // from 0, with the deviation already adjusted to the session's divisor.
    if (i <= MAX_CORRELATION_ITEMS) {
      HalfListsAndCodes.display_means[static_cast<size_t>(i - 1)] = mean;
      HalfListsAndCodes.display_deviations[static_cast<size_t>(i - 1)] = sd;
    }
    set_le<double>(g_sheet.values.data(), static_cast<size_t>(i - 1) * 8, mean);
    set_le<double>(g_sheet.values.data(), static_cast<size_t>(MEANS_LEADING + i - 1) * 8, sd);
  }
  return show_sheet(MEANS_LEADING, 2, n, 2, 2, title_width(t1, second_title, t3), SHEET_DOUBLE_CELLS);
}

void show_matrix_sheets(bool covariances, std::string_view title_2, std::string_view title_3,
                        SegmentTitle segment_title) {
  const int n = std::clamp<int>(ReliabilitySpec.item_count, 0, MAX_CORRELATION_ITEMS);
  if (n < 1) return;
  clear_names();
  FixedText<VARIABLE_NAME_SIZE> name;
  for (int j = 1; j <= n; ++j)
    put_entry(g_sheet.headings1, static_cast<size_t>(j - 1) * NAME_LENGTH, NAME_LENGTH, name_of(j, name));
  // The whole matrix is stored with n as its leading dimension, so columns follow each other
  // without gaps and the same n must go to the converter and the viewer.
  if (n <= WHOLE_MATRIX_ITEMS) {
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i)
        set_float(static_cast<size_t>((j - 1) * n + (i - 1)), cell_value(covariances, i, j));
    std::span<float> cells = float_view(static_cast<size_t>(n * n));
    convert_missing_markers(cells, n, n, n);
    store_floats(cells);
    for (int i = 1; i <= n; ++i)
      put_entry(g_sheet.labels, static_cast<size_t>(i - 1) * NAME_LENGTH, NAME_LENGTH, name_of(i, name));
    const std::string_view t1 = covariances ? "Covariances" : "Correlations";
    set_titles(t1, title_2, title_3);
    show_sheet(static_cast<int16_t>(n), static_cast<int16_t>(n), static_cast<int16_t>(n),
               static_cast<int16_t>(n), 6, title_width(t1, title_2, title_3), 0);
    return;
  }
  // Rounds up so that a short last segment is counted: 60 items give 84 / 25 = 3 segments, the
  // third starting at row 51 with c = 10.
  const int segments = (n + PACKED_BLOCK_ROWS - 1) / PACKED_BLOCK_ROWS;
  for (int s = 1;;) {
    const int r0 = PACKED_BLOCK_ROWS * (s - 1) + 1;
    const int c = std::min(PACKED_BLOCK_ROWS, n - r0 + 1);
    // Columns stay 25 cells apart even when c is smaller. Item 30 against item 2 lies in segment 2
    // (r0 = 26, k = 5) at index 4 + 25 = 29. In a short segment the cells below row c keep old
    // contents, which is why only c rows are converted and shown.
    for (int j = 1; j <= n; ++j)
      for (int k = 1; k <= c; ++k)
        set_float(static_cast<size_t>((k - 1) + PACKED_BLOCK_ROWS * (j - 1)),
                  cell_value(covariances, r0 + k - 1, j));
    std::span<float> cells = float_view(static_cast<size_t>(PACKED_BLOCK_ROWS * n));
    convert_missing_markers(cells, PACKED_BLOCK_ROWS, c, n);
    store_floats(cells);
    // A short segment must not keep the row names of the full one before it; the column headings
    // stay the same for all segments.
    g_sheet.labels.fill(' ');
    for (int k = 1; k <= c; ++k)
      put_entry(g_sheet.labels, static_cast<size_t>(k - 1) * NAME_LENGTH, NAME_LENGTH,
                name_of(r0 + k - 1, name));
    const std::string t1 =
        segment_title != nullptr
            ? segment_title(covariances, s)
            : std::string(covariances ? "COVARIANCES, segment " : "CORRELATIONS, segment ") + std::to_string(s);
    set_titles(t1, title_2, title_3);
    show_sheet(PACKED_BLOCK_ROWS, static_cast<int16_t>(n), static_cast<int16_t>(c), static_cast<int16_t>(n),
               6, title_width(t1, title_2, title_3), 0);
    const int last = get_row_from_bottom(0);
    clear_rows(last, 1);
    set_attr_highlight();
    write_text_at(last, 1, static_cast<int>(MORE_PROMPT.size()), MORE_PROMPT);
    set_attr_normal();
    // A nonzero answer is the only way out of the segment loop.
    if (read_yes_no() != 0) return;
    set_attr_highlight();
    write_text_at(last, 1, static_cast<int>(MORE_WAIT.size()), MORE_WAIT);
    set_attr_normal();
    // After the last segment the display wraps to the first: with 3 segments, 3 % 3 + 1 = 1.
    s = s % segments + 1;
  }
}

}  // namespace qex
