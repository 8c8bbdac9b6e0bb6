#pragma once
// The scale-length and attenuation tools of the reliability results: the
// alpha of a lengthened scale, the items needed for a reliability, and the
// correlation with another measure corrected for attenuation.  Each asks
// " MORE? " after every result and prints its lines on "p".
#include <cstdint>

namespace qex {

void what_if_more_items(double& alpha);
void how_many_more_items(double& alpha);
void attenuation_correction(double& alpha);

// Writes " (y/n) " with the hot-key letters and reads one key into key: 0
// for Y, y or Enter, 1 for N, n or Esc, 2 for any other key (an extended
// key leaves key 0).
int16_t read_more_answer(int16_t& key);

}  // namespace qex
