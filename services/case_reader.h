#pragma once
// Reading the open raw-data file one case at a time, with the case-selection
// condition and the case weight applied.
#include <cstdint>

#include "services/case_vector.h"

namespace qex {

inline constexpr int CASE_USE = 0;
inline constexpr int CASE_SKIP = 1;
inline constexpr int CASE_FAILED = 2;

// Reads the case at the data unit's position into the vector: its name (when
// the file has names) into the print line at the running print column, its
// values from byte 9 on.  The caller counts case numbers from 1 and has rewound
// the data unit before the first case.  While a selection condition is in force
// the case number goes into the vector's slot and the condition is applied;
// while weighting is on the case's weight is taken into WeightSpec.
// CASE_USE, CASE_SKIP (left out by the condition, or a weight that is not
// above 0), CASE_FAILED (the user's break, or a read error, already reported).
int read_next_case(int32_t case_number, CaseVector& vector);

}  // namespace qex
