#pragma once
// Tetrachoric correlations of dichotomous items: each pair's 2 x 2 table is
// counted in one pass over the cases, and the coefficient is taken from the
// table by the cos-pi formula or by solving the bivariate normal equation
// with an 8-point Gauss quadrature.
#include <array>
#include <cstdint>

#include "modules/reliability/item_data_pass.h"
#include "modules/reliability/reliability_spec.h"

namespace qex {

// The error values of the iterative solver (never a correlation).
inline constexpr double TETRACHORIC_BOUNDARY = 2.0;  // |rho| reached 1 twice
inline constexpr double TETRACHORIC_NO_CONVERGENCE = 3.0;
inline constexpr double TETRACHORIC_TAIL_ABOVE_HALF = 4.0;

// The 2 x 2 counts of every item pair (i, j), j < i, in packed order without
// the diagonal: n11, n12, n21, n22, the first index the category of item i.
// Counted in 64 bits, so that the tables rest on every case the other
// statistics rest on.
inline constexpr int32_t MAX_ITEM_PAIRS = MAX_CORRELATION_ITEMS * (MAX_CORRELATION_ITEMS - 1) / 2;
struct TetrachoricCountsRecord {
  std::array<int64_t, MAX_ITEM_PAIRS> n11{};
  std::array<int64_t, MAX_ITEM_PAIRS> n12{};
  std::array<int64_t, MAX_ITEM_PAIRS> n21{};
  std::array<int64_t, MAX_ITEM_PAIRS> n22{};
};
extern TetrachoricCountsRecord TetrachoricCounts;

// The data pass of the tetrachoric kinds (casewise deletion; a case whose
// value, truncated, is neither code is dropped, as is one beyond 32000):
// means, standard deviations, the scale moments, the tables and the packed
// correlation matrix.  Results as the other passes.
int compute_tetrachoric_correlations(ItemPass& pass, int16_t code_1, int16_t code_2, int16_t kind);

// The cos-pi estimate of one table; CORRELATION_MISSING_WIDE when a margin is empty.
double tetrachoric_cos_pi(double n11, double n12, double n21, double n22);
// The iterative estimate: the cell and margins the solver works on, then the
// solver; r gets the correlation or an error value.
void choose_tetrachoric_cell(double n11, double n12, double n21, double n22, double& r);
// rho with P(X > x_h, Y > x_k) = cell where P(X > x_h) = h, P(Y > x_k) = k,
// for a standard bivariate normal pair; or an error value.
void tetrachoric_quadrature(double cell, double h, double k, double& r);
// The coefficient of one table as the pass stores it: the kind's estimate;
// the cos-pi value where the iterative one fails or where a cell is empty
// (the estimate then lies on the boundary, which the solver never reaches).
double tetrachoric_coefficient(int16_t kind, double n11, double n12, double n21, double n22);

}  // namespace qex
