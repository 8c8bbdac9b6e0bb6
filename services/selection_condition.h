#pragma once
// The compiled case-selection condition and its evaluation on each case read.
#include <cstdint>
#include <span>

namespace qex {

// The case's CaseVector seen from the case number in its slot: element 1 is
// V0, the case number; element v + 1 is variable v (elements of the data
// file's value size).  0 use the case, 1 skip it.
int evaluate_condition(std::span<const uint8_t> vector);

}  // namespace qex
