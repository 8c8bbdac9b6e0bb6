#pragma once
// What the cluster analyses show while they work: status texts on the panel
// cursor row, blinking busy dots, an error on the bottom row that waits for a
// key, the tidied start panel, and the names of cases.
#include <cstdint>
#include <string_view>

#include "platform/fixed_text.h"

namespace qex {

// Blanks `blank_count` columns of the panel cursor row from `column`, then
// writes the text there in the highlight colour, followed by the busy dots
// when asked; the colour is normal again afterwards.
void show_analysis_status(int column, int blank_count, std::string_view text, bool dots);
// "... " at the current position in the current colour, blinking.
void show_busy_dots_here();
// The text on the bottom row in the message colour, "  Press any key..."
// behind it; waits for one key and puts the row back.
void show_error_text_and_wait(std::string_view text);
// Clears the choice marks and the status row of the start panel and closes
// the panel with a double rule across row 17.
void tidy_start_panel();
// The name of case n of the open data file, blank when the file has no case
// names or n is no case of it.
void read_object_case_name(int32_t case_number, FixedText<20>& name);

}  // namespace qex
