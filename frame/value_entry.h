#pragma once
// Number entry fields: the value field that proposes the current value and
// reads a number (or, for a variable with value labels, a label in double
// quotes or a value picked from the F1 review), the integer entry with its
// range messages, the real entry that starts empty, and the range checks
// that write " TOO  SMALL " or " TOO  LARGE " beside a field.
#include <array>
#include <cstdint>

namespace qex {

inline constexpr int VALUE_FORMAT_INTEGER = 0;
// The field starts empty and the number typed is delivered as a
// single-precision real; the caller checks its range.
inline constexpr int VALUE_FORMAT_REAL = 1;

// Longest value field.
inline constexpr int VALUE_FIELD_MAX = 80;
// Columns of the range and error texts.
inline constexpr int VALUE_ERROR_WIDTH = 12;

// The F1 review's value area: the free space of the window pool less what the
// review's own windows and messages need there, and no less than the minimum.
inline constexpr uint32_t REVIEW_WINDOW_RESERVE = 2840;
inline constexpr uint32_t REVIEW_AREA_MINIMUM = 1000;

// The text of the value field; it stays from one call to the next, so that a
// value refused by the caller is edited again as it was typed.
struct ValueFieldRecord {
  std::array<uint8_t, VALUE_FIELD_MAX> text{};
};
extern ValueFieldRecord ValueField;

// The review's buffer: a value area of `size` bytes with room for the case
// vector behind it, in far memory of its own, so that the windows the review
// saves in the window pool never write over the values it reads.
struct ReviewArea {
  uint32_t buffer = 0;
  uint32_t size = 0;
};
// 0 with the buffer taken; 1 when the window pool leaves too little room for
// the review (message 19 " Insufficient space for next window ") or no far
// memory could be had.
int reserve_review_area(ReviewArea& area);
void release_review_area(const ReviewArea& area);

// The value field at (row, column), field_length positions (the last one stays
// empty).  A fresh field (text_end equal to field_length) shows the current
// value first.  Label mode (label_mode set and a variable given): the value is
// a single-precision code, a label in double quotes is translated into its
// code, and F1 reviews the variable's values (a chosen value gives the value
// -variable and the choice in the print line).  0 with the value stored in
// integer_value (integer format) or real_value (label mode, real format); 1 on
// Esc (or a failed label lookup), the values unchanged.
int edit_value_field(int row, int column, int field_length, int16_t& cursor, int16_t& text_end,
                     int label_mode, int keys_hint, int keys_hint_row, int keys_hint_column, int error_row,
                     int error_column, int format, int32_t& integer_value, float& real_value,
                     int16_t variable = 0);

// Repeats the value field until Esc (1) or a value within -32767..32767 (0):
// stored in `value` in the integer format, in `real_value` in label mode.  In
// the real format the field starts empty, the real is stored in `real_value`,
// `value` stays as it was and no range is checked.
int enter_integer_value(int row, int column, int field_length, int16_t& cursor, int16_t& text_end,
                        int label_mode, int keys_hint, int keys_hint_row, int keys_hint_column, int error_row,
                        int error_column, int format, float& real_value, int16_t& value,
                        int16_t variable = 0);
// The real form: an empty field whose number is delivered as a single-precision real.
int enter_real_value(int row, int column, int field_length, int16_t& cursor, int16_t& text_end, int keys_hint,
                     int keys_hint_row, int keys_hint_column, int error_row, int error_column, float& value);

// 1, with " TOO  SMALL " or " TOO  LARGE " at (row, column) in the highlight
// role and one beep, when the value lies outside low..high; else 0.
int check_int_range_at(int row, int column, int16_t value, int16_t low, int16_t high);
int check_long_range_at(int row, int column, int32_t value, int32_t low, int32_t high);

}  // namespace qex
