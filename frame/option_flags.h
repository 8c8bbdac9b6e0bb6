#pragma once
// Which options of the function-key menu are offered, and the fields and
// tables that its tools and the key reader's global keys work on.
#include <array>
#include <cstddef>
#include <cstdint>

namespace qex {

inline constexpr int OPTION_COUNT = 10;
inline constexpr uint8_t OPTION_OFFERED = 0x81;
inline constexpr uint8_t OPTION_WITHDRAWN = 0;
// The options that are not plain menu items.
inline constexpr int OPTION_MACRO_REVIEW = 2;
inline constexpr int OPTION_FUNCTION_MENU = 9;
inline constexpr int OPTION_NAME_REVIEW = 10;
// Every module program offers options 1 to 6, 8 and 9 and keeps help in force.
inline constexpr uint16_t MODULE_OPTION_MASK = 0x37F;

struct OptionFlagsRecord {
  // Option n at index n - 1: 0x81 offered, 0 withdrawn.  Bit 0 of option 10,
  // the review of variable names, is switched on its own while a data file
  // with a table of variable names is open.
  std::array<uint8_t, OPTION_COUNT> flags{};
  // Linear addresses (0 = none):
  uint32_t field_under_edit = 0;        // stored by the line editor, filled by the tools
  uint32_t file_name_marker = 0;        // the open dialog's text-end word while it edits a name
  uint32_t variable_names = 0;          // the open data file's VariableNameTable
  uint32_t variable_number_marker = 0;  // text-end word of a variable-number field under edit

  uint8_t& option(int n) { return flags[static_cast<size_t>(n - 1)]; }
  uint8_t option(int n) const { return flags[static_cast<size_t>(n - 1)]; }
};
extern OptionFlagsRecord OptionFlags;

// The help the function-key menu's help item opens: 0 the general help, n the
// module help at page n.  A negative value withdraws the item.
struct HelpSelectorRecord {
  int16_t page = 0;
};
extern HelpSelectorRecord HelpSelector;

// Bit i (1 to 10) offers option i or withdraws it; bit 0 keeps the help
// selector positive (set) or makes it negative (clear), its size unchanged.
void set_option_flags(uint16_t mask);
void disable_review_key();
// Only while a table of variable names is registered.
void enable_review_key();

void reset_option_flags();

}  // namespace qex
