#pragma once
// The graphs of the canonical results: the roots (squared canonical
// correlations or canonical correlations) against their number, and the
// scatterplot of the cases' scores on a left and a right canonical variable.
#include <cstdint>

namespace qex {

inline constexpr int32_t MAX_PLOTTED_CASES = 3500;
inline constexpr int16_t PLOT_EIGENVALUES = 1;
inline constexpr int16_t PLOT_CORRELATIONS = 2;

// The module's WorkArray: the name tables of the review and the two-list
// dialog, then the points of the scatterplot and its two band blocks; the
// whole at least the graph data area the graph programs are lent.
uint32_t canonical_work_bytes();
// The linear address of the scatterplot's points in the WorkArray.
uint32_t canonical_point_area();

// kind PLOT_EIGENVALUES or PLOT_CORRELATIONS, roots 1 to 40.
void plot_canonical_roots(int16_t kind, int16_t roots);

// Asks for a left and a right root, reads the data file and shows the
// scatterplot of the two canonical variables, again until Esc.
void plot_canonical_variables(int16_t roots, uint8_t left_first);

// The two plots for the results menu, of the model's two lists: their roots
// are the smaller list's count, and the left set comes first when it is the
// larger (the right one counts as larger when both are of one size).
void plot_roots_of_model(int16_t kind);
void plot_variables_of_model();

}  // namespace qex
