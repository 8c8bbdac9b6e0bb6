// Stand-in for the numeric entry until the line editor is in: digits, minus and
// Backspace edit the field (the first key typed replaces the start value),
// Enter takes it, Esc leaves it.  While a variable-number field is registered,
// F10 lets the user pick a variable and puts its number into the field, as the
// key reader will do for every edit.
#include "frame/input_boxes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "frame/column_list.h"
#include "frame/key_reader.h"
#include "frame/option_flags.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"

namespace qex {

namespace {

constexpr std::string_view TOO_SMALL = " TOO  SMALL ";
constexpr std::string_view TOO_LARGE = " TOO  LARGE ";
constexpr std::string_view CORRECT_IT = " CORRECT IT ";
constexpr uint8_t SCAN_F10 = 0x44;

void show_range_error(int row, int col, std::string_view text) {
  set_attr_highlight();
  write_text_at(row, col, static_cast<int>(text.size()), text);
  set_attr_normal();
  beep_times(1);
}

std::string_view trimmed_text(std::span<const char> text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && text[first] == ' ') ++first;
  while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\0')) --last;
  return {text.data() + first, last - first};
}

// Up to the last character that is neither blank nor NUL.
size_t text_length(std::span<const char> text) {
  size_t n = text.size();
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
  return n;
}

// The variables window of F10 over the registered name table: 1 when a
// variable was chosen and written into the field.
int pick_variable_into_field(std::span<char> field) {
  const int count = Session.variable_count;
  if (count <= 0 || OptionFlags.variable_names == 0) return 0;
  int chosen = 0;
  do {
    pick_from_column_list(1, 1, 80, std::min(23, (count - 1) / 8 + 1) + 2, OptionFlags.variable_names, 8,
                          count, chosen);
  } while (chosen < 0);
  if (chosen == 0) return 0;
  std::array<char, 12> digits{};
  std::snprintf(digits.data(), digits.size(), "%3d", chosen);
  std::fill(field.begin(), field.end(), ' ');
  std::copy_n(digits.begin(), std::min<size_t>(3, field.size()), field.begin());
  if (OptionFlags.variable_number_marker) *OptionFlags.variable_number_marker = 4;
  return 1;
}

}  // namespace

int check_long_range_at(int row, int col, int32_t value, int32_t low, int32_t high) {
  if (value < low) {
    show_range_error(row, col, TOO_SMALL);
    return 1;
  }
  if (value > high) {
    show_range_error(row, col, TOO_LARGE);
    return 1;
  }
  return 0;
}

int check_int_range_at(int row, int col, int16_t value, int16_t low, int16_t high) {
  return check_long_range_at(row, col, value, low, high);
}

int enter_integer_value(int row, int col, int field_length, int16_t& cursor, int16_t& text_end, int, int, int,
                        int, int error_row, int error_col, int, std::span<uint8_t>, int16_t& value) {
  std::array<char, 16> buffer{};
  const size_t length = static_cast<size_t>(std::clamp(field_length, 2, static_cast<int>(buffer.size())));
  std::span<char> text(buffer.data(), length);
  std::fill(text.begin(), text.end(), ' ');
  std::array<char, 16> start{};
  const int n = std::snprintf(start.data(), start.size(), "%d", value);
  std::copy_n(start.begin(), std::min<size_t>(static_cast<size_t>(n), length - 1), text.begin());
  OptionFlags.field_under_edit = text;
  bool replace = true;
  auto draw = [&] {
    set_attr_bright();
    write_text_at(row, col, static_cast<int>(length), std::string_view(text.data(), length));
    set_attr_normal();
  };
  auto finish = [&](int result) {
    OptionFlags.field_under_edit = {};
    const int end = static_cast<int>(text_length(text)) + 1;
    text_end = static_cast<int16_t>(end);
    cursor = static_cast<int16_t>(end);
    return result;
  };
  for (;;) {
    draw();
    const uint8_t ch = read_key_with_macros();
    if (ch == 27) return finish(1);
    if (ch == 0) {
      if (read_key_with_macros() == SCAN_F10 && OptionFlags.variable_number_marker) {
        pick_variable_into_field(text);
        replace = false;
      }
      continue;
    }
    if (ch == 13) {
      const std::string_view typed = trimmed_text(text);
      int32_t number = 0;
      const auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), number);
      if (typed.empty() || error != std::errc{} || end != typed.data() + typed.size()) {
        show_range_error(error_row, error_col, CORRECT_IT);
        continue;
      }
      if (check_long_range_at(error_row, error_col, number, -32767, 32767) != 0) continue;
      value = static_cast<int16_t>(number);
      return finish(0);
    }
    const size_t used = text_length(text);
    if (ch == 8) {
      if (used > 0) text[used - 1] = ' ';
      replace = false;
      continue;
    }
    if ((ch >= '0' && ch <= '9') || ch == '-') {
      if (replace) std::fill(text.begin(), text.end(), ' ');
      const size_t at = replace ? 0 : used;
      replace = false;
      if (at < length - 1) text[at] = static_cast<char>(ch);
    }
  }
}

}  // namespace qex
