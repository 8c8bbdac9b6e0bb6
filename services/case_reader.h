#pragma once
// Reading the open raw-data file one case at a time.
#include <cstdint>
#include <span>

namespace qex {

// Reads the case at the data unit's position into the case vector (the values
// of all variables from byte 9) and moves the unit on.  The caller counts case
// numbers from 1 and has rewound the data unit before the first case.
// 0 use the case, 1 skip it, 2 interrupted or read error.
int read_next_case(int32_t case_number, std::span<uint8_t> vector);

}  // namespace qex
