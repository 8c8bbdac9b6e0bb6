#pragma once
// The item-analysis driver: the item statistics and correlations from the
// raw data file, from the last data pass (a subset of its items), or from a
// stored correlation matrix; the case counts; the review of means,
// covariances and correlations with the matrix saved on request.
#include <array>
#include <cstdint>
#include <span>

#include "modules/reliability/reliability_spec.h"

namespace qex {

// Runs the analysis of the list the start panel left.  0: go on to the
// results; 1: back to the panel.
int16_t run_item_analysis();

// Clears the item statistics (and, except without a matrix, the packed
// matrix) and the case counts, and runs the pass of the correlation kind.  Its
// result 0 done, 2 done with a status above 0, 3 a read error.
int compute_item_correlations(int64_t& substituted);

// Clears the keep flag when some entry of the new list is not in the kept one.
void is_list_subset(std::span<const int16_t> new_list, int16_t new_count, std::span<const int16_t> kept,
                    int16_t kept_count, uint8_t& keep_flag);

// Asks whether to go on without reading the data file; 0 for yes.
int ask_reuse_data_pass();

// The statistics of the new item list taken from those of the last data pass
// (means, standard deviations, correlations), and the scale's mean, sum,
// variance and standard deviation from them.  The scale's skewness, kurtosis,
// minimum and maximum stay as the pass left them.
void scale_variance_from_matrix(int16_t kept_count, int16_t new_count);

// The review screen; 0 continue, 1 back.
int read_and_review_items();

// The list and the statistics of the last data pass, for a later subset.
// Their statistics are the kept arrays of ReliabilityArrays, by position in
// this list (the panel's kept list may be a subset of it by then).
struct LastPassRecord {
  std::array<int16_t, MAX_ITEMS + 1> items{};
  int16_t count = 0;
  bool valid = false;
};
extern LastPassRecord LastPass;

}  // namespace qex
