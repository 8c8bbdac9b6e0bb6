#pragma once
// The dialogs around the package's data files: the name of a new file with
// its header text and the question before an existing file is replaced, the
// opening of a stored condition or transformation file, and the line that
// shows which file was opened.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/fixed_text.h"

namespace qex {

// A blank extension letter leaves the name's extension alone.
inline constexpr char NO_KIND_LETTER = ' ';

// Asks for a file name in a box above the last row, starting from the default
// name (with the extension letter put into its extension).  The name is
// checked and normalised; an invalid one is edited again.  0 name entered, 1
// Esc.
int ask_file_name(const FixedText<40>& default_name, FixedText<40>& name, std::string_view prompt,
                  int prompt_length, char letter);
// " OVERWRITE? (Y/N) " for the named file; answer 1 yes, 0 no.
void confirm_overwrite(const FixedText<40>& name, int& answer);
// Asks for the header text of the named file (a job header when the name is
// blank) in a box at the row, starting from the default header.  0 Enter, 1
// Esc (header unchanged).
int ask_file_header(int row, const FixedText<80>& default_header, FixedText<80>& header,
                    const FixedText<40>& file_name);
// The name and header text of a new file, asked until the name is free or the
// user agrees to replace the file.  The unit is used to look for the file and
// left closed.  0 ready to create, 1 abandoned.
int ask_new_data_file(FixedText<40>& name, FixedText<80>& header, char letter, std::string_view prompt,
                      int prompt_length, int unit);
// Opens and loads a condition file (kind 1) or a transformation file (kind 2)
// on the unit, asking for its name at the row unless name_given is set.  0
// opened and loaded (the header line shown, the unit closed), 1 abandoned or
// not loadable (the name blanked), 2 refused by the file check.
int select_data_file(FixedText<80>& header, FixedText<40>& name, int kind, int row, int unit, int name_given);
// "header of " with the kind keyword and " file: ", the name in the bright
// role, and below it the first 79 characters of the header text.
void show_file_header_line(int row, std::string_view keyword, std::string_view name, std::string_view header);
// The file open on the unit must hold values of the given size (that of the
// data in use).  0 equal; 1 different, after the message " Data Point length
// not common ", the unit's value size set back to the given one.
int check_value_size(int16_t value_size, int unit);

// Makes the output channel ask for its file with the new-file dialog.
void install_file_dialogs();

}  // namespace qex
