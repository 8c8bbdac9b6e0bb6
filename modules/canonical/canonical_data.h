#pragma once
// The canonical data input: the means, standard deviations and packed
// correlations of the selected variables, from the raw data file (case
// selection, weights, casewise deletion or substitution of means) or from a
// stored correlation matrix, and the review of them in which the matrix can
// be saved.
#include <cstdint>
#include <string>

namespace qex {

// 0: go on to the model definition; 1: back to the start panel.
int16_t read_canonical_data();

// The input screen; the row below which messages go.
int show_input_header();

// The pass over the raw data: clears the statistics and the counts, runs the
// correlation pass and takes its counts.  0 done, 2 a problem (status 1, 2 or
// 3, or at most 2 valid cases), 3 interrupted or a read error (status 4).
int16_t prepare_correlation_pass(float& substituted);

// The submatrix of the selected variables from the matrix file the panel
// opened on the matrix unit.  0 done, 1 read error.
int16_t read_canonical_matrix();

// The review window; 0 continue, 1 back.
int16_t review_canonical_statistics(int message_row, float substituted);

// The title of segment s of the covariances or correlations of more than 50
// variables.
std::string canonical_segment_title(bool covariances, int s);

// The selected variables' statistics handed to the item sheets and the
// matrix writer of the reliability library, which read the item arrays.
void lend_statistics_to_item_sheets();

}  // namespace qex
