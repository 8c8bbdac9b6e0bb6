#pragma once
// The results browser of the joining: tree, amalgamation schedule and its
// graph, distance matrix, descriptive statistics and the saved matrix.
#include <cstdint>

namespace qex {

// Called once after the tables are complete, with the two values the
// driver's caller passed (66 and 0 from the main program).  Returns 0.
int16_t show_joining_results(int16_t pass1, int16_t pass2);

}  // namespace qex
