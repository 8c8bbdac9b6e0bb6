#include "modules/cluster/kmeans_results.h"

namespace qex {

// The results screen is not built yet: the solution stays as the driver left
// it (KMeansSolution and the data and centre arrays) for whoever reads it.
int16_t show_kmeans_results(int16_t iterations) {
  (void)iterations;
  return 0;
}

}  // namespace qex
