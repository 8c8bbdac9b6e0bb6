#pragma once
#include <cstdint>

namespace qex {

// Case weighting: on flag, the weight variable, and the case's weight.
struct WeightSpecRecord {
  uint8_t on = 0;
  int16_t variable = 1;
  float weight_single = 1.0f;
  double weight_double = 1.0;
};
extern WeightSpecRecord WeightSpec;

}  // namespace qex
