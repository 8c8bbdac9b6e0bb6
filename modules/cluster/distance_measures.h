#pragma once
// The distance measures of the joining and the two roads that compute a
// distance matrix from raw data: between variables (one pass through the data
// file, every pair updated from each case) and between cases (from the data
// matrix read, turned and completed beforehand).
//
// Running sums, the observations handed to a term and the terms are 32-bit
// reals; the objects' means and second moments are 64-bit reals.
#include <cstdint>

namespace qex {

// A power-distance difference this large would overflow its power.
inline constexpr float DISTANCE_POWER_LIMIT = 1.0E7f;

// One observation's contribution to the running value of a measure (1 to 6;
// any other code acts as 1): the new value, also stored into sum.  The power
// term gives MISSING_MARK when |x - y| reaches DISTANCE_POWER_LIMIT.
float accumulate_distance_term(float& sum, float x, float y, int16_t measure, int16_t p);

// Means of the selected variables over the valid values of every case, for
// substituting missing data when variables are joined.  0 done, 1 failed
// (status 4 or 10).
int compute_joining_means();
// 0 done, 1 failed (status 4, 6, 10 or 12).
int compute_variable_distances();
int compute_case_distances();

}  // namespace qex
