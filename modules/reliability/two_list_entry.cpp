/*
 * Lets the user type two lists of variable numbers, such as "1-5 8", into two edit fields and
 * checks them against a pool of permitted variables. choose_variable_lists runs the dialog: it
 * sorts the pool, edits one field at a time and passes each finished line to check_list_line. That
 * scanner reads numbers and ranges and asks classify_list_variable whether each number is in the
 * pool and not yet used in either list. The typed text lives in the shared TwoListLines and so
 * outlasts a call, while the counts start from 0 each time. The dialog ends when both lists hold
 * something or the user presses Esc.
 */
#include "modules/reliability/two_list_entry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/key_codes.h"
#include "frame/key_reader.h"
#include "frame/line_editor.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/variable_window.h"

namespace qex {

TwoListLinesRecord TwoListLines;

namespace {

constexpr int SCREEN_ROW = 76;
constexpr int NAME_BYTES = 8;
constexpr int MESSAGE_ROW = 24;
constexpr int CHECK_ROW = 25;
constexpr int PROMPT_ROW = 23;
constexpr int MAXIMUM_COLUMN = 36;
constexpr int ARROW_COLUMN = 30;
constexpr int KEYS_HINT_COLUMN = 41;
constexpr uint8_t ARROW_DOWN = 25;
constexpr uint8_t ARROW_UP = 24;
// Far above what a 16-bit variable number can reach, so a longer entry stays out of the pool, and
// low enough that the next digit cannot overflow 32 bits.
constexpr int32_t NUMBER_CAP = 99999;
constexpr std::string_view CHECKING_TEXT = "Checking variable list; please wait ...";
constexpr std::string_view REVIEW_HINT = " F10-Review Variables ";
constexpr std::string_view FIRST_PROMPT = "Enter vars. in first list; max=  ";
constexpr std::string_view SECOND_PROMPT = "Enter vars. in second list; max=";
constexpr std::string_view PLEASE_WAIT = "Please wait";

// The clamp keeps the search inside the list when count is negative or larger than the list.
bool contains(std::span<const int16_t> list, int16_t count, int32_t number) {
  const auto n = static_cast<size_t>(std::clamp<int>(count, 0, static_cast<int>(list.size())));
  return std::find(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n), number) !=
         list.begin() + static_cast<std::ptrdiff_t>(n);
}

// Positions count from 1 and end is not included, as in the rest of the scanner.
bool rest_is_blank(std::string_view line, int from, int end) {
  for (int k = from; k < end; ++k)
    if (line[static_cast<size_t>(k - 1)] != ' ') return false;
  return true;
}

// One field of the dialog and what it shows.
struct Field {
  // First text row; the frame and the title are on the row above.
  int row;
  // Length of the line, its last position being kept for the end mark, so at most width - 1
  // characters can be typed.
  int width;
  int16_t maximum;
  // Points to the caller's count, so a change here is seen at once by the check of the other list.
  int16_t* count;
  std::string_view title;
  std::span<char> line;
  int16_t cursor = 1;
  int16_t end = 1;
};

void draw_count_and_title(const Field& f) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%3d", std::clamp<int>(*f.count, 0, 999));
  set_attr_highlight();
  write_text_at(f.row - 1, std::max<int>(1, static_cast<int>(f.title.size())), 3, digits);
  write_text_at(f.row - 1, 1, static_cast<int>(f.title.size()), f.title);
  set_attr_normal();
}

void draw_field_frame(const Field& f) {
  // A line longer than one screen row is shown on two, so its frame is one row higher and spans
  // the whole screen. At width 76 the narrow frame reaches 80 columns too.
  const bool wide = f.width > SCREEN_ROW;
  blank_columns_at(f.row - 1, 1, 80);
  draw_frame(f.row - 1, 1, wide ? 80 : f.width + 4, wide ? 4 : 3, FRAME_DOUBLE);
  draw_count_and_title(f);
  draw_edit_field(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(f.line.data()), f.line.size()),
                  f.width, std::min(f.width, SCREEN_ROW), 1, f.width, 3, f.row);
}

void draw_dialog(std::span<const uint8_t> names, int count, Field* fields, int current) {
  clear_rows(1, get_row_from_bottom(0));
  // The names window stops two rows above the first field, because the frame of that field takes
  // the row between.
  show_variable_names(1, fields[0].row - 2, names, count, 1);
  set_attr_highlight();
  write_text_at(1, 2, static_cast<int>(REVIEW_HINT.size()), REVIEW_HINT);
  set_attr_normal();
  for (int k = 0; k < 2; ++k) draw_field_frame(fields[k]);
  const Field& f = fields[current];
  set_attr_highlight();
  write_char_at(f.row - 1, ARROW_COLUMN, current == 0 ? ARROW_DOWN : ARROW_UP);
  write_text_at(f.row - 1, ARROW_COLUMN + 1, 7, "-window");
  show_edit_keys_hint(f.row - 1, KEYS_HINT_COLUMN);
  set_attr_normal();
  const std::string_view prompt = current == 0 ? FIRST_PROMPT : SECOND_PROMPT;
  write_text_at(PROMPT_ROW, 1, static_cast<int>(prompt.size()), prompt);
  char digits[8];
  std::snprintf(digits, sizeof digits, "%3d", std::clamp<int>(f.maximum, 0, 999));
  write_text_at(PROMPT_ROW, MAXIMUM_COLUMN, 3, digits);
}

void show_list_message(std::string_view text) {
  set_attr_message();
  write_text_at(MESSAGE_ROW, 1, static_cast<int>(text.size()), text);
  set_attr_normal();
}

}  // namespace

// The editor can report Enter when the field was left with an arrow key. The last raw key tells
// the two apart: an arrow has a low byte of 0 and its scan code in the high byte. The result, scan
// * 256, is the form the dialog compares with; other keys pass unchanged.
void map_field_exit_key(uint16_t& key) {
  if (key != EDIT_EXIT_ENTER) return;
  const uint16_t last = MacroState.last_key;
  const int scan = last >> 8;
  if ((last & 0xFF) == 0 && (scan == SCAN_UP || scan == SCAN_DOWN)) key = static_cast<uint16_t>(scan * 256);
}

// Tests in a fixed order: membership in the pool, then a repeat in the list being typed, then use
// in the other list, and the first failure sets the message. The list being typed is searched up
// to entered, the other one up to its own count. On success message is left as it was, so accepted
// must be looked at first.
void classify_list_variable(int32_t number, std::span<const int16_t> pool, std::span<const int16_t> list1,
                            std::span<const int16_t> list2, int16_t count1, int16_t count2, uint8_t& accepted,
                            std::string_view& message, int list_number, int16_t entered) {
  accepted = 0;
  // Pool numbers may carry a minus sign; only their size is compared.
  const bool in_pool =
      std::any_of(pool.begin(), pool.end(), [&](int16_t v) { return std::abs(v) == number; });
  if (!in_pool) {
    message = LIST_MESSAGE_NOT_VALID;
    return;
  }
  const bool first = list_number == 1;
  if (contains(first ? list1 : list2, entered, number)) {
    message = LIST_MESSAGE_TWICE;
    return;
  }
  if (contains(first ? list2 : list1, first ? count2 : count1, number)) {
    message = first ? LIST_MESSAGE_DUPLICATE_1 : LIST_MESSAGE_DUPLICATE_2;
    return;
  }
  accepted = 1;
}

void blank_leading_chars(std::span<char> text, int n) {
  std::fill_n(text.begin(), std::clamp<size_t>(static_cast<size_t>(std::max(n, 0)), 0, text.size()), ' ');
}

// Reads a blank outside the text and moves i on in either case, so a scan using it still advances.
void take_next_char(std::string_view text, int& i, char& destination) {
  destination = i >= 1 && static_cast<size_t>(i) <= text.size() ? text[static_cast<size_t>(i - 1)] : ' ';
  ++i;
}

// Scans the line once, closing each number at the first character that is not a digit. Numbers are
// gathered in a local buffer, so after a failure or a star the caller's list is untouched. On
// failure stop gives the position for the cursor, counted from 1.
ListCheck check_list_line(std::string_view line, int end, std::span<const int16_t> pool, int list_number,
                          int16_t maximum, std::span<int16_t> list, std::span<const int16_t> other,
                          int16_t other_count) {
  ListCheck r;
  r.message = LIST_MESSAGE_NONE;
  end = std::clamp<int>(end, 1, static_cast<int>(line.size()) + 1);
  const int16_t room = std::min<int16_t>(maximum, static_cast<int16_t>(list.size()));
  // One entry more than needed keeps the buffer from being empty when room is 0.
  std::vector<int16_t> entered(static_cast<size_t>(std::max<int16_t>(room, 0)) + 1, 0);
  int16_t count = 0;
  auto fail = [&](std::string_view message, int at) {
    r.message = message;
    r.stop = std::clamp(at, 1, end);
    r.count = 0;
    r.skipped_duplicates = false;
    return r;
  };
  // One number, or one member of a range; an empty view when it is taken or skipped.
  auto add = [&](int32_t number, bool skippable, int next) -> std::string_view {
    if (count >= room) return LIST_MESSAGE_TOO_MANY;
    uint8_t accepted = 0;
    std::string_view message;
    const std::span<const int16_t> own(entered.data(), entered.size());
    if (list_number == 1)
      classify_list_variable(number, pool, own, other, count, other_count, accepted, message, 1, count);
    else
      classify_list_variable(number, pool, other, own, other_count, count, accepted, message, 2, count);
    // Numbers inside a range may be absent: with a pool of 1, 2, 5, 9 the entry "1-5" yields 1, 2,
    // 5. The two ends are typed by the user and must be acceptable. Only skips caused by the other
    // list are remembered, for a warning.
    if (accepted == 0) {
      if (!skippable) return message;
      if (message == LIST_MESSAGE_DUPLICATE_1 || message == LIST_MESSAGE_DUPLICATE_2)
        r.skipped_duplicates = true;
      return {};
    }
    entered[static_cast<size_t>(count++)] = static_cast<int16_t>(number);
    // The list is full but more text follows, so it stops here, right behind the last number that
    // fits, whatever that text is.
    if (count == room && !skippable && !rest_is_blank(line, next, end)) return LIST_MESSAGE_TOO_MANY;
    return {};
  };

  int32_t number = 0, previous = 0;
  bool in_number = false, have_previous = false, dash = false;
  // Runs one position past the text, where c stays blank, so that a number at the very end is
  // closed like the others.
  for (int i = 1; i <= end;) {
    const int at = i;
    char c = ' ';
    if (at < end)
      take_next_char(line, i, c);
    else
      ++i;
    if (c >= '0' && c <= '9') {
      if (!in_number) {
        // Refuses only a leading zero; in "10" the number has already begun.
        if (c == '0') return fail(LIST_MESSAGE_ZERO, at);
        in_number = true;
        number = 0;
      }
      number = std::min<int32_t>(number * 10 + (c - '0'), NUMBER_CAP);
      continue;
    }
    if (in_number) {
      in_number = false;
      if (dash) {
        dash = false;
        if (number <= previous) return fail(LIST_MESSAGE_INVALID_RANGE, at);
        // The lower end was taken when it was read, so only the numbers after it are added. This
        // also lets "1-3-5" continue as 1 to 5.
        for (int32_t m = previous + 1; m < number; ++m) {
          const std::string_view refused = add(m, true, at);
          if (!refused.empty()) return fail(refused, at);
        }
      }
      const std::string_view refused = add(number, false, at);
      if (!refused.empty()) return fail(refused, at);
      previous = number;
      have_previous = true;
    }
    if (at >= end || c == ' ') continue;
    if (c == '-') {
      // A dash needs a finished number before it, so "-5" and "1--5" fail. Blanks are passed over
      // without clearing the state, so "3 - 7" is a range.
      if (!have_previous || dash) return fail(LIST_MESSAGE_DASH, at);
      dash = true;
      continue;
    }
    // Ends the scan without storing numbers; the dialog replaces the line and has it checked
    // afresh.
    if (c == '*') {
      r.star = true;
      r.stop = at;
      return r;
    }
    return fail(LIST_MESSAGE_NUMBERS_ONLY, at);
  }
  // The line ended while the upper end of a range was still expected, as in "3-".
  if (dash) return fail(LIST_MESSAGE_INVALID_RANGE, end);
  std::copy_n(entered.begin(), count, list.begin());
  r.count = count;
  r.stop = end;
  return r;
}

// Returns 0 with both lists filled, or 1 with both counts at 0 after Esc. The names in pool_names
// are put in order of variable number in the caller's own storage, while pool_numbers stays as it
// was, so afterwards entry k of one need not belong to entry k of the other.
int16_t choose_variable_lists(std::span<uint8_t> pool_names, std::span<const int16_t> pool_numbers,
                              int16_t maximum_1, int16_t maximum_2, std::span<int16_t> list_1,
                              std::span<int16_t> list_2, int row_1, int row_2, int width_1, int width_2,
                              int16_t& count_1, int16_t& count_2, std::string_view title_1,
                              std::string_view title_2) {
  // Uses only entries that have both a number and a full name of 8 bytes.
  const int n = static_cast<int>(std::min(pool_numbers.size(), pool_names.size() / NAME_BYTES));
  std::vector<int16_t> pool(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k)
    pool[static_cast<size_t>(k)] = static_cast<int16_t>(std::abs(pool_numbers[static_cast<size_t>(k)]));

  clear_rows(1, get_row_from_bottom(0));
  draw_frame(11, 35, 13, 3, FRAME_SINGLE);
  write_text_at(12, 36, static_cast<int>(PLEASE_WAIT.size()), PLEASE_WAIT);
  // Passes over neighbours until one swaps nothing; the names go along.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int k = 0; k + 1 < n; ++k) {
      // Equal numbers must not be swapped, or the passes would never come to an end.
      if (pool[static_cast<size_t>(k)] <= pool[static_cast<size_t>(k + 1)]) continue;
      std::swap(pool[static_cast<size_t>(k)], pool[static_cast<size_t>(k + 1)]);
      std::swap_ranges(pool_names.begin() + k * NAME_BYTES, pool_names.begin() + (k + 1) * NAME_BYTES,
                       pool_names.begin() + (k + 1) * NAME_BYTES);
      swapped = true;
    }
  }

  // The lists of an earlier call are not this call's: each list is checked
  // against the other as it is entered now.
  count_1 = 0;
  count_2 = 0;
  // The first field is held to one screen row; the second may take the whole line buffer.
  const int w1 = std::clamp(width_1, 2, SCREEN_ROW);
  const int w2 = std::clamp(width_2, 2, TWO_LIST_LINE_ROOM);
  auto& lines = TwoListLines.lines;
  std::replace(lines[0].data(), lines[0].data() + TWO_LIST_LINE_ROOM, static_cast<char>(FIELD_END_MARK), ' ');
  Field fields[2] = {
      {row_1, w1, maximum_1, &count_1, title_1, std::span<char>(lines[0].data(), static_cast<size_t>(w1))},
      {row_2, w2, maximum_2, &count_2, title_2, std::span<char>(lines[1].data(), static_cast<size_t>(w2))}};
  std::span<int16_t> lists[2] = {list_1, list_2};
  for (Field& f : fields) {
    f.line[static_cast<size_t>(f.width - 1)] = static_cast<char>(FIELD_END_MARK);
    int end = 1;
    // Text kept from an earlier call stays editable: the end is put behind its last character that
    // is neither blank nor zero, and the cursor goes there.
    for (int k = 1; k < f.width; ++k)
      if (f.line[static_cast<size_t>(k - 1)] != ' ' && f.line[static_cast<size_t>(k - 1)] != '\0')
        end = k + 1;
    f.end = static_cast<int16_t>(end);
    f.cursor = f.end;
  }

  int current = 0;
  bool redraw = true;
  for (;;) {
    Field& f = fields[current];
    Field& g = fields[1 - current];
    if (redraw) draw_dialog(pool_names.first(static_cast<size_t>(n) * NAME_BYTES), n, fields, current);
    redraw = false;
    int16_t mode = 0;
    uint16_t key = 0;
    const std::span<uint8_t> text(reinterpret_cast<uint8_t*>(f.line.data()), f.line.size());
    edit_text_field(mode, key, f.row, 3, text, f.width, std::min(f.width, SCREEN_ROW), f.cursor, f.end);
    *f.count = 0;
    // A message stays visible while the user edits and is removed once the editor returns.
    blank_columns_at(MESSAGE_ROW, 1, 80);
    map_field_exit_key(key);
    // The names window covers part of the dialog, so everything is drawn again afterwards.
    if (key == static_cast<uint16_t>(SCAN_F10 * 256)) {
      show_variable_names(1, fields[0].row - 2, pool_names.first(static_cast<size_t>(n) * NAME_BYTES), n, 0);
      redraw = true;
      continue;
    }
    if (key == EDIT_EXIT_ESC) {
      count_1 = 0;
      count_2 = 0;
      return 1;
    }
    const bool up_down =
        key == static_cast<uint16_t>(SCAN_UP * 256) || key == static_cast<uint16_t>(SCAN_DOWN * 256);
    if (key != EDIT_EXIT_ENTER && !up_down) continue;

    set_attr_highlight();
    write_text_at(CHECK_ROW, 1, static_cast<int>(CHECKING_TEXT.size()), CHECKING_TEXT);
    set_attr_normal();
    const std::string_view line(f.line.data(), f.line.size());
    // The other list counts only as far as its last successful check; a field left with an error
    // has count 0 and blocks nothing.
    const ListCheck check = check_list_line(line, f.end, pool, current + 1, f.maximum, lists[current],
                                            lists[1 - current], *g.count);
    blank_columns_at(CHECK_ROW, 1, static_cast<int>(CHECKING_TEXT.size()));
    if (check.star) {
      // A star stands for the whole pool. The pool is sorted, so 2, 5, 9 becomes "2-9", and the
      // absent numbers between are skipped when the line is checked. The user sees the range and
      // has to confirm it.
      const std::string range = n > 0 ? std::to_string(pool.front()) + "-" + std::to_string(pool.back()) : "";
      // Leaves out the last position, which holds the end mark.
      blank_leading_chars(f.line, f.width - 1);
      std::copy_n(range.begin(), std::min<size_t>(range.size(), static_cast<size_t>(f.width - 1)),
                  f.line.begin());
      f.end = static_cast<int16_t>(std::min<size_t>(range.size(), static_cast<size_t>(f.width - 1)) + 1);
      f.cursor = f.end;
      continue;
    }
    if (check.message != LIST_MESSAGE_NONE) {
      beep_times(1);
      show_list_message(check.message);
      // Puts the cursor where the scan stopped. The field is not left, and without a redraw the
      // message remains on the screen.
      f.cursor = static_cast<int16_t>(check.stop);
      continue;
    }
    *f.count = check.count;
    draw_count_and_title(f);
    // The list is accepted all the same; the user only has to acknowledge that numbers used in the
    // other list were left out.
    if (check.skipped_duplicates && check.count > 0) {
      const std::string_view warning = current == 0 ? LIST_WARNING_DUPLICATES_1 : LIST_WARNING_DUPLICATES_2;
      show_list_message(warning);
      beep_times(1);
      wait_key_at(CHECK_ROW, 1);
      blank_columns_at(MESSAGE_ROW, 1, 80);
    }
    // An arrow changes fields in either direction, and Enter in the first field goes on to the
    // second. The arrows therefore never end the dialog.
    if (up_down || current == 0) {
      current = 1 - current;
      redraw = true;
      continue;
    }
    // Enter in the second field finishes only if both lists hold at least one variable; otherwise
    // the dialog goes back to the first.
    if (count_1 > 0 && count_2 > 0) return 0;
    current = 0;
    redraw = true;
  }
}

}  // namespace qex
