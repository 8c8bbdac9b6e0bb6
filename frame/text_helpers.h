#pragma once
// Small text and session helpers that write nothing to the screen.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace qex {

// out = 1 + the position of the last character that is neither blank nor NUL
// among the first n (1 for an empty text).
void find_text_end(std::string_view text, int n, int& out);
// Copies the first n characters from the first to the last non-blank one into
// out and returns that length; 0, out untouched, when all are blank.
int copy_trimmed_text(int n, std::string_view text, std::span<char> out);
uint8_t upcase_char(uint8_t ch);
uint8_t downcase_char(uint8_t ch);
// out = the upper-cased character at position (1-based) and position moves on;
// past end (inclusive) out is CR and position stays.
void next_upcase_char(std::string_view text, int unused, int& position, int end, uint8_t& out);
void upcase_print_line(int first, int last);
// Blanks the print line, then fills its columns 1 to n with the rule character.
void fill_print_line(int n);
// The 40-character name followed by a NUL, as names are handed to DOS.
void make_c_name(std::string_view name, std::array<char, 41>& out);
// Setting word n + 3 of settings line 5 (1 the condition-file state, 3 the report style).
int16_t get_session_setting(int n);
// 1 while a case-selection condition is in force, else 0.
uint8_t get_selection_flag();
// Seconds since midnight, hundredths scaled by divisor; the last seconds
// before midnight are waited out so that a time measured across it cannot go back.
void seconds_since_midnight(float divisor, float& out);
// Clears the 20-byte info record and gives n variables the display format 6.3.
void set_default_var_formats(int n, std::span<uint8_t> formats, std::span<uint8_t, 20> info);

}  // namespace qex
