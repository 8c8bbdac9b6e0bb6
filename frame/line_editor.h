#pragma once
// The one routine by which every typed text is edited, in a field of fixed
// length that may wrap over several screen rows.
#include <cstdint>
#include <span>

namespace qex {

// mode: below 0 the first printable key replaces the whole text when the
// cursor starts at 1; 0 draws the field before editing; above 0 does not.
// exit_key: the character of the key that ended the edit, or its scan code
// x 256 for an extended key.  Positions count from 1; the field has
// field_length positions (text[0] is position 1), the last one kept for the
// caller's end marker; row_width positions go on a screen row.  text_end is
// the position after the last character that is neither blank nor NUL.
void edit_text_field(int16_t& mode, uint16_t& exit_key, int row, int col, std::span<char> text,
                     int field_length, int row_width, int16_t& cursor, int16_t& text_end);

}  // namespace qex
