/*
 * Each step picks the largest remaining element as pivot, swaps its row onto the diagonal and
 * clears the pivot column in all other rows, building the inverse in the space this frees. The
 * determinant is the product of the pivots, negated at each row swap. The recorded swaps are
 * undone on the columns at the end, so an early return leaves the matrix unusable.
 */
#include "modules/canonical/matrix_inversion.h"

#include <cassert>
#include <cmath>
#include <utility>

namespace qex {

void invert_matrix_in_place(std::span<double> storage, int n, int leading, double& det,
                            InversionScratch& scratch) {
  assert(n >= 1 && n <= INVERSION_MAX_ORDER && n <= leading);
  auto a = [&](int i, int j) -> double& { return storage[static_cast<size_t>((j - 1) * leading + i - 1)]; };
  auto flag = [&](int k) -> int16_t& { return scratch.pivot_flags[static_cast<size_t>(k - 1)]; };

  // The tolerance is relative to the size of the elements.
  double largest = 0.0;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) largest = std::fmax(largest, std::fabs(a(i, j)));
  const double tolerance = PIVOT_TOLERANCE * largest;

  det = 1.0;
  for (int k = 1; k <= n; ++k) flag(k) = 0;
  for (int step = 1; step <= n; ++step) {
    // Full pivoting; of equal candidates the last one found is taken.
    double big = 0.0;
    int row = 0;
    int column = 0;
    for (int j = 1; j <= n; ++j) {
      if (flag(j) == 1) continue;
      for (int k = 1; k <= n; ++k) {
        if (flag(k) != 0) continue;
        // A NaN fails this test and is passed over, while zeros pass it, so an all-zero block
        // still yields a pivot position.
        if (std::fabs(big) - std::fabs(a(j, k)) <= 0.0) {
          row = j;
          column = k;
          big = a(j, k);
        }
      }
    }
    if (row == 0) {  // no comparable candidate: a non-finite block
      det = SINGULAR_DETERMINANT;
      return;
    }
    ++flag(column);
    if (row != column) {
      det = -det;
      for (int l = 1; l <= n; ++l) std::swap(a(row, l), a(column, l));
    }
    scratch.pivot_row[static_cast<size_t>(step - 1)] = static_cast<int16_t>(row);
    scratch.pivot_column[static_cast<size_t>(step - 1)] = static_cast<int16_t>(column);
    const int q = column;
    const double pivot = a(q, q);
    scratch.pivot[static_cast<size_t>(step - 1)] = pivot;
    det = pivot * det;
    // Putting 1 here first makes the division below leave 1 / pivot in this place, which is the
    // inverse's own element.
    a(q, q) = 1.0;
    // The negated comparison also catches a NaN pivot. The test for zero is needed when the whole
    // block is zero, since the tolerance is then zero too.
    if (!(std::fabs(pivot) >= tolerance) || pivot == 0.0) {
      det = SINGULAR_DETERMINANT;
      return;
    }
    for (int l = 1; l <= n; ++l) a(q, l) /= pivot;
    for (int r = 1; r <= n; ++r) {
      if (r == q) continue;
      const double t = a(r, q);
      a(r, q) = 0.0;
      for (int l = 1; l <= n; ++l) a(r, l) -= a(q, l) * t;
    }
  }
  // Undoing must run from the last step to the first. For rows (0, 2) and (4, 0), step 1 takes the
  // 4 and swaps rows 1 and 2, and the determinant ends as -1 * 4 * 2 = -8. Swapping columns 1 and
  // 2 back gives (0, 1/4) and (1/2, 0).
  for (int l = n; l >= 1; --l) {
    const int row = scratch.pivot_row[static_cast<size_t>(l - 1)];
    const int column = scratch.pivot_column[static_cast<size_t>(l - 1)];
    if (row != column)
      for (int k = 1; k <= n; ++k) std::swap(a(k, row), a(k, column));
  }
}

}  // namespace qex
