#pragma once
// The results screen of the canonical analysis: the summary (first canonical
// correlation with its test, valid cases, variance extracted and redundancy
// of both sets), printed once, and the menu of the result tables, the saved
// scores and the plots; or, after a failed computation, the reason.
#include <cstdint>

namespace qex {

// Item slots of the results menu that the plots fill (the two root plots and
// the scatterplot of the canonical variables); an empty slot shows message 9.
using CanonicalRootPlotStep = void (*)(int16_t kind);  // 1 eigenvalues, 2 canonical correlations
using CanonicalVariablePlotStep = void (*)();
struct CanonicalResultSlotsRecord {
  CanonicalRootPlotStep root_plot = nullptr;
  CanonicalVariablePlotStep variable_plot = nullptr;
};
extern CanonicalResultSlotsRecord CanonicalResultSlots;

// After each computation, with its status word; returns to the model menu.
void show_canonical_results(int16_t status);

}  // namespace qex
