#pragma once
// The distributed lag module's records, one instance each for the program's
// life: what the start panel chose (LagSpec) and the areas that the data pass
// fills and the results read (LagArrays): the two variables, their codes, the
// descriptive statistics, the window of lagged values and the packed
// cross-product matrix that the sweep turns into the regression.
#include <array>
#include <cstdint>
#include <span>

#include "platform/fixed_text.h"
#include "services/data_file.h"

namespace qex {

inline constexpr int16_t METHOD_UNCONSTRAINED = 1;
inline constexpr int16_t METHOD_ALMON = 2;
inline constexpr int16_t MAX_LAG = 48;

// The largest matrix: L + 1 regressors and the dependent variable.
inline constexpr int LAG_MAX_ORDER = MAX_LAG + 2;
inline constexpr int LAG_MAX_PACKED = LAG_MAX_ORDER * (LAG_MAX_ORDER + 1) / 2;

// Status codes of the data pass and the sweep.
inline constexpr int16_t LAG_STATUS_DONE = 0;
inline constexpr int16_t LAG_STATUS_READ_ERROR = 4;
inline constexpr int16_t LAG_STATUS_TOO_FEW_CASES = 10;
inline constexpr int16_t LAG_STATUS_NOT_ENOUGH_CASES = 11;
inline constexpr int16_t LAG_STATUS_ZERO_VARIANCE = 12;
inline constexpr int16_t LAG_STATUS_SINGULAR = 13;
// The user broke the pass, or a weight too large to count: already reported.
inline constexpr int16_t LAG_STATUS_REPORTED = 99;

struct LagSpecRecord {
  int16_t selected_count = 0;  // 0 or 2 (the dependent and the independent variable)
  int16_t method = METHOD_UNCONSTRAINED;
  int32_t regression_cases = 0;  // N: the lag windows that entered the sums
  int16_t lag_length = 1;        // L
  int16_t polynomial_order = 0;  // p, below L; only the Almon method uses it
};
extern LagSpecRecord LagSpec;

// Index 0 of the two-element arrays is the dependent variable, 1 the
// independent variable.  The window and the regressors count from 1 as the
// module counts (element 0 unused).
struct LagArraysRecord {
  std::array<int16_t, 2> variables{};
  std::array<uint64_t, 2> missing{};  // each code as it lies in the file (low 4 bytes for 4)
  std::array<FixedText<VARIABLE_NAME_SIZE>, 2> names;
  std::array<double, 2> means{};
  std::array<double, 2> minima{};
  std::array<double, 2> maxima{};
  std::array<double, 2> deviations{};  // sums of squares, then standard deviations
  std::array<double, MAX_LAG + 2> window{};
  std::array<double, MAX_LAG + 2> almon{};
  // Packed position p (from 1) at index p.
  std::array<double, LAG_MAX_PACKED + 1> matrix{};
};
extern LagArraysRecord LagArrays;

// m: L for the unconstrained method, p for the Almon method; the model has
// m + 1 regressors.
int lag_regressor_degree();
// The packed matrix of order m + 2 from its position 1.
std::span<double> lag_matrix();

// Every record back to its start value (start-up and tests).
void reset_lag_records();

}  // namespace qex
