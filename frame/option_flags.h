#pragma once
// Which options the function-key menu offers, and the addresses through which
// its tools and the key reader reach the field or table in use.
#include <array>
#include <cstdint>

namespace qex {

inline constexpr uint8_t OPTION_OFFERED = 0x81;
inline constexpr int OPTION_COUNT = 10;

struct OptionFlagsRecord {
  std::array<uint8_t, OPTION_COUNT> flags{};
  // Linear addresses; 0 = none.
  uint32_t field_under_edit = 0;
  uint32_t file_name_marker = 0;
  uint32_t variable_names = 0;  // the variable-name table of the open data file
  uint32_t variable_number_marker = 0;
};
extern OptionFlagsRecord OptionFlags;

void reset_option_flags();

}  // namespace qex
