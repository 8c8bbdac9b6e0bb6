/*
 * Builds the result tables of the canonical analysis in one shared sheet buffer and passes them on
 * for display or print. A table starts by clearing the buffer, fills labels, headings and cells,
 * then has the missing markers converted and the cells handed over. Correlations come from a
 * single-precision copy that must be filled by convert_canonical_matrix beforehand. The structure
 * step and the test of successive roots both store into wilks_lambda and chi_square, with
 * different meanings, so the tables that show them recompute them immediately before reading.
 */
#include "modules/canonical/canonical_tables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "modules/canonical/canonical_spec.h"
#include "modules/reliability/packed_matrix.h"
#include "platform/bytes.h"
#include "services/results_sheet.h"
#include "services/work_markers.h"

namespace qex {

CanonicalTableDataRecord CanonicalTableData;

namespace {

constexpr int NAME_LENGTH = 8;
constexpr int NUMBER_WIDTH = 8;
constexpr int CELLS = CANONICAL_SHEET_ROWS * CANONICAL_SHEET_COLUMNS;
constexpr int RL = CANONICAL_MATRIX_LEADING;
constexpr int SL = CANONICAL_SET_LEADING;

// One instance serves all tables, so its content lasts until the next start_table. The cells are
// worked on as floats; values is their byte image for the sheet, and headings and labels are fixed
// fields of 8 characters without terminators.
struct CanonicalSheetRecord {
  std::array<float, CELLS> cells{};
  std::array<uint8_t, 4 * CELLS> values{};
  std::array<uint8_t, NUMBER_WIDTH * CELLS> texts{};
  std::array<int8_t, CANONICAL_SHEET_COLUMNS> formats{};
  std::array<uint8_t, NAME_LENGTH * CANONICAL_SHEET_COLUMNS> headings1{};
  std::array<uint8_t, NAME_LENGTH * CANONICAL_SHEET_COLUMNS> headings2{};
  std::array<uint8_t, NAME_LENGTH * CANONICAL_SHEET_ROWS> labels{};
  std::array<uint8_t, 3 * SHEET_TITLE_LENGTH> titles{};
};
CanonicalSheetRecord g_sheet;

// An entry that would run past the area is dropped silently. Longer text is cut to n characters,
// and shorter text is padded with blanks so that nothing of an earlier entry shows through.
void put_entry(std::span<uint8_t> area, size_t offset, size_t n, std::string_view text) {
  if (offset + n > area.size()) return;
  std::fill_n(area.begin() + static_cast<std::ptrdiff_t>(offset), n, static_cast<uint8_t>(' '));
  std::copy_n(text.begin(), std::min(text.size(), n), area.begin() + static_cast<std::ptrdiff_t>(offset));
}

void set_heading(std::span<uint8_t> line, int column, std::string_view text) {
  put_entry(line, static_cast<size_t>((column - 1) * NAME_LENGTH), NAME_LENGTH, text);
}

void set_label(int row, std::string_view text) {
  put_entry(g_sheet.labels, static_cast<size_t>((row - 1) * NAME_LENGTH), NAME_LENGTH, text);
}

// Row and column count from 1 and are not checked. Storage runs down the columns: row 2 of column
// 3 is at 2 * CANONICAL_SHEET_ROWS + 1.
float& cell(int row, int column) {
  return g_sheet.cells[static_cast<size_t>((column - 1) * CANONICAL_SHEET_ROWS + row - 1)];
}

// A table value; a result not computed stays the marker.
float single(double v) { return v == CORRELATION_MISSING_WIDE ? CORRELATION_MISSING : static_cast<float>(v); }

// The heading above the row labels, first and second line (the sheet takes
// the first line from one text on the screen and from the other in print).
void set_label_heading(std::string_view first, std::string_view second) {
  Session.matrix_type_texts[0].assign(first);
  Session.matrix_type_texts[1].assign(first);
  Session.matrix_type_texts[2].assign(second);
}

// Must come before any label, heading or cell is set, since it wipes them. It also sets the label
// heading to "variable", so a table that wants another one calls set_label_heading afterwards.
void start_table(std::string_view title) {
  g_sheet.cells.fill(0.0f);
  g_sheet.headings1.fill(' ');
  g_sheet.headings2.fill(' ');
  g_sheet.labels.fill(' ');
  g_sheet.formats.fill(0);
  put_entry(g_sheet.titles, 0, SHEET_TITLE_LENGTH, title);
  put_entry(g_sheet.titles, SHEET_TITLE_LENGTH, SHEET_TITLE_LENGTH, "");
  put_entry(g_sheet.titles, 2 * SHEET_TITLE_LENGTH, SHEET_TITLE_LENGTH, "");
  set_label_heading("", "variable");
}

void show_table(std::string_view title, int rows, int columns, uint16_t options) {
  // Has to run before the copy below, because the sheet receives the bytes in values and would
  // otherwise show unconverted markers.
  convert_missing_markers(g_sheet.cells, CANONICAL_SHEET_ROWS, rows, columns);
  for (size_t k = 0; k < g_sheet.cells.size(); ++k)
    set_u32(g_sheet.values.data(), k * 4, std::bit_cast<uint32_t>(g_sheet.cells[k]));
  const int16_t width = static_cast<int16_t>(std::max<size_t>(title.size(), 12));
  int16_t key = 0, row = 1, column = 1;
  show_results_sheet(g_sheet.values, g_sheet.texts, g_sheet.formats, g_sheet.headings1, g_sheet.headings2,
                     g_sheet.labels, g_sheet.titles, CANONICAL_SHEET_ROWS, CANONICAL_SHEET_COLUMNS,
                     static_cast<int16_t>(rows), static_cast<int16_t>(columns), 16, 6, 10, 10, width, 1,
                     Session.output_mode, NAME_LENGTH, NUMBER_WIDTH, NAME_LENGTH, options, 0, nullptr, nullptr,
                     nullptr, key, row, column);
}

// Between two tables of a group.
void wait_between_tables() { show_output_wait(25, 1, Session.output_mode); }

// Exactly 8 characters up to root 999, the width of a heading or label: root 2 gives "Root   2".
std::string root_text(int k) {
  char text[16];
  std::snprintf(text, sizeof text, "Root %3d", k);
  return text;
}

int left_count() { return CanonicalModel.left_count; }
int right_count() { return CanonicalModel.right_count; }
// There are as many roots as variables in the smaller set: 5 left and 3 right variables give 3.
int root_count() { return std::min(left_count(), right_count()); }
int larger_count() { return std::max(left_count(), right_count()); }

// The returned view points into keep, so it holds until the next call with the same keep. The
// model list must contain positions here, because its entries index the names of the selected
// variables.
std::string_view left_name(int i, FixedText<VARIABLE_NAME_SIZE>& keep) {
  keep = CanonicalData.names[static_cast<size_t>(CanonicalModel.left[static_cast<size_t>(i - 1)])];
  return keep.view();
}
std::string_view right_name(int j, FixedText<VARIABLE_NAME_SIZE>& keep) {
  keep = CanonicalData.names[static_cast<size_t>(CanonicalModel.right[static_cast<size_t>(j - 1)])];
  return keep.view();
}

// Positions in R of left variable i and right variable j.
int left_position(int i, bool left_first) { return left_first ? i : right_count() + i; }
// R holds the larger set first, whichever side that is. With 3 left and 5 right variables, right
// variable 2 is at position 2 and left variable 2 at 5 + 2 = 7.
int right_position(int j, bool left_first) { return left_first ? left_count() + j : j; }

float correlation(int a, int b) {
  return CanonicalTableData.correlations[static_cast<size_t>((a - 1) * RL + b - 1)];
}

// first_set means the larger set, not the left one. The value is returned even for a root whose
// larger-set weights were not computed; callers that care consult larger_computed.
double set_weight(bool first_set, int i, int k) {
  const auto& w = first_set ? CanonicalResults.larger_weights : CanonicalResults.smaller_weights;
  return w[static_cast<size_t>((k - 1) * SL + i - 1)];
}

// The root j runs fastest here, the reverse of the weights, where the variable does. Swapping the
// arguments would still compile and read the wrong loading.
double& structure(int j, int i) { return CanonicalTableData.structure[static_cast<size_t>((i - 1) * SL + j - 1)]; }

}  // namespace

// Copies the double-precision R, stored by columns, into the single-precision copy, stored by
// rows.
void convert_canonical_matrix(int variables) {
  for (int i = 1; i <= variables; ++i)
    for (int j = 1; j <= variables; ++j)
      CanonicalTableData.correlations[static_cast<size_t>((i - 1) * RL + j - 1)] =
          static_cast<float>(CanonicalMatrices.r[static_cast<size_t>((j - 1) * RL + i - 1)]);
}

// The loading of variable i on root j is the sum over k of r(i, k) times weight(k, j) within the
// set. The mean squared loading is the variance extracted, and that times r_square is the
// redundancy: loadings 0.8 and 0.6 give 0.5, and with r_square 0.49 a redundancy of 0.245. Both go
// into wilks_lambda and chi_square, replacing the test results there.
void compute_structure_and_redundancy(int set, int larger, int roots, bool left_first) {
  const bool first_set = (set == 1 && left_first) || (set == 2 && !left_first);
  // The smaller set has as many variables as there are roots, so roots doubles as its size; its
  // block in R begins after the larger set's.
  const int p = first_set ? larger : roots;
  const int offset = first_set ? 0 : larger;
  CanonicalResultsRecord& res = CanonicalResults;
  for (int j = 1; j <= roots; ++j) {
    const size_t jj = static_cast<size_t>(j - 1);
    // For a root without larger-set weights the sums still run, but the marker is stored in place
    // of the loadings, the variance and the redundancy.
    const bool computed = !first_set || res.larger_computed[jj] != 0;
    double sum = 0.0;
    for (int i = 1; i <= p; ++i) {
      double s = 0.0;
      for (int k = 1; k <= p; ++k)
        s += static_cast<double>(correlation(offset + i, offset + k)) * set_weight(first_set, k, j);
      structure(j, i) = computed ? s : CORRELATION_MISSING_WIDE;
      sum += s * s;
    }
    const double ve = sum / p;
    res.wilks_lambda[jj] = computed ? ve : CORRELATION_MISSING_WIDE;
    res.chi_square[jj] = computed ? ve * res.r_square[jj] : CORRELATION_MISSING_WIDE;
  }
}

void test_successive_roots(int larger, int roots, int32_t cases) {
  CanonicalResultsRecord& res = CanonicalResults;
  const int p = larger;
  const int q = roots;
  // Start of the backward product, one element past the last root, so the array needs q + 1
  // elements. With r_square 0.5 and 0.2 the loop gives 0.8 for the second root and 0.5 * 0.8 = 0.4
  // for the first.
  res.wilks_lambda[static_cast<size_t>(q)] = 1.0;
  for (int k = q; k >= 1; --k)
    res.wilks_lambda[static_cast<size_t>(k - 1)] =
        (1.0 - res.r_square[static_cast<size_t>(k - 1)]) * res.wilks_lambda[static_cast<size_t>(k)];
  // Bartlett's multiplier for the chi-square approximation: 100 cases with p = 3 and q = 2 give
  // 100 - 3 - 1 = 96. A lambda of 0.4 then yields a chi-square of about 87.96 with 3 * 2 = 6
  // degrees of freedom.
  const double factor = (static_cast<double>(cases) - (static_cast<double>(p + q) + 1.0) / 2.0) - 1.0;
  for (int k = 1; k <= q; ++k) {
    const double lambda = res.wilks_lambda[static_cast<size_t>(k - 1)];
    // A squared correlation of 1 makes lambda 0, which has no finite logarithm, so the marker is
    // stored. Adding 0.0 turns the negative zero that arises from lambda = 1 into a plain 0.
    res.chi_square[static_cast<size_t>(k - 1)] =
        lambda <= 0.0 ? CORRELATION_MISSING_WIDE : -std::log(lambda) * factor + 0.0;
    CanonicalTableData.df[static_cast<size_t>(k - 1)] = (p - (k - 1)) * (q - (k - 1));
  }
}

void show_correlation_tables(bool left_first, uint16_t options) {
  FixedText<VARIABLE_NAME_SIZE> a, b;
  const int n1 = left_count(), n2 = right_count();
  struct Block {
    std::string_view title;
    bool rows_left, columns_left;
  };
  // The flags say which set supplies rows and columns. The third block is rectangular, left
  // variables down and right variables across.
  const std::array<Block, 3> blocks{{{"Correlations, left set", true, true},
                                     {"Correlations, right set", false, false},
                                     {"Correlations, left set with right set", true, false}}};
  for (size_t t = 0; t < blocks.size(); ++t) {
    const Block& blk = blocks[t];
    if (t > 0) wait_between_tables();
    start_table(blk.title);
    const int rows = blk.rows_left ? n1 : n2;
    const int columns = blk.columns_left ? n1 : n2;
    for (int i = 1; i <= rows; ++i) {
      set_label(i, blk.rows_left ? left_name(i, a) : right_name(i, a));
      const int pi = blk.rows_left ? left_position(i, left_first) : right_position(i, left_first);
      for (int j = 1; j <= columns; ++j) {
        const int pj = blk.columns_left ? left_position(j, left_first) : right_position(j, left_first);
        cell(i, j) = correlation(pi, pj);
      }
    }
    for (int j = 1; j <= columns; ++j) set_heading(g_sheet.headings2, j, blk.columns_left ? left_name(j, b) : right_name(j, b));
    show_table(blk.title, rows, columns, options);
  }
}

// Shows r_square, the squared canonical correlations, as a single row with one column per root.
void show_eigenvalue_table(uint16_t options) {
  const std::string_view title = "Eigenvalues";
  start_table(title);
  set_label_heading("", "Root");
  set_label(1, "Value");
  const int m = root_count();
  for (int k = 1; k <= m; ++k) {
    set_heading(g_sheet.headings2, k, root_text(k));
    cell(1, k) = static_cast<float>(CanonicalResults.r_square[static_cast<size_t>(k - 1)]);
  }
  show_table(title, 1, m, options);
}

void show_weight_tables(bool left_first, uint16_t options) {
  FixedText<VARIABLE_NAME_SIZE> name;
  const int m = root_count();
  for (int set = 1; set <= 2; ++set) {
    const bool left = set == 1;
    const std::string_view title = left ? "Canonical Weights, left set" : "Canonical Weights, right set";
    if (set == 2) wait_between_tables();
    start_table(title);
    // True for the side that is the larger set: with the right set larger, the left table reads
    // the smaller set's weights and the right table the larger set's.
    const bool first_set = left == left_first;
    const int rows = left ? left_count() : right_count();
    for (int i = 1; i <= rows; ++i) {
      set_label(i, left ? left_name(i, name) : right_name(i, name));
      for (int k = 1; k <= m; ++k) cell(i, k) = single(set_weight(first_set, i, k));
    }
    for (int k = 1; k <= m; ++k) set_heading(g_sheet.headings2, k, root_text(k));
    show_table(title, rows, m, options);
  }
}

void show_structure_tables(bool left_first, uint16_t options) {
  set_attr_highlight();
  write_text_at(13, 6, 44, " Computing factor loadings; please wait ... ");
  set_attr_normal();
  FixedText<VARIABLE_NAME_SIZE> name;
  const int m = root_count();
  for (int set = 1; set <= 2; ++set) {
    const bool left = set == 1;
    // The loadings, variances and redundancies of one set overwrite those of the other, so both
    // tables of a set are shown before the loop moves on.
    compute_structure_and_redundancy(set, larger_count(), m, left_first);
    const std::string_view title = left ? "Factor Structure, left set" : "Factor Structure, right set";
    if (set == 2) wait_between_tables();
    start_table(title);
    set_label_heading("", "Variable");
    const int rows = left ? left_count() : right_count();
    for (int i = 1; i <= rows; ++i) {
      set_label(i, left ? left_name(i, name) : right_name(i, name));
      for (int k = 1; k <= m; ++k) cell(i, k) = single(structure(k, i));
    }
    for (int k = 1; k <= m; ++k) set_heading(g_sheet.headings2, k, root_text(k));
    show_table(title, rows, m, options);

    const std::string_view title2 =
        left ? "Variance Extracted (Proportions), left set" : "Variance Extracted (Proportions), right set";
    wait_between_tables();
    start_table(title2);
    set_label_heading("", "Factor");
    set_heading(g_sheet.headings1, 1, "Variance");
    set_heading(g_sheet.headings2, 1, "extractd");
    set_heading(g_sheet.headings2, 2, "Reddncy.");
    for (int k = 1; k <= m; ++k) {
      set_label(k, root_text(k));
      // At this point wilks_lambda holds the variance extracted and chi_square the redundancy, as
      // the structure step left them.
      cell(k, 1) = single(CanonicalResults.wilks_lambda[static_cast<size_t>(k - 1)]);
      cell(k, 2) = single(CanonicalResults.chi_square[static_cast<size_t>(k - 1)]);
    }
    show_table(title2, m, 2, options);
  }
}

void show_successive_roots_table(bool left_first, uint16_t options) {
  (void)left_first;
  set_attr_highlight();
  write_text_at(13, 6, 35, " Preparing output; please wait ... ");
  set_attr_normal();
  const std::string_view title = "Chi-Square Tests with Successive Roots Removed";
  start_table(title);
  set_label_heading("Roots", "Removed");
  const int m = root_count();
  // The number of cases is the N of the analysis, in which a replicated case counts once per pass.
  test_successive_roots(larger_count(), m, static_cast<int32_t>(CanonicalSpec.valid_cases));
  const std::array<std::string_view, 6> first{"Canonicl", "Canonicl", "", "", "", "Lambda  "};
  const std::array<std::string_view, 6> second{"   R    ", " R-sqr. ", "Chi-sqr.", "  df    ", "  p     ", "Prime   "};
  for (int c = 1; c <= 6; ++c) {
    set_heading(g_sheet.headings1, c, first[static_cast<size_t>(c - 1)]);
    set_heading(g_sheet.headings2, c, second[static_cast<size_t>(c - 1)]);
  }
  g_sheet.formats[3] = -8;  // df as whole numbers
  const CanonicalResultsRecord& res = CanonicalResults;
  for (int k = 1; k <= m; ++k) {
    const size_t kk = static_cast<size_t>(k - 1);
    char label[8];
    // The label is the number of roots removed: row 1 says 0 and tests all roots together, row 2
    // says 1 and tests those after the first.
    std::snprintf(label, sizeof label, "%4d", k - 1);
    set_label(k, label);
    const float chi = single(res.chi_square[kk]);
    const int32_t df = CanonicalTableData.df[kk];
    cell(k, 1) = static_cast<float>(res.canonical_r[kk]);
    cell(k, 2) = static_cast<float>(res.r_square[kk]);
    cell(k, 3) = chi;
    cell(k, 4) = static_cast<float>(df);
    // The marker is no chi-square value and must not reach the p computation; p is set to 0, the
    // limit as lambda approaches 0 and chi-square grows without bound.
    cell(k, 5) = chi == CORRELATION_MISSING ? 0.0f : chi_square_pvalue(chi, static_cast<int16_t>(df));
    cell(k, 6) = static_cast<float>(res.wilks_lambda[kk]);
  }
  // The option goes together with the format set for column 4 above; the other tables leave their
  // formats at 0 and do not pass it.
  show_table(title, m, 6, options | SHEET_COLUMN_FORMATS);
}

}  // namespace qex
