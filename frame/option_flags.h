#pragma once
// What the function-key menu offers at the moment, and the fields that its
// tools and the key reader's global keys may fill while a text is edited.
#include <array>
#include <cstdint>
#include <span>

namespace qex {

inline constexpr int OPTION_COUNT = 10;
inline constexpr uint8_t OPTION_OFFERED = 0x81;
inline constexpr uint8_t OPTION_WITHDRAWN = 0x00;
// The menu's own item: the more-help key F9.
inline constexpr int OPTION_MORE_HELP = 9;

struct OptionFlagsRecord {
  // Option k (1 to 10) is options[k - 1]: OPTION_OFFERED or OPTION_WITHDRAWN
  // (bit 0 of the tenth, the review of variable names, is switched on its own).
  std::array<uint8_t, OPTION_COUNT> options{};
  // The text of the field under edit (the line editor registers it, so that
  // the function-key tools can put a file name or a variable number there).
  std::span<uint8_t> field_under_edit;
  // Set while a file name is edited: the editing dialog's text-end word.
  int16_t* file_name_marker = nullptr;
  // Linear address of the open data file's variable-name table (8 characters
  // a variable); 0 when there is none.
  uint32_t variable_names = 0;
  // Set while a variable number is edited: that field's text-end word.
  int16_t* variable_number_marker = nullptr;

  uint8_t& option(int k) { return options[static_cast<size_t>(k - 1)]; }
};
extern OptionFlagsRecord OptionFlags;

}  // namespace qex
