#pragma once
// The model definition of the canonical module: the selected variables split
// into the two sets of the analysis with the two-list dialog, the review of
// the means and the correlation matrix, and the printing mode.
#include <cstdint>
#include <span>
#include <string>

namespace qex {

// 0: both lists defined, run the analysis; 1: back to the start panel.
int16_t define_canonical_model();

// The lists as variable numbers again when the computation left positions
// in the selected-variable list in them.
void restore_list_numbers();

// How a list is shown on its line: "NONE"; 1 to 6 variables by their names,
// 9 columns each; 7 to 13 by their numbers, 4 columns each; more as ".. "
// and the numbers of the last 13.
std::string list_line_text(std::span<const int16_t> list, int16_t count);

}  // namespace qex
