/*
 * Holds the module's shared records; lag_matrix skips the unused element 0, so packed position 1
 * is index 0 of its span.
 */
#include "modules/lag/lag_spec.h"

namespace qex {

LagSpecRecord LagSpec;
LagArraysRecord LagArrays;

int lag_regressor_degree() {
  return LagSpec.method == METHOD_ALMON ? LagSpec.polynomial_order : LagSpec.lag_length;
}

std::span<double> lag_matrix() {
  return std::span<double>(LagArrays.matrix).subspan(1);
}

void reset_lag_records() {
  LagSpec = LagSpecRecord{};
  LagArrays = LagArraysRecord{};
}

}  // namespace qex
