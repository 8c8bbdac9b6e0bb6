#include "services/value_labels.h"

namespace qex {

// Until the label tables of the data file are read, no variable has labels.
int find_value_label(float&, FixedText<8>&, int16_t, int) {
  return 1;
}

}  // namespace qex
