#include "modules/cluster/joining_results.h"

namespace qex {

// The browser itself is not built yet: the joining's tables stay as the
// engine left them for whoever reads them next.
int16_t show_joining_results(int16_t pass1, int16_t pass2) {
  (void)pass1;
  (void)pass2;
  return 0;
}

}  // namespace qex
