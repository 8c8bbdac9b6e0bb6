/*
 * Beeps once, then puts the prefixed error text on screen with its full length.
 */
#include "services/graph_programs.h"

#include <string>

#include "frame/prompts.h"

namespace qex {

void show_viewer_error(std::string_view text) {
  beep_times(1);
  std::string line = " QEX:QUILLSCOPE ERROR: ";
  line.append(text);
  show_message_text(static_cast<int>(line.size()), line);
}

}  // namespace qex
