#pragma once
// The main program of qex_can: the frame set up, then the start panel, the
// data input, the model definition, the computation and its results, until
// the user leaves the panel.
#include <cstdint>

namespace qex {

// The steps after the model definition; an empty slot is a step this
// program does not have yet: reaching it shows message 9 and goes back to
// the model definition.
using CanonicalAnalysisStep = int16_t (*)(int16_t& status);
using CanonicalResultsStep = void (*)(int16_t status);
struct CanonicalStepsRecord {
  CanonicalAnalysisStep analysis = nullptr;
  CanonicalResultsStep results = nullptr;
};
extern CanonicalStepsRecord CanonicalSteps;

// The module's frame: work storage with the window pool, the panel's tables,
// the option flags.  0 done, 1 no memory.
int init_canonical_module();
// One round: the panel, the data input, then the model definition with its
// analyses until it goes back.  1 when the user left the panel.
int run_canonical_round();

[[noreturn]] void run_canonical_module();

}  // namespace qex
