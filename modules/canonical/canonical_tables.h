#pragma once
// The result tables of the canonical analysis, each shown, printed or
// graphed through the results viewer: the correlations within and between
// the sets, the eigenvalues, the canonical weights, the factor structures
// with variance extracted and redundancy, and the chi-square tests of the
// successive roots.  They read the single-precision copy of R, the weights of
// CanonicalResults and the lists of CanonicalModel (positions among the
// selected variables); the larger set comes first in R and in the weights.
#include <array>
#include <cstdint>

#include "modules/canonical/canonical_analysis.h"

namespace qex {

// Rows and columns of a table.
inline constexpr int CANONICAL_SHEET_ROWS = 50;
inline constexpr int CANONICAL_SHEET_COLUMNS = 50;

// What the tables read besides CanonicalResults.
struct CanonicalTableDataRecord {
  // R in single precision, element (i, j) at 80 (i - 1) + j - 1.
  std::array<float, static_cast<size_t>(CANONICAL_MATRIX_LEADING) * CANONICAL_MATRIX_LEADING> correlations{};
  // Structure correlations of the last set computed: root j, variable i at
  // 40 (i - 1) + j - 1.
  std::array<double, set_cells()> structure{};
  // The degrees of freedom of each test of successive roots.
  std::array<int32_t, MAX_CANONICAL_SET> df{};
};
extern CanonicalTableDataRecord CanonicalTableData;

// R of the computation into the single-precision copy.
void convert_canonical_matrix(int variables);

// The structure of one set (1 left, 2 right) with its roots; variance
// extracted into CanonicalResults.wilks_lambda and redundancy into
// CanonicalResults.chi_square (test_successive_roots computes those again).
// A root whose larger-set weights were not computed gets markers.
void compute_structure_and_redundancy(int set, int larger, int roots, bool left_first);

// Wilks' lambda, Bartlett's chi-square and df of the roots k..q, k = 1..q,
// for p = larger variables, q = roots and N cases.
void test_successive_roots(int larger, int roots, int32_t cases);

// The five groups of tables; options is 0 or SHEET_AUTO_PRINT.
void show_correlation_tables(bool left_first, uint16_t options);
void show_eigenvalue_table(uint16_t options);
void show_weight_tables(bool left_first, uint16_t options);
void show_structure_tables(bool left_first, uint16_t options);
void show_successive_roots_table(bool left_first, uint16_t options);

}  // namespace qex
