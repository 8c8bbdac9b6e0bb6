#pragma once
// The data pass of the distributed lag module: one reading of the data file
// with a moving window of the last L + 1 complete cases' values of the
// independent variable, the uncentred cross-products of the regressors (the
// lagged values, or their Almon sums) and the dependent variable over every
// full window, the descriptive statistics of both variables over the same
// windows, and the sweep of the cross-product matrix on every regressor.
#include <cstdint>
#include <span>
#include <string_view>

#include "services/case_vector.h"

namespace qex {

// The data pass's messages, by status code.
inline constexpr std::string_view TEXT_LAG_READ_ERROR = " Error reading data; check your data file.";
inline constexpr std::string_view TEXT_LAG_TOO_FEW_CASES =
    " Less than 4 valid/complete cases; cannot estimate parameters.";
inline constexpr std::string_view TEXT_LAG_NOT_ENOUGH_CASES =
    " Not enough valid cases for reliable parameter estimation.";
inline constexpr std::string_view TEXT_LAG_ZERO_VARIANCE =
    " Zero variance detected; cannot estimate parameters.";
inline constexpr std::string_view TEXT_LAG_SINGULAR =
    " Singular cross-product matrix; cannot compute parameters.";
inline constexpr std::string_view TEXT_LAG_MISSING_SEEN =
    "some cases with missing data were encountered; those cases were ignored";

// A sweep pivot of smaller magnitude leaves the matrix singular.
inline constexpr double LAG_PIVOT_LIMIT = 3.0E-36;

// 0: the swept matrix and the statistics are ready; 1: failed (message shown).
int16_t read_lag_data();

// Reads the cases and accumulates.  0 success; 1 failure with the status set.
// missing_seen becomes 1 when a case was dropped for missing data.
int16_t accumulate_lag_products(CaseVector& vector, int16_t& status, uint8_t& missing_seen);

// X(k) <- X(k - 1) for k = L + 1 down to 2; the window counts from index 1.
void shift_lag_window(std::span<double> window, int lag_length);

// One sweep step on pivot k of the packed symmetric matrix of order n (packed
// position p at index p - 1).  0 success; 1 with status 13 when the pivot's
// magnitude is below LAG_PIVOT_LIMIT (the matrix is then left unchanged).
int16_t sweep_lag_matrix(std::span<double> packed, int k, int n, int16_t& status);

// The message of a status code of the pass.
std::string_view lag_status_text(int16_t status);

}  // namespace qex
