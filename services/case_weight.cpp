#include "services/case_weight.h"

namespace qex {

WeightSpecRecord WeightSpec;

}  // namespace qex
