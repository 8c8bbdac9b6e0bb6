#pragma once
// Which tools of the function-key menu the current panel offers, and the
// fields under edit that the global keys (F1 file list, F10 variable window)
// fill in for the line editor.
#include <array>
#include <cstdint>
#include <span>

namespace qex {

inline constexpr uint8_t OPTION_OFFERED = 0x81;
inline constexpr uint8_t OPTION_WITHDRAWN = 0x00;
inline constexpr int OPTION_COUNT = 10;
inline constexpr int OPTION_MACRO_REVIEW = 2;
inline constexpr int OPTION_FUNCTION_KEY_MENU = 9;
inline constexpr int OPTION_NAME_REVIEW = 10;
// Every module program offers options 1 to 6, 8 and 9 and keeps help in force.
inline constexpr uint16_t MODULE_OPTION_MASK = 0x37F;

struct OptionFlagsRecord {
  // Option k at index k - 1: OPTION_OFFERED, or 0 when withdrawn.
  std::array<uint8_t, OPTION_COUNT> options{};
  // The text the line editor is editing, so that the global keys can fill it.
  std::span<char> field_under_edit;
  // Set while a file name is edited: that field's text-end word.
  int16_t* file_name_marker = nullptr;
  // Linear address of the open data file's variable-name table (8 characters a name), 0 when none.
  uint32_t variable_names = 0;
  // Set while a variable number is edited: that field's text-end word.
  int16_t* variable_number_marker = nullptr;

  uint8_t& option(int k) { return options[static_cast<size_t>(k - 1)]; }
  uint8_t option(int k) const { return options[static_cast<size_t>(k - 1)]; }
  bool offered(int k) const {
    return k >= 1 && k <= OPTION_COUNT && options[static_cast<size_t>(k - 1)] != 0;
  }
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
