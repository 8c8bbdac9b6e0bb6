#pragma once
// The directory picker of file-name fields: lists the files that the field's
// pattern names and puts the chosen one into the field under edit.
namespace qex {

// 1 when a name was placed into the registered field, 2 when the list was
// left with Esc or one of its error messages was shown, 0 when no field was
// registered.
int pick_file_from_list();

}  // namespace qex
