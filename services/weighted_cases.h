#pragma once
// One pass of an analysis over the cases of the data file in use, each case
// handed on as often as its weight asks, and the analyses' one missing-data
// test of a case value.
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>

#include "platform/bytes.h"
#include "services/case_reader.h"
#include "services/case_vector.h"

namespace qex {

// The test of a single-precision value x against its variable's code bits
// and the limit.
inline bool is_missing_single_value(float x, uint32_t code_bits, float limit) {
  return std::isnan(x) || x == std::bit_cast<float>(code_bits) || std::fabs(x) > limit;
}

// Variable v of the case vector in the file's precision.  It is missing when
// it is its variable's code, any NaN pattern (the marker among them), or above
// the limit in magnitude (compared in the file's precision).  code_bits: the
// variable's missing-data code as it lies in the file, in the low 4 bytes for
// a 4-byte file.  value: the value in double precision (0 for a NaN pattern).
// Inline, as the analyses ask it for every value of every case.
inline bool is_missing_case_value(std::span<const uint8_t> vector, int v, uint64_t code_bits, double limit,
                                  double& value) {
  // A variable outside the vector reads as 0.
  const std::span<const uint8_t> bytes = variable_value_bytes(vector, v);
  if (case_value_size() == 8) {
    const double x = bytes.empty() ? 0.0 : get_f64(bytes.data(), 0);
    const bool missing = std::isnan(x) || x == std::bit_cast<double>(code_bits) || std::fabs(x) > limit;
    value = std::isnan(x) ? 0.0 : x;
    return missing;
  }
  const float x = bytes.empty() ? 0.0f : get_f32(bytes.data(), 0);
  value = std::isnan(x) ? 0.0 : static_cast<double>(x);
  return is_missing_single_value(x, static_cast<uint32_t>(code_bits), static_cast<float>(limit));
}

// Variables first .. first + n - 1 of a case vector of 4-byte values (n the
// size of `values`, `codes` their codes' bits) into `values` at once, each as
// is_missing_case_value finds it: a missing one becomes `mark`, any other
// stays as it is.  True when any was missing.  The variables must lie wholly
// inside the vector.
bool take_single_case_values(std::span<const uint8_t> vector, int first, std::span<const uint32_t> codes,
                             double limit, float mark, std::span<float> values);

// The limit of the reliability, canonical and lag passes: 1E15 taken in single
// precision, 999999986991104.
inline constexpr double MISSING_MAGNITUDE_SINGLE = static_cast<double>(1.0E15f);
// The missing-data code of variable position p (from 1) of a table of codes,
// one value of value_size bytes each, as is_missing_case_value takes it.
uint64_t missing_code_bits(std::span<const uint8_t> codes, int p, int value_size);

// One use of a case: the case number of its fresh read, which of its uses
// this is (from 1) and how many it has (ceil(w) for a weight w >= 2 with
// weighting on, else 1).
struct CaseUse {
  int32_t case_number = 0;
  int64_t pass = 1;
  int64_t uses = 1;
  bool last() const { return pass >= uses; }
};

// What the analysis does after a use.
inline constexpr int CASE_NEXT_USE = 0;  // go on: the next use, or the next case
inline constexpr int CASE_DROPPED = 1;   // the case is dropped: its remaining uses end

// Results of read_weighted_cases.
inline constexpr int CASES_DONE = 0;
inline constexpr int CASES_FAILED = 2;            // read error or the user's break (reported)
inline constexpr int CASES_WEIGHT_TOO_LARGE = 3;  // a weight whose ceiling has no 64-bit count (reported)

// The number of uses of the current case under WeightSpec; false when the
// weight is too large to count its uses.
bool count_case_uses(int64_t& uses);

// Shows " Case weight too large to be counted: case " and the number.
void report_weight_too_large(int32_t case_number);

// Reads every case of the data file in use from its first, opening the case
// progress box, and calls visit(const CaseUse&) for each use of each selected
// case; the vector holds the case.  The case number advances only with a fresh
// read, so the repeats of a weighted case use up none.  The break keys are
// polled at each repeat as read_next_case polls them at each case.  At the
// end, and on a failure, the data unit is rewound and the progress box closed.
template <typename Visit>
int read_weighted_cases(CaseVector& vector, Visit&& visit);

// The loop's steps that need no template.
int begin_weighted_cases();
int end_weighted_cases(int result);
bool weighted_repeat_broken();

template <typename Visit>
int read_weighted_cases(CaseVector& vector, Visit&& visit) {
  const int32_t cases = begin_weighted_cases();
  for (int32_t c = 1; c <= cases; ++c) {
    const int read = read_next_case(c, vector);
    if (read == CASE_SKIP) continue;
    if (read != CASE_USE) return end_weighted_cases(CASES_FAILED);
    CaseUse use;
    use.case_number = c;
    if (!count_case_uses(use.uses)) {
      report_weight_too_large(c);
      return end_weighted_cases(CASES_WEIGHT_TOO_LARGE);
    }
    for (use.pass = 1; use.pass <= use.uses; ++use.pass) {
      if (use.pass > 1 && weighted_repeat_broken()) return end_weighted_cases(CASES_FAILED);
      if (visit(static_cast<const CaseUse&>(use)) == CASE_DROPPED) break;
    }
  }
  return end_weighted_cases(CASES_DONE);
}

}  // namespace qex
