#pragma once
// The dialogs that ask for the name and header text of a new file and open a
// condition or transformation file chosen by the user.
//
// Stand-ins until the file dialogs are in: both are abandoned at once, as if
// the user had pressed Esc.
#include <cstdint>
#include <string_view>

#include "platform/fixed_text.h"

namespace qex {

// Asks for the name of a new file (extension letter as its default) and its
// header text.  0 ready to create, 1 abandoned.
int ask_new_data_file(FixedText<40>& name, FixedText<80>& header, char extension_letter,
                      std::string_view prompt, int prompt_length, int unit);

// Opens a condition file (dialog kind 1) or a transformation file (kind 2)
// chosen by the user, or the one named when name_given is set, and loads it.
// 0 opened and loaded, 1 abandoned or not loadable (the name blanked), 2
// refused by the file check.
int select_data_file(FixedText<80>& header, FixedText<40>& name, int kind, int row, int unit,
                     uint8_t name_given);

}  // namespace qex
