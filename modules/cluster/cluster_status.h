#pragma once
// What the cluster analyses show while they work: status texts on the panel
// cursor row.
#include <cstdint>
#include <string_view>

#include "platform/fixed_text.h"

namespace qex {

// Blanks `blank_count` columns of the panel cursor row from `column`, then
// writes the text there in the highlight colour, followed by the busy dots
// when asked; the colour is normal again afterwards.
void show_analysis_status(int column, int blank_count, std::string_view text, bool dots);

}  // namespace qex
