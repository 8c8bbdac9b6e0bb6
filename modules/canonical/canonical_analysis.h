#pragma once
// The canonical computation: from the correlation matrix of the analysed
// variables and the two variable sets, the squared canonical correlations
// (roots), the canonical weights of both sets, Wilks' lambda with Bartlett's
// chi-square for each set of remaining roots, and the totals of variance
// extracted and redundancy of both sets.
//
// L is the larger set, S the smaller (the right set counts as the larger when
// both have the same size).  R holds the larger set first.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "modules/canonical/canonical_eigen.h"
#include "modules/canonical/canonical_spec.h"
#include "modules/canonical/matrix_inversion.h"

namespace qex {

// The leading dimension of R (the most analysed variables), and of the
// weight and scratch matrices (the most variables of one set).
inline constexpr int CANONICAL_MATRIX_LEADING = 80;
inline constexpr int CANONICAL_SET_LEADING = EIGEN_LEADING;
inline constexpr int MAX_CANONICAL_SET = MAX_SET_VARIABLES;
// A root this close to zero is zero: a smaller-set variate uncorrelated with
// the larger set, whose larger-set weights cannot be scaled.
inline constexpr double ZERO_ROOT_LIMIT = 1.0E-12;

// The step texts of the computation screen.
inline constexpr std::string_view TEXT_STEP_PREPARING = " Preparing matrices ... ";
inline constexpr std::string_view TEXT_STEP_INVERTING = " Inverting correlation matrix ... ";
inline constexpr std::string_view TEXT_STEP_INITIATING = " Initiating canonical analysis ... ";
inline constexpr std::string_view TEXT_STEP_EXTRACTING = " Extracting Eigenvalues and Vectors ... ";
inline constexpr std::string_view TEXT_STEP_RESTORING = " Restoring correlation matrix ... ";

constexpr size_t set_cells() { return static_cast<size_t>(CANONICAL_SET_LEADING) * CANONICAL_SET_LEADING; }

// The solution of the last complete run.
struct CanonicalResultsRecord {
  // Column k: the weights of the set's variables (list order) for root k.
  std::array<double, set_cells()> larger_weights{};
  std::array<double, set_cells()> smaller_weights{};
  // Root k: Bartlett's chi-square with roots 1..k-1 removed, or the widened
  // CORRELATION_MISSING when lambda(k) is 0 or below.
  std::array<double, MAX_CANONICAL_SET> chi_square{};
  std::array<double, MAX_CANONICAL_SET> r_square{};     // descending
  std::array<double, MAX_CANONICAL_SET> canonical_r{};
  std::array<double, MAX_CANONICAL_SET + 1> wilks_lambda{};  // lambda(S + 1) = 1
  // 0 for a root of 0: its larger-set weights (the widened
  // CORRELATION_MISSING) and structure are not computed.
  std::array<uint8_t, MAX_CANONICAL_SET> larger_computed{};
  int16_t first_df = 0;  // L * S, the degrees of freedom of the first test
};
extern CanonicalResultsRecord CanonicalResults;

// Totals over the roots, as proportions.
struct RedundancyTotalsRecord {
  double left_variance = 0.0;
  double left_redundancy = 0.0;
  double right_variance = 0.0;
  double right_redundancy = 0.0;
};
extern RedundancyTotalsRecord RedundancyTotals;

// The computation's matrices.
struct CanonicalMatricesRecord {
  // The analysed variables' correlations, element (i, j) at (j-1)*80 + i-1.
  std::array<double, static_cast<size_t>(CANONICAL_MATRIX_LEADING) * CANONICAL_MATRIX_LEADING> r{};
  std::array<double, set_cells()> t{};
  // R_LL kept while R holds its inverse.
  std::array<double, set_cells()> larger_block{};
  std::array<double, MAX_CANONICAL_SET> eigen_scratch{};
  std::array<int16_t, CANONICAL_MATRIX_LEADING> order{};
  InversionScratch inversion;
};
extern CanonicalMatricesRecord CanonicalMatrices;

// The larger and the smaller set's sizes of lists of n1 (left) and n2 (right).
inline int larger_set_size(int n1, int n2) { return n2 < n1 ? n1 : n2; }
inline int smaller_set_size(int n1, int n2) { return n2 < n1 ? n2 : n1; }

// The computation of the model's two lists on the selected variables'
// correlations (CanonicalData), with the computation screen.  0 when it
// completed, 1 when it stopped; status says why.  The lists hold positions
// afterwards (CanonicalModel.lists_hold_positions).
int16_t run_canonical_analysis(int16_t& status);

// Builds R from the packed correlations of the selected variables (element
// (a, b), b <= a, at a(a-1)/2 + b from 1) for the two lists of variable
// numbers, the larger set first, and rewrites both lists in place to the
// positions of their variables among the selected ones (the first match).
// order holds the positions in the order of R.
void build_canonical_matrix(std::span<double> r, std::span<const double> packed, std::span<const int16_t> selected,
                            int selected_count, std::span<int16_t> left, int n1, std::span<int16_t> right, int n2,
                            std::span<int16_t> order);

// Steps 2 to 9 on CanonicalMatrices.r as build_canonical_matrix left it, for
// lists of n1 and n2 variables and N valid cases.  0 when complete, 1 when it
// stopped; status says why.  The step texts are written on row 12 when
// show_steps is set.
int16_t compute_canonical_solution(int n1, int n2, double cases, int16_t& status, bool show_steps);

// The computation screen's frame ("PERFORMING ANALYSIS ") and one step text.
void show_analysis_screen();
void show_analysis_step(std::string_view text);

// P of a chi-square with df degrees of freedom, through the tail of F with df
// and 32000 degrees of freedom at chi-square / df; 1.0 for df <= 0 or when
// the tail cannot be computed.
float chi_square_pvalue(float chi_square, int16_t df);

}  // namespace qex
