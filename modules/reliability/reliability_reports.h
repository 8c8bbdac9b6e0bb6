#pragma once
// The reliability module's blocks of the report: the item list and the
// settings of an analysis, the results of the scale, and the split half.
#include <cstdint>

namespace qex {

// The item list and the settings, before each analysis (nothing with output
// off or report style 1).
void print_item_list_settings();
// The "RELIABILITY RESULTS" block (nothing with report style 1).
void print_reliability_results(const int16_t& zero_variance_count, const double& average_correlation);
// The "SPLIT HALF RELIABILITY" block, with the two halves' alphas.
void print_split_half(const double& alpha_1, const double& alpha_2);

}  // namespace qex
