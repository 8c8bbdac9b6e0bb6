#pragma once
// The entry of two variable lists from one pool of variables, for example the
// two halves of a scale: a full-screen dialog with the pool's names above and
// one framed field per list below, each typed as numbers and ranges
// ("5 7-9 2").  The reliability, canonical and lag programs take their two
// lists through it.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/fixed_text.h"

namespace qex {

// The dialog's messages on row 24, 30 characters each.
inline constexpr std::string_view LIST_MESSAGE_NONE = "                              ";
inline constexpr std::string_view LIST_MESSAGE_NOT_VALID = " This is not a valid variable ";
inline constexpr std::string_view LIST_MESSAGE_TWICE = "   Variable selected twice    ";
inline constexpr std::string_view LIST_MESSAGE_DUPLICATE_1 = " Duplicate variables in list 1";
inline constexpr std::string_view LIST_MESSAGE_DUPLICATE_2 = " Duplicate variables in list 2";
inline constexpr std::string_view LIST_MESSAGE_TOO_MANY = "      Too many variables      ";
inline constexpr std::string_view LIST_MESSAGE_INVALID_RANGE = " Invalid specification of list";
inline constexpr std::string_view LIST_MESSAGE_ZERO = "  0 is not a valid variable   ";
inline constexpr std::string_view LIST_MESSAGE_NUMBERS_ONLY = "  Only numbers are allowed    ";
inline constexpr std::string_view LIST_MESSAGE_DASH = " Dash (-) not allowed here    ";
inline constexpr std::string_view LIST_WARNING_DUPLICATES_1 =
    " WARNING: Duplicate variables in variable list 1 are ignored ";
inline constexpr std::string_view LIST_WARNING_DUPLICATES_2 =
    " WARNING: Duplicate variables in variable list 2 are ignored ";

// The longest typed line: two screen rows of 76.
inline constexpr int TWO_LIST_LINE_ROOM = 152;

// The two typed lines, kept between visits of the fields and between calls.
struct TwoListLinesRecord {
  std::array<FixedText<TWO_LIST_LINE_ROOM>, 2> lines;
};
extern TwoListLinesRecord TwoListLines;

// When the line editor ended with Enter on Up or Down (scan 72 or 80), the key
// becomes that scan code times 256.
void map_field_exit_key(uint16_t& key);

// Accepts the number (accepted = 1) only when it is in the pool (by absolute
// value), not yet in the list being edited (its first `entered` entries) and
// not in the other list; else the message says why.
void classify_list_variable(int32_t number, std::span<const int16_t> pool, std::span<const int16_t> list1,
                            std::span<const int16_t> list2, int16_t count1, int16_t count2, uint8_t& accepted,
                            std::string_view& message, int list_number, int16_t entered);

// The first n characters of the text become blanks.
void blank_leading_chars(std::span<char> text, int n);
// Character i (from 1) of the text into the destination; i advances.
void take_next_char(std::string_view text, int& i, char& destination);

// What checking one typed line gave.
struct ListCheck {
  std::string_view message;         // LIST_MESSAGE_NONE when the line was accepted
  int stop = 1;                     // the position where the check stopped
  bool star = false;                // a "*" asked for the whole range of the pool
  bool skipped_duplicates = false;  // range members in the other list were skipped
  int16_t count = 0;                // the entries of the accepted list
};

// Checks positions 1 to end - 1 of the line for list `list_number` (1 or 2)
// with at most `maximum` entries, appending accepted numbers to `list`; the
// other list is the one given.  On a refusal the count is 0.
ListCheck check_list_line(std::string_view line, int end, std::span<const int16_t> pool, int list_number,
                          int16_t maximum, std::span<int16_t> list, std::span<const int16_t> other,
                          int16_t other_count);

// The dialog.  pool_names: 8 characters per pool entry, sorted in place with
// the ascending absolute numbers (the caller's numbers stay as they were).
// The lists are the caller's (from their first element), written only by an
// accepted check; field rows and widths (the width includes the end mark).
// 0 both lists entered, 1 left with Esc (both counts 0).
int16_t choose_variable_lists(std::span<uint8_t> pool_names, std::span<const int16_t> pool_numbers,
                              int16_t maximum_1, int16_t maximum_2, std::span<int16_t> list_1,
                              std::span<int16_t> list_2, int row_1, int row_2, int width_1, int width_2,
                              int16_t& count_1, int16_t& count_2, std::string_view title_1,
                              std::string_view title_2);

}  // namespace qex
