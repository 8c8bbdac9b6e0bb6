#pragma once
// The progress box shown while the cases of the data file are read.
#include <cstdint>

namespace qex {

// Advances the box to the current count; at the total it closes.
void update_progress(int32_t current);

}  // namespace qex
