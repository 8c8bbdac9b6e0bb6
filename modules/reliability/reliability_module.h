#pragma once
// The main program of qex_rel: the frame set up, then the start panel, the
// item analysis and its results, one after the other, until the user leaves
// the panel.
#include <cstdint>

namespace qex {

// The steps after the panel.  The item analysis returns 0 for the results,
// 1 for the panel; an empty slot is a step this program does not have yet
// (the results screen): reaching it shows message 9 and goes back to the
// panel.
using ItemAnalysisStep = int16_t (*)();
using ReliabilityResultsStep = void (*)();
struct ReliabilityStepsRecord {
  ItemAnalysisStep item_analysis = nullptr;
  ReliabilityResultsStep results = nullptr;
};
extern ReliabilityStepsRecord ReliabilitySteps;

// The module's frame: work storage with the window pool, the panel's tables,
// the option flags.  0 done, 1 no memory.
int init_reliability_module();
// One round: the panel, then the analysis it asks for.  1 when the user left
// the panel.
int run_reliability_round();

// Sets up the frame, runs the rounds and ends the program.
[[noreturn]] void run_reliability_module();

}  // namespace qex
