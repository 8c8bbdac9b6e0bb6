#pragma once
// Reading the selected variables of the selected cases into data array 1 of
// the analysis (in WorkArray or the virtual array store), turning that matrix
// so that variables become rows, and filling missing elements with means.
// Problems are reported through the analysis status word of the session.
#include <cstdint>
#include <span>

namespace qex {

// Marks a missing element inside the data arrays.
inline constexpr float MISSING_MARK = -3.36E+38f;
// A value of larger magnitude is missing whatever its variable's code.
inline constexpr double MISSING_MAGNITUDE = 1.0E15;

// Analysis status words of the cluster module.
inline constexpr int16_t STATUS_DONE = 0;
inline constexpr int16_t STATUS_TOO_FEW_OBJECTS = 3;
inline constexpr int16_t STATUS_INTERRUPTED = 4;
inline constexpr int16_t STATUS_TOO_MANY_POINTS = 5;
inline constexpr int16_t STATUS_ZERO_VARIANCE = 6;
inline constexpr int16_t STATUS_TOO_MANY_CASES = 8;
inline constexpr int16_t STATUS_TOO_MANY_VARIABLES = 9;
inline constexpr int16_t STATUS_TOO_FEW_OBSERVATIONS = 10;
inline constexpr int16_t STATUS_TOO_MANY_DIMENSIONS = 11;
inline constexpr int16_t STATUS_OVERFLOW = 12;
inline constexpr int16_t STATUS_JOINING_FAILED = 13;
inline constexpr int16_t STATUS_EMPTY_CASE = 31;

inline constexpr int32_t TWO_WAY_POINT_LIMIT = 8000;

// The names (8 characters each) and missing-data codes (one value of the
// file's precision each) of the input file's first `variables` variables into
// the analysis tables, as the header records hold them.
void take_variable_tables(std::span<const uint8_t> names, std::span<const uint8_t> codes, int variables,
                          int value_size);

// Variable v of the case vector in the file's precision: true when it is
// missing (its variable's code, any NaN pattern, or a magnitude above 1E15).
bool fetch_analysis_value(std::span<const uint8_t> vector, int v, double& value);

// x, the count-th value, taken into a running mean and sum of squared
// deviations, in the precision of Real (one real, or four lanes alike).
template <class Real>
void add_to_running_moments(Real x, Real count, Real& mean, Real& squares) {
  const Real d = x - mean;
  mean = mean + d / count;
  squares = squares + (x - mean) * d;
}

// The values of a row, 4 bytes each for columns 1 .. count, taken into the
// running count, mean and sum of squared deviations of their columns, exactly
// as one value after the other: a missing mark adds nothing, and columns past
// the 600 that have sums are left out.
void add_row_to_running_sums(const uint8_t* row, int32_t count);

// 0 done, 1 failed (status 3, 4, 5, 8 or 11).
int read_cluster_data();
// 0 done, 1 failed (status 4 or 31).
int transpose_cluster_data();
void substitute_missing_by_means();

}  // namespace qex
