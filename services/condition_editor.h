#pragma once
// The condition editor screen at the bottom of the screen, the editing and
// compiling of a case-selection condition, and the start panel's switch of
// the case selection ("F8 - select:").
#include <cstdint>
#include <span>
#include <string_view>

namespace qex {

inline constexpr int CONDITION_HELP_LINES = 8;
inline constexpr int CONDITION_HELP_LENGTH = 68;
// Help line n (1 to 8).
std::string_view condition_help_line(int n);

// The key line of the editor at the row: F8, F9 and F10 with their keys in
// the hot-key role.
void show_condition_keys(int row);
// " INCLUDE if: " or " exclude IF: " on the editor's top frame line (row).
void show_include_label(int row, uint8_t include);
// The last row: with index n >= 0 help line n + 1 and "   [F1-more]" (index
// then moves on to the next line), with -n the text of error n.
void show_condition_help(int16_t& index);

// The editor screen on the last six rows: the text edited in two rows of
// row_width.  F8 switches the include flag, F1 and F9 show the next help line,
// F10 the variables window above the editor.  index: n >= 0 shows help line
// n + 1 (and moves on), -n the text of error n.  accepted 1 after Enter, 0
// after Esc.
void edit_condition_text(uint8_t& include, uint8_t& accepted, int16_t& index, std::span<const uint8_t> names,
                         int16_t variables, std::span<uint8_t> text, int field_length, int16_t& text_end,
                         int16_t& cursor, int row_width);

// Edits, tokenizes and compiles the SelectionCondition until the user accepts
// a condition that compiles (it is then unsaved) or abandons it (it is then
// empty).  A condition marked "?" is compiled silently instead.
void run_condition_editor(int16_t variables, std::span<const uint8_t> names);

// The start panel's selection switch on the row: off, or on with the choice
// of editing a condition or loading one from a condition file.
void toggle_case_selection(int row, std::span<const uint8_t> names, uint8_t& panel_changed,
                           uint8_t& condition_changed);

}  // namespace qex
