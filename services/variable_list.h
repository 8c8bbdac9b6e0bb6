#pragma once
// Variable lists: typed as numbers and ranges ("5 7-9 2"), entered below the
// variables window, and the full-screen list of the variable names.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/fixed_text.h"

namespace qex {

inline constexpr int LIST_ROW_WIDTH = 76;
inline constexpr int LIST_TEXT_LENGTH = 2 * LIST_ROW_WIDTH;
inline constexpr int LIST_PROMPT_LENGTH = 72;
inline constexpr int LIST_ERROR_COLUMN = 69;
inline constexpr int LIST_ERROR_WIDTH = 11;
inline constexpr std::string_view DEFAULT_LIST_PROMPT = "Enter variable list (eg: 5 7-9 2 <cr>)";

// The list errors 1 to 7, shown beside the list after a beep.
inline constexpr int LIST_ERROR_COUNT = 7;
extern const std::array<std::string_view, LIST_ERROR_COUNT> ListErrorTexts;

struct VariableListEntryRecord {
  FixedText<LIST_TEXT_LENGTH> text;  // as typed, two rows of 76
  FixedText<LIST_PROMPT_LENGTH> prompt;
  int16_t prompt_length = 0;
  int16_t state = 0;  // 0 until the editor's key hint has been shown
};
extern VariableListEntryRecord VariableListEntry;

// The default prompt, an empty list text.
void reset_variable_list_entry();

// The list typed at (row + 1, 3) below a frame at row - 1, the variables window
// above; names: 8 characters per variable.  0 with the list, 1 on Esc.
int enter_variable_list(std::span<const uint8_t> names, int row, std::span<int16_t> list, int16_t& count,
                        int16_t max_count, int16_t largest);

// The variables a results file carries over with its new ones: the list
// sorted ascending by exchanges of neighbours; a variable listed twice is
// refused (one beep and the text below) and the list asked again.  0 with the
// list, 1 on Esc.
inline constexpr std::string_view LIST_ONCE_ONLY_TEXT = " Each variable in the list can only appear once.  ";
int enter_ascending_variable_list(std::span<const uint8_t> names, int row, std::span<int16_t> list,
                                  int16_t& count, int16_t max_count, int16_t largest);

// Edits the text at (row, col) and parses it on Enter.  state: 0 shows the
// editor's key hint first.  0 parsed, 1 F10 pressed, 3 Esc (count 0).
int parse_variable_list(int16_t& cursor, int16_t& text_end, std::span<int16_t> list, int16_t& count,
                        int16_t max_count, int16_t largest, std::span<char> text, int16_t& state, int row,
                        int col, int field_length, int row_width);

// The character at the position (from 1); the position advances.
char next_list_char(int16_t& position, std::span<const char> text);

// The scan of a list text up to its end (the position after its last
// character): 0 parsed; LIST_REWRITTEN when a "*" rewrote the text as the whole
// range; else the error 1 to 7, its position in error_position.
inline constexpr int LIST_REWRITTEN = -1;
int scan_variable_list(std::span<char> text, int16_t& text_end, std::span<int16_t> list, int16_t& count,
                       int16_t max_count, int16_t largest, int16_t& error_position);

// The full-screen list of the variable names registered for the function-key
// menu.
void review_variable_list();

}  // namespace qex
