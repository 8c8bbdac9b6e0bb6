#pragma once
// Case weighting: the weight switch of the start panels, the display of the
// weight state, and the current case's weight that the case reader fills in.
#include <cstdint>
#include <span>

#include "platform/fixed_text.h"

namespace qex {

struct WeightSpecRecord {
  uint8_t on = 0;
  int16_t variable = 1;  // 1 to the number of variables
  // The current case's weight in both precisions; 1.0 whenever weighting is
  // switched on or off.
  float weight_single = 1.0f;
  double weight_double = 1.0;
  FixedText<8> name;  // the weight variable's name
};
extern WeightSpecRecord WeightSpec;

// The F2 weight switch at the panel's status field (row, col); names is the
// open data file's variable-name table, 8 characters a name.  Switching on
// asks for the weight variable's number (F10 picks it by name).  0 done, 1 not
// possible (no raw data file in use; weighting stays off).  The caller redraws
// the status field.
int toggle_case_weights(std::span<const uint8_t> names, int row, int col);

// The weight state, the weight variable's name or "OFF".  On the screen
// (print_mode 0) its first 8 characters at (row_or_col, col) in the bright
// role, built in the blanked print line from column 1; in print mode put into
// the print line at column row_or_col.
void put_weight_status(int row_or_col, int col, int print_mode);

}  // namespace qex
