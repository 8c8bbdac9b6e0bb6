#pragma once
// Inversion in place by Gauss-Jordan elimination with full pivoting, with the
// determinant.  The canonical analysis inverts the larger set's correlation
// block with it.
#include <array>
#include <cstdint>
#include <span>

namespace qex {

// The leading dimension of the matrix the canonical analysis inverts.
inline constexpr int INVERSION_LEADING = 80;
inline constexpr int INVERSION_MAX_ORDER = 80;
// A pivot below this fraction of the block's largest element in magnitude
// leaves the matrix singular.  On a correlation matrix (largest element 1) it
// catches two identical variables, whose pivot is a rounding residue of about
// 1E-16.
inline constexpr double PIVOT_TOLERANCE = 1.0E-12;
// The determinant reported for a singular matrix; callers compare exactly.
inline constexpr double SINGULAR_DETERMINANT = -99.0;

// The elimination's own arrays, kept by the caller.
struct InversionScratch {
  std::array<double, INVERSION_MAX_ORDER> pivot{};      // the pivot of each step
  std::array<int16_t, INVERSION_MAX_ORDER> pivot_flags{};  // times each column was the pivot column
  std::array<int16_t, INVERSION_MAX_ORDER> pivot_row{};    // the interchange record of each step
  std::array<int16_t, INVERSION_MAX_ORDER> pivot_column{};
};

// Replaces the leading n x n block of A (stored by columns, element (i, j) at
// (j - 1) * leading + i - 1) by its inverse and sets det to its determinant,
// or to SINGULAR_DETERMINANT when a pivot is too small (A is then left partly
// reduced and unusable).
void invert_matrix_in_place(std::span<double> a, int n, int leading, double& det, InversionScratch& scratch);

}  // namespace qex
