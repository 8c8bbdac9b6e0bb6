#pragma once
// The function-key menu (F9) and the tools that only it and the key reader
// open: the directory picker (F1 in a file-name field) and the review of the
// saved macros (Ctrl+End).
namespace qex {

void run_function_key_menu();
// 1 when a name was placed into the registered field, 2 when the list was
// left with Esc or showed one of its error messages, 0 when no field is registered.
int pick_file_from_list();
void review_macros();

}  // namespace qex
