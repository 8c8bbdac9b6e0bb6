/*
 * Neither function prompts: each returns 1, and select_data_file blanks the name first.
 */
#include "services/file_dialogs.h"

namespace qex {

int ask_new_data_file(FixedText<40>&, FixedText<80>&, char, std::string_view, int, int) {
  return 1;
}

int select_data_file(FixedText<80>&, FixedText<40>& name, int, int, int, uint8_t) {
  name.fill(' ');
  return 1;
}

}  // namespace qex
