/*
 * Defines the module's three shared records and resets them together by assigning freshly
 * initialized ones.
 */
#include "modules/canonical/canonical_spec.h"

namespace qex {

CanonicalSpecRecord CanonicalSpec;
CanonicalDataRecord CanonicalData;
CanonicalModelRecord CanonicalModel;

void reset_canonical_records() {
  CanonicalSpec = CanonicalSpecRecord{};
  CanonicalData = CanonicalDataRecord{};
  CanonicalModel = CanonicalModelRecord{};
}

}  // namespace qex
