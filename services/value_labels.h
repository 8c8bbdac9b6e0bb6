#pragma once
// Value labels of the open data file: 8-character labels for the codes of a
// variable.
#include <cstdint>

#include "platform/fixed_text.h"

namespace qex {

inline constexpr int LABEL_TO_CODE = 1;
inline constexpr int CODE_TO_LABEL = 0;

// With LABEL_TO_CODE the 8-character label is translated into its code, with
// CODE_TO_LABEL the code into its label (variables that share another's labels
// are looked up there).  0 found, 1 not found or no labels, 2 read error or no
// memory.
int find_value_label(float& code, FixedText<8>& label, int16_t variable, int direction);

}  // namespace qex
