#pragma once
// Numeric entry fields and the range checks that answer beside a field.
#include <cstdint>
#include <span>

namespace qex {

// Edits an integer in a field of field_length columns at (row, col), starting
// from value, until Esc (1, value unchanged) or a number from -32767 to 32767
// (0, stored in value).  Errors are shown at (error_row, error_col).
int enter_integer_value(int row, int col, int field_length, int16_t& cursor, int16_t& text_end,
                        int label_mode, int keys_hint, int keys_hint_row, int keys_hint_col, int error_row,
                        int error_col, int format, std::span<uint8_t> label, int16_t& value);

// " TOO  SMALL " below low, " TOO  LARGE " above high, in the highlight role at
// (row, col) with one beep: 1.  In range nothing is written: 0.
int check_int_range_at(int row, int col, int16_t value, int16_t low, int16_t high);
int check_long_range_at(int row, int col, int32_t value, int32_t low, int32_t high);

}  // namespace qex
