#include "frame/function_key_menu.h"

#include "frame/option_flags.h"
#include "frame/prompts.h"

namespace qex {

namespace {

// The menu and its tools are not part of the frame yet: each says so, as an
// option that the panel does not offer would.  The key that clears the
// message comes straight from the keyboard: Ctrl+End is also taken while a
// recorded macro waits to be saved, when the key reader has no keys to give.
void not_available() {
  const std::string_view text = message_text(9);
  show_message_with_prompt(static_cast<int>(text.size()), text, 0);
}

}  // namespace

void run_function_key_menu() {
  not_available();
}

int pick_file_from_list() {
  if (OptionFlags.file_name_marker == nullptr) return 0;
  not_available();
  return 2;
}

void review_macros() {
  not_available();
}

}  // namespace qex
