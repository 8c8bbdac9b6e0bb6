#pragma once
// What the cluster analyses show while they work: status texts on the panel
// cursor row.
#include <cstdint>
#include <string_view>

#include "platform/fixed_text.h"

namespace qex {

// Blanks `blank_count` columns of the row from `column`, then writes the
// text there in the highlight colour, followed by the busy dots when asked;
// the colour is normal again afterwards.
void show_status_at(int row, int column, int blank_count, std::string_view text, bool dots);
// The same on the panel cursor row.
void show_analysis_status(int column, int blank_count, std::string_view text, bool dots);

// The store could not be had: one beep and the scratch-space text on the
// bottom row until a key is pressed.
void show_scratch_space_failure();
// A table access that no table could serve means the tables were placed
// wrongly: nothing computed from them may be shown.  True (reported with
// message 11) when that happened during the analysis.
bool report_access_fault();

}  // namespace qex
