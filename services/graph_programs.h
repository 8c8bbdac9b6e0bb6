#pragma once
// The hand-off of a graph to the package's graph programs: the state loop over
// the full graph system, the simple viewer, and their error box.
#include <string_view>

namespace qex {

// One beep and " QEX:QUILLSCOPE ERROR: " followed by the text on the bottom
// line, until a key is pressed.
void show_viewer_error(std::string_view text);

}  // namespace qex
