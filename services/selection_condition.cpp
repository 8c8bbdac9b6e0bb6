#include "services/selection_condition.h"

namespace qex {

// Stand-in until the condition compiler and evaluator are in: no condition can
// be compiled yet, so every case is used.
int evaluate_condition(std::span<const uint8_t>) {
  return 0;
}

}  // namespace qex
