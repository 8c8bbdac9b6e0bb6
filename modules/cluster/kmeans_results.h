#pragma once
// The k-means results screen and its menu.
#include <cstdint>

namespace qex {

// Called once after a solution is found, with its number of iterations.
// 1 when it failed with an analysis status to report, else 0.
int16_t show_kmeans_results(int16_t iterations);

}  // namespace qex
