#pragma once
// The item data pass: one reading of the raw-data file (two with mean
// substitution) that leaves, for the items of the list, their means and
// standard deviations, the moments of the sum scale and, by the correlation
// kind, the packed Pearson correlation matrix or each item's correlation with
// the rest of the scale.  Every statistic is a running one, updated per case
// in double precision; no case is kept.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "modules/reliability/reliability_spec.h"

namespace qex {

// The analysis status word the pass leaves in the session.
inline constexpr int16_t ITEM_STATUS_DONE = 0;
inline constexpr int16_t ITEM_STATUS_ZERO_VARIANCE = 1;
inline constexpr int16_t ITEM_STATUS_NO_CORRELATION = 2;
inline constexpr int16_t ITEM_STATUS_NO_VALID_CASE = 3;
inline constexpr int16_t ITEM_STATUS_READ_ERROR = 4;

// Results of the passes.
inline constexpr int ITEM_PASS_DONE = 0;
inline constexpr int ITEM_PASS_STATUS = 1;  // done, with a status above 0
inline constexpr int ITEM_PASS_FAILED = 2;  // read error (status 4)

struct ScaleStatisticsRecord {
  double scale_mean = 0.0;
  double scale_sum = 0.0;  // sum of the scale scores
  double scale_sd = 0.0;
  double scale_variance = 0.0;
  double skewness = 0.0;
  double kurtosis = 0.0;
  double minimum = 0.0;
  double maximum = 0.0;
  double alpha = 0.0;  // written by the results side
  double standardized_alpha = 0.0;
  // The two halves of the split half, filled by the pass without a matrix.
  double half1_mean = 0.0;
  double half1_sum = 0.0;
  double half1_sd = 0.0;
  double half1_variance = 0.0;
  double half2_mean = 0.0;
  double half2_sum = 0.0;
  double half2_sd = 0.0;
  double half2_variance = 0.0;
  double half_correlation = 0.0;
};
extern ScaleStatisticsRecord ScaleStatistics;

// What a pass reads and where it leaves its results; the arrays are the
// caller's, counted from 0, m = items.size() entries each unless said.
//
// The case counts go to ReliabilitySpec: cases_read and valid_cases (the N of
// the analysis) step once per use of a case (a case of weight w >= 2 is used
// ceil(w) times), distinct_cases_read and distinct_valid_cases once per case.
// A case dropped for missing data counts all its uses as read.
struct ItemPass {
  std::span<const int16_t> items;  // variable numbers in the data file
  // Each item's missing-data code as it lies in the file (the low 4 bytes for
  // a 4-byte file).
  std::span<const uint64_t> missing_codes;
  int16_t missing_data = MISSING_CASEWISE;  // or MISSING_MEANS
  // Split half (the pass without a matrix): the two half lists as variable
  // numbers; both empty when split half is off.
  std::span<const int16_t> half1;
  std::span<const int16_t> half2;

  std::span<double> means;
  std::span<double> deviations;  // the standard deviations, divisor N
  std::span<double> matrix;      // Pearson: the packed triangle, m(m + 1)/2
  // Without a matrix: the standard deviation of the scale without the item and
  // the item's correlation with that rest, in single precision.
  std::span<float> rest_deviations;
  std::span<float> rest_correlations;
  // Without a matrix and with split half: each half entry's position in the
  // item list (0 when it is not in the list), one per entry of half1, half2.
  std::span<int16_t> half1_positions;
  std::span<int16_t> half2_positions;

  // Out: uses of cases whose missing values were replaced by the items' means.
  int64_t substituted_cases = 0;
};

// The item-total statistics the pass without a matrix leaves for the results
// side, counted from 1 as the module counts (element 0 unused): the standard
// deviation of the scale without each item and the item's correlation with
// that rest, and each entry of the two half lists by its item position.
struct ItemTotalArraysRecord {
  std::array<float, MAX_ITEMS + 1> rest_deviations{};
  std::array<float, MAX_ITEMS + 1> rest_correlations{};
  std::array<int16_t, MAX_ITEMS + 1> half1_positions{};
  std::array<int16_t, MAX_ITEMS + 1> half2_positions{};
};
extern ItemTotalArraysRecord ItemTotalArrays;

// The pass over the module's item list as the start panel left it: the items
// and their codes, the missing-data treatment, with split half the two half
// lists, and the results into the item arrays (ReliabilityArrays,
// ItemTotalArrays).
ItemPass reliability_item_pass();

// Mean substitution's first pass: each item's mean over its present values.
// An item with fewer than two gives status 3.  The means go to pass.means.
int compute_item_means(ItemPass& pass);

// The pass of the Pearson correlations (with mean substitution the means
// pass first): means, standard deviations, the correlation matrix with 1.0 on
// its diagonal (CORRELATION_MISSING where a standard deviation is 0) and the
// scale moments.
int compute_pearson_correlations(ItemPass& pass);

// The pass without a matrix: means, standard deviations, the rest-score
// statistics of each item, the scale moments and with split half the halves'.
int compute_item_total_statistics(ItemPass& pass);

// The case loop every kind of the pass shares: the counts, the missing test,
// casewise deletion or mean substitution (substitutes: the means pass's
// means), the scale moments.  For each use of a kept case, valid(x, n) gets the
// items' values and the valid count n including this use.  The moments'
// completion is the caller's (complete_scale_moments).  0 done, 2 read error.
// A pass that takes only some of the cases drops, through accept, a case
// whose values it refuses, as casewise deletion does.
int run_item_cases(ItemPass& pass, std::span<const double> substitutes,
                   const std::function<void(std::span<const double> x, double n)>& valid,
                   const std::function<bool(std::span<const double> x)>& accept = {});

// The steps every pass shares.  A read error: status 4 and the failed result.
int fail_read();
// The result of a pass by the status word.
int pass_result();
// One item value (item i from 1) into its running mean and sum of squared
// deviations, n the valid count.
void add_item_value(std::span<double> means, std::span<double> squares, int32_t i, double x, double n);
// The items' standard deviations from their sums of squares; a variance that
// is not above 0 gives 0 and status 1.
void complete_item_deviations(std::span<double> deviations, int32_t m, double n);
// With mean substitution the means pass first; then the counts, the
// statistics and the item arrays from 0.  0 go on, else the means pass's result.
int begin_main_pass(ItemPass& pass, std::vector<double>& substitutes);
// Without a valid case status 3 and false; else the scale's moments completed.
bool complete_valid_pass(double n);
// The progress box over the matrix cells, with its text above it.
void open_cell_progress(int32_t cells);

// Skewness, kurtosis and standard deviation of the scale from its running
// moments, n the valid count.
void complete_scale_moments(double n);

}  // namespace qex
