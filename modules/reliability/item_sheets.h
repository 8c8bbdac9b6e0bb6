#pragma once
// The item tables of the reliability module as the results viewer shows
// them: means and standard deviations, covariances and correlations of the
// items, a whole matrix up to 50 items and segments of 25 items against all
// above that.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "modules/reliability/reliability_spec.h"

namespace qex {

inline constexpr int WHOLE_MATRIX_ITEMS = 50;

// The standard deviation the sheets show for one computed with divisor N:
// with SD_DIVISOR_N_MINUS_1 it is s * sqrt(N / (N - 1)) (s itself for N of 1
// or less).
double shown_deviation(double s, int64_t n);

// The "Means and Standard Deviations" sheet of the items; the second title
// line is given (it may be empty).  The viewer's result (1 left with Esc).
int16_t show_means_sheet(std::string_view second_title);

// The covariance (covariances) or correlation sheet of the items: the whole
// matrix, or with more than 50 items segment after segment with "MORE? "
// between them.  The titles below the first line are given.
// segment_title: the first title line of segment s (by default "COVARIANCES,
// segment " or "CORRELATIONS, segment " and s).
using SegmentTitle = std::string (*)(bool covariances, int s);
void show_matrix_sheets(bool covariances, std::string_view title_2, std::string_view title_3,
                        SegmentTitle segment_title = nullptr);

// The covariance of items i and j (from 1) from their correlation and
// standard deviations (divisor N); a correlation not computed stays the marker.
double item_covariance(int i, int j);

}  // namespace qex
