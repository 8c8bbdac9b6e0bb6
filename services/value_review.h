#pragma once
// The review of the distinct values of one variable over the (selected) cases,
// as a sorted pick list with their value labels.
#include <cstdint>
#include <string_view>

namespace qex {

// The review's buffer holds a value area of the caller's size followed by
// room for one case vector (the case-number slot and 300 values of 8 bytes).
inline constexpr uint32_t REVIEW_CASE_VECTOR_BYTES = 8 + 300 * 8;

// Result keys: no value (or a read error or interruption), Esc; otherwise 1,
// plus 2 when the chosen value has a label, plus 4 when it has a long label.
inline constexpr int8_t REVIEW_NO_VALUES = -2;
inline constexpr int8_t REVIEW_LEFT = -1;

// Reviews variable `variable` (its 8-character name shown in the title) with
// the buffer at linear address `buffer`: value_area_size bytes of values, the
// case vector behind them.  With `keep` set the values of the previous review
// still in the buffer are shown again.  A chosen value is handed over in the
// print line: its label in columns 1-8, the value as a 32-bit real in 9-12,
// the long label's length in 13 and its text from 14.
void review_variable_values(uint8_t selectable, uint8_t keep, int16_t variable, std::string_view name,
                            uint32_t buffer, uint32_t value_area_size, int top_row, int left_column,
                            int max_height, int8_t& result_key);

}  // namespace qex
