#pragma once
// What the frame's variable windows take from the open data file: its table
// of variable names, their long names, and the review of one variable's values.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/fixed_text.h"

namespace qex {

inline constexpr int VARIABLE_NAME_LENGTH = 8;
inline constexpr int LONG_NAME_LENGTH = 40;

// The VariableNameTable registered for the open data file (8 bytes per
// variable, as many as the session's variable count); empty when none is
// registered.
std::span<const uint8_t> open_file_name_table();

// True while a raw-data file is the input (not a stored matrix).
bool raw_data_in_use();
bool open_file_has_long_names();

// 0 and the long name of variable v, blank-padded; 1 when it has none.
int find_open_file_long_name(int variable, FixedText<LONG_NAME_LENGTH>& name);

// The value review of variable v in the far block at buffer: a value area of
// area_size bytes, then room for one case.  The list stands at (top, left), at
// most max_height rows high, and lets the user pick a value.  The result key
// of the review: 254 no value (or a read error), 255 left with Esc, otherwise
// 1 + 2 (label) + 4 (long label).
int review_open_file_values(int variable, std::string_view name, uint32_t buffer, int32_t area_size, int top,
                            int left, int max_height);

}  // namespace qex
