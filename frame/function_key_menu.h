#pragma once
// The function-key menu (F9) and the tools that only it and the key reader
// open: the directory picker (F1 in a file-name field), the review of the
// saved macros (Ctrl+End), the DOS command prompt and the file-view prompt.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace qex {

// The menu's items in order: the option of OptionFlags each one needs.
inline constexpr int FUNCTION_KEY_MENU_ITEM_COUNT = 8;
inline constexpr std::array<std::string_view, FUNCTION_KEY_MENU_ITEM_COUNT> FUNCTION_KEY_MENU_ITEMS = {
    "F1  - Quick Editor",    "F3  - call QEX:GRAPH", "F4  - output:",   "F5  - report style:",
    "F6  - edit job header", "F8  - DOS commands",   "F9  - more help", "F10 - review data specs",
};
inline constexpr std::array<int, FUNCTION_KEY_MENU_ITEM_COUNT> FUNCTION_KEY_MENU_OPTIONS = {1, 3, 4, 5,
                                                                                            6, 8, 9, 10};

void run_function_key_menu();
// 1 when a name was placed into the registered field, 2 when the list was
// left with Esc or showed one of its error messages, 0 when no field is registered.
int pick_file_from_list();
void review_macros();

// The directory picker's far block: 12-byte slots, at most 666 names.
inline constexpr int32_t DIRECTORY_BLOCK_BYTES = 8000;
inline constexpr int DIRECTORY_SLOT_BYTES = 12;
inline constexpr std::string_view NO_FILES_FOUND = " No specified files or invalid path  ";
inline constexpr std::string_view WRONG_DISK = " Wrong disk specification or invalid path  ";
inline constexpr std::string_view VIEWER_NOT_LOADED = " QEX: VIEWER cannot be loaded";

// Lists the normal files that match the pattern (a file-name field's text)
// into 12-byte slots of far memory at block: each the DOS name, a dot added
// when it has no extension, zero-filled.  A pattern without "*" or "?" lists
// its directory's files of its extension ("*.*" without one).  The count of
// names; 0 none; -1 a drive letter outside A to Z; -2 the block is full.
int list_directory(std::string_view pattern, uint32_t block, int32_t capacity);
// The pattern centred on the top row of the picker's window; the length of
// its directory part (up to its last "/", "\" or ":").
int show_path_title(int row, std::string_view pattern);

// The command record handed to the command processor: a length byte (text end
// + 3), "/c ", then the text_end - 1 characters typed.
inline constexpr int DOS_COMMAND_TEXT = 75;
using DosCommandRecord = std::array<uint8_t, DOS_COMMAND_TEXT + 5>;
DosCommandRecord build_dos_command(std::span<const uint8_t> text, int text_end);

// Asks on the row above the last for one DOS command (at most 75 characters)
// and runs it; the screen is as it was afterwards.
void ask_dos_command(int16_t cursor, int16_t text_end, std::span<uint8_t> text);
// Asks for the name of a file and shows it through the viewer of its kind.
void ask_file_to_view();
// Shows the named file (40 characters) through the viewer of its kind on a
// saved screen; " QEX: VIEWER cannot be loaded" when none can be started.
void view_file(std::string_view name);

}  // namespace qex
