#pragma once
// The split-half screen of the reliability results: the two half scales
// side by side, their correlation, corrected for attenuation, and the
// Spearman-Brown and Guttman split-half reliabilities; the means and
// standard deviations of each half, and printing.
#include <cstdint>

#include "services/results_sheet.h"

namespace qex {

// The screen until Esc; with batch printing it prints the block and both
// half sheets and returns.
void compute_split_half(SheetGraphProc histogram_gate, double& alpha_1, double& alpha_2, bool batch);

}  // namespace qex
