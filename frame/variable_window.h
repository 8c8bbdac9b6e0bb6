#pragma once
// The variables window: the names of the open data file's variables, numbered.
#include <cstdint>
#include <span>

namespace qex {

// From `row`, `height` rows, the names table holding 8 characters per variable.
// With draw_only set it is drawn and the routine returns at once; otherwise it
// stays until Esc.
void show_variable_names(int row, int height, std::span<const uint8_t> names, int16_t count,
                         uint8_t draw_only);

}  // namespace qex
