/*
 * Lets the user type a list of variable numbers such as "1-5 8" and turns it into an array.
 * enter_variable_list draws the screen and calls parse_variable_list, which alternates between
 * editing and scan_variable_list until the text is valid or the user leaves. Text positions count
 * from 1, and text_end is the position just behind the last character. The text, prompt and hint
 * state live in VariableListEntry and outlast a single entry. A further entry point sorts the list
 * and refuses duplicates, and another only displays the variable names.
 */
#include "services/variable_list.h"

#include <algorithm>
#include <string>

#include "frame/far_memory.h"
#include "frame/line_editor.h"
#include "frame/option_flags.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/variable_window.h"
#include "frame/window_stack.h"
#include "services/analysis_helpers.h"

namespace qex {

// Indexed by the error code of scan_variable_list less 1, so the order must match the codes there.
// The last text is split because the letter a would otherwise be read as part of the hex escape.
const std::array<std::string_view, LIST_ERROR_COUNT> ListErrorTexts = {
    " UNEXP. \"-\"",
    " UNEXP. \"-\"",
    " CHARACTER ",
    " TOO LARGE ",
    " TOO SMALL ",
    " TOO MANY  ",
    "b\xF3"
    "a IN: a-b",
};

VariableListEntryRecord VariableListEntry;

void reset_variable_list_entry() {
  VariableListEntry = VariableListEntryRecord{};
  VariableListEntry.prompt.assign(DEFAULT_LIST_PROMPT);
  VariableListEntry.prompt_length = static_cast<int16_t>(DEFAULT_LIST_PROMPT.size());
}

namespace {

constexpr uint16_t EXIT_ENTER = 13;
constexpr uint16_t EXIT_ESC = 27;
// An extended key, with its scan code in the high byte and 0 in the low one.
constexpr uint16_t EXIT_F10 = 68 * 256;
constexpr int KEY_HINT_COLUMN = 20;

// What stands before the scan position; a dash is only accepted after SINGLE.
enum class Last { NOTHING, SINGLE, RANGE };

// The whole range as text: "1-m", "1" for one variable, nothing for none.
void write_whole_range(std::span<char> text, int16_t max_count, int16_t largest, int16_t& text_end) {
  const int m = std::min(max_count, largest);
  std::string range = m > 1 ? "1-" + std::to_string(m) : m == 1 ? "1" : "";
  std::fill(text.begin(), text.end(), ' ');
  std::copy_n(range.begin(), std::min(range.size(), text.size()), text.begin());
  // One past the last character: "1-25" gives 5.
  text_end = static_cast<int16_t>(std::min(range.size(), text.size()) + 1);
}

void draw_list_text(int row, int col, std::span<const char> text, int field_length, int row_width) {
  set_attr_bright();
  // Position field_length itself is not drawn. A field of 11 with rows of 5 shows positions 1-5
  // and 6-10.
  for (int p = 1; p < field_length && p <= static_cast<int>(text.size()); p += row_width) {
    const int n = std::min(row_width, field_length - p);
    write_text_at(row + (p - 1) / row_width, col, n,
                  std::string_view(text.data() + p - 1, std::min<size_t>(n, text.size() - (p - 1))));
  }
  set_attr_normal();
}

void draw_list_frame(int row) {
  set_attr_frame();
  draw_frame(row - 1, 1, 80, 4, FRAME_DOUBLE);
  set_attr_highlight();
  write_text_at(row - 1, 2, 12, " VAR. LIST: ");
  set_attr_normal();
}

}  // namespace

// position moves on even outside the text, where a blank is returned, so a scan loop always makes
// progress.
char next_list_char(int16_t& position, std::span<const char> text) {
  const int16_t p = position++;
  return p >= 1 && static_cast<size_t>(p) <= text.size() ? text[static_cast<size_t>(p - 1)] : ' ';
}

// One pass over the text: "3-5 9" gives 3, 4, 5, 9. The result is 0, an error code from 1 to 7
// with error_position at the spot, or LIST_REWRITTEN after a star. On an error the list may
// already be partly filled.
int scan_variable_list(std::span<char> text, int16_t& text_end, std::span<int16_t> list, int16_t& count,
                       int16_t max_count, int16_t largest, int16_t& error_position) {
  const int16_t limit = static_cast<int16_t>(std::min<size_t>(std::max<int16_t>(max_count, 0), list.size()));
  count = 0;
  Last last = Last::NOTHING;
  bool in_range = false;
  int32_t number = -1;  // none being read
  int16_t number_at = 0;
  auto fail = [&](int code, int16_t at) {
    error_position = at;
    return code;
  };
  auto append = [&](int32_t v) {
    if (count >= limit) return false;
    list[static_cast<size_t>(count++)] = static_cast<int16_t>(v);
    return true;
  };
  // The number just read ends a range or stands alone.
  auto finish_number = [&]() -> int {
    if (number < 0) return 0;
    const int32_t value = number;
    number = -1;
    if (in_range) {
      // The start of the range was stored as a single number before the dash, so only the numbers
      // after it are added.
      const int32_t start = list[static_cast<size_t>(count - 1)];
      // A range must rise: both "5-3" and "5-5" are refused.
      if (value <= start) return fail(7, number_at);
      for (int32_t v = start + 1; v <= value; ++v)
        if (!append(v)) return fail(6, number_at);
      in_range = false;
      last = Last::RANGE;
    } else {
      if (!append(value)) return fail(6, number_at);
      last = Last::SINGLE;
    }
    return 0;
  };
  int16_t position = 1;
  while (position < text_end) {
    const int16_t at = position;
    const char c = next_list_char(position, text);
    if (c >= '0' && c <= '9') {
      // A full list is reported at the first digit of the number too many, not after it has been
      // read.
      if (count >= limit && number < 0) return fail(6, at);
      if (number < 0) number = 0, number_at = at;
      number = number * 10 + (c - '0');
      // Tested after each digit, so the number cannot overflow however many digits are typed.
      if (number > largest) return fail(4, at);
      // Also refuses a leading zero: "05" fails at its first digit.
      if (number == 0) return fail(5, at);
      continue;
    }
    if (const int e = finish_number()) return e;
    // Blanks leave last and in_range alone, so "3 - 5" means the same as "3-5".
    if (c == ' ') continue;
    if (count >= limit) return fail(6, at);
    if (c == '-') {
      if (in_range) return fail(1, at);
      // Catches a dash with no number before it, as in "-5", and one after a finished range, as in
      // "3-5-7".
      if (last != Last::SINGLE) return fail(2, at);
      in_range = true;
      last = Last::NOTHING;
    } else if (c == '*') {
      // The star replaces the whole text, whatever else was typed. The list is emptied, so the
      // caller has to scan the new text.
      write_whole_range(text, max_count, largest, text_end);
      count = 0;
      return LIST_REWRITTEN;
    } else {
      return fail(3, at);
    }
  }
  return finish_number();
}

// Returns 0 with a valid list, 1 for F10 and 3 for Esc, which also empties the list. Errors do not
// leave the loop.
int parse_variable_list(int16_t& cursor, int16_t& text_end, std::span<int16_t> list, int16_t& count,
                        int16_t max_count, int16_t largest, std::span<char> text, int16_t& state, int row,
                        int col, int field_length, int row_width) {
  const int error_row = row + 2;
  for (;;) {
    if (state == 0) {
      show_edit_keys_hint(error_row, KEY_HINT_COLUMN);
      state = 1;
    }
    int16_t mode = -1;
    uint16_t exit_key = 0;
    edit_text_field(mode, exit_key, row, col, std::span<uint8_t>(reinterpret_cast<uint8_t*>(text.data()), text.size()), field_length, row_width, cursor, text_end);
    if (exit_key == EXIT_F10) return 1;
    if (exit_key == EXIT_ESC) {
      count = 0;
      return 3;
    }
    if (exit_key != EXIT_ENTER) continue;
    blank_columns_at(error_row, LIST_ERROR_COLUMN, LIST_ERROR_WIDTH);
    int16_t error_at = 1;
    const int result = scan_variable_list(text, text_end, list, count, max_count, largest, error_at);
    if (result == 0) return 0;
    // The written-out range is shown and needs another Enter, so the user can still change it.
    if (result == LIST_REWRITTEN) {
      draw_list_text(row, col, text, field_length, row_width);
      cursor = text_end;
      continue;
    }
    beep_times(1);
    set_attr_highlight();
    write_text_at(error_row, LIST_ERROR_COLUMN, LIST_ERROR_WIDTH,
                  ListErrorTexts[static_cast<size_t>(result - 1)]);
    set_attr_normal();
    // Editing resumes at the character that caused the error.
    cursor = error_at;
  }
}

// Returns 0 with a list and 1 after Esc. F10 shows the names and then returns to the same text and
// cursor position.
int enter_variable_list(std::span<const uint8_t> names, int row, std::span<int16_t> list, int16_t& count,
                        int16_t max_count, int16_t largest) {
  VariableListEntryRecord& e = VariableListEntry;
  const int window_height = row - 4;
  clear_to_bottom(row - 3);
  if (window_height >= 3) show_variable_names(1, window_height, names, Session.variable_count, 1);
  draw_list_frame(row);
  blank_columns_at(row + 3, LIST_ERROR_COLUMN, LIST_ERROR_WIDTH);
  int16_t cursor = 1;
  int16_t text_end = 1;
  // Editing works directly on the record's text, so it is still there after the return.
  std::span<char> text(e.text.data(), LIST_TEXT_LENGTH);
  draw_list_text(row + 1, 3, text, LIST_TEXT_LENGTH, LIST_ROW_WIDTH);
  for (;;) {
    blank_columns_at(row + 3, 1, 40);
    write_hot_text_at(row + 3, 1, 4, 16, " F10 - var.names");
    set_attr_normal();
    // The length is clamped before the cast, as a negative one would become a huge size.
    write_text_at(row - 2, 1, LIST_PROMPT_LENGTH,
                  e.prompt.view().substr(
                      0, static_cast<size_t>(std::clamp<int>(e.prompt_length, 0, LIST_PROMPT_LENGTH))));
    const int result = parse_variable_list(cursor, text_end, list, count, max_count, largest, text, e.state,
                                           row + 1, 3, LIST_TEXT_LENGTH, LIST_ROW_WIDTH);
    if (result == 3) return 1;
    if (result == 0) return 0;
    blank_columns_at(row + 3, 1, 40);
    draw_list_frame(row);
    if (window_height >= 3) show_variable_names(1, window_height, names, Session.variable_count, 0);
  }
}

void review_variable_list() {
  const int16_t n = Session.variable_count;
  if (OptionFlags.variable_names == 0 || n < 1) return;
  const std::span<uint8_t> names =
      set_arg_to_linear(OptionFlags.variable_names, static_cast<uint32_t>(n) * 8);
  if (names.empty()) return;
  push_whole_screen();
  constexpr std::string_view title = "V A R I A B L E  L I S T";
  write_text_at(2, 28, static_cast<int>(title.size()), title);
  set_attr_frame();
  draw_frame(1, 1, 80, 3, FRAME_DOUBLE);
  show_variable_names(4, 19, names, n, 0);
  pop_screen_window();
}

// Sorts what was typed, so "7 2-4" gives 2, 3, 4, 7. Returns 0 with a strictly rising list, 1 when
// the user gives up.
int enter_ascending_variable_list(std::span<const uint8_t> names, int row, std::span<int16_t> list,
                                  int16_t& count, int16_t max_count, int16_t largest) {
  for (;;) {
    if (enter_variable_list(names, row, list, count, max_count, largest) != 0) return 1;
    for (bool swapped = true; swapped;) {
      swapped = false;
      for (int16_t i = 1; i < count; ++i)
        if (list[static_cast<size_t>(i - 1)] > list[static_cast<size_t>(i)]) {
          std::swap(list[static_cast<size_t>(i - 1)], list[static_cast<size_t>(i)]);
          swapped = true;
        }
    }
    // Equal numbers are neighbours after the sort. "2-4 3" becomes 2, 3, 3, 4 and sends the user
    // back to the entry.
    bool twice = false;
    for (int16_t i = 1; i < count; ++i)
      twice = twice || list[static_cast<size_t>(i - 1)] == list[static_cast<size_t>(i)];
    if (!twice) return 0;
    beep_times(1);
    show_error_and_wait(LIST_ONCE_ONLY_TEXT, static_cast<int>(LIST_ONCE_ONLY_TEXT.size()));
  }
}

}  // namespace qex
