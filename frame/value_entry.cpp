/*
 * Lets the user type a number, or for a labelled variable a quoted label or a value picked from a
 * list, and checks it. edit_value_field is the core: it proposes a value, loops over the line
 * editor and hands the text to read_label or read_number. enter_integer_value adds the range check
 * and repeats the entry when it fails, and enter_real_value is a thin call to it. The typed text
 * lives in the shared ValueField, so it survives from one pass to the next and only one entry can
 * be under way.
 */
#include "frame/value_entry.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>

#include "frame/dos_primitives.h"
#include "frame/far_memory.h"
#include "frame/line_editor.h"
#include "frame/option_flags.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/text_helpers.h"
#include "frame/window_stack.h"
#include "platform/fixed_text.h"
#include "services/number_format.h"
#include "services/value_labels.h"
#include "services/value_review.h"

namespace qex {

ValueFieldRecord ValueField;

namespace {

constexpr int MESSAGE_NO_WINDOW_SPACE = 19;
constexpr int HINT_PICK_VARIABLE = 2;
constexpr int HINT_REVIEW_VALUES = 3;
constexpr int KEYS_HINT_WIDTH = 40;

constexpr std::string_view TEXT_CORRECT_IT = " CORRECT IT ";
constexpr std::string_view TEXT_TOO_SMALL = " TOO  SMALL ";
constexpr std::string_view TEXT_TOO_LARGE = " TOO  LARGE ";

// Parser flags of a typed value: the end is the field's last column, blanks
// are skipped, an exponent is read; integers stop at the first non-digit.
constexpr uint8_t PARSE_TYPED_INTEGER = P_ABSOLUTE_END | P_INTEGER | P_SKIP_BLANKS | P_EXPONENT;
constexpr uint8_t PARSE_TYPED_REAL = P_ABSOLUTE_END | P_SKIP_BLANKS | P_EXPONENT;
// The largest magnitude a single-precision value may have.
constexpr double SINGLE_LIMIT = 3.0e38;
// Decimals of a proposed real value (as the value review shows them).
constexpr int PROPOSED_DECIMALS = 3;

// The value review opens no lower than this row.
constexpr int REVIEW_LOWEST_TOP = 17;
constexpr int REVIEW_BOTTOM = 24;

constexpr int LABEL_LENGTH = 8;

// Only shows the message and returns; the field stays open, and edit_value_field blanks the
// message when the entry ends.
void show_field_error(int row, int column, std::string_view text) {
  beep_times(1);
  set_attr_highlight();
  write_text_at(row, column, VALUE_ERROR_WIDTH, text);
  set_attr_normal();
}

bool is_blank(uint8_t c) {
  return c == ' ' || c == 0;
}

// The variable's 8-character name from the open file's name table.
FixedText<8> registered_variable_name(int16_t variable) {
  // Names lie 8 bytes apart, so variable 3 starts at offset 16. Without a table or with a number
  // below 1 the name is returned as constructed, and a failed copy gives blanks.
  FixedText<8> name;
  if (OptionFlags.variable_names == 0 || variable < 1) return name;
  std::span<uint8_t> bytes(reinterpret_cast<uint8_t*>(name.data()), name.size());
  if (!copy_from_linear(bytes, OptionFlags.variable_names + static_cast<uint32_t>(variable - 1) * 8, 8))
    name.fill(' ');
  return name;
}

// EDIT_AGAIN keeps the user in the field after an error message; ABANDONED ends the entry without
// a value.
enum class ParseOutcome { VALUE, EDIT_AGAIN, ABANDONED };

// A label in double quotes: the characters up to the closing quote, upper-cased
// and cut to 8, translated through the variable's value labels.
ParseOutcome read_label(std::span<uint8_t> text, int s, int quote, int16_t variable, float& real_value,
                        int16_t& cursor, int error_row, int error_column) {
  FixedText<8> label;
  // Characters after the eighth are passed over, not refused, and a missing closing quote ends the
  // label at the last column.
  int n = 0;
  for (int p = quote + 1; p < s && text[static_cast<size_t>(p - 1)] != '"'; ++p)
    if (n < LABEL_LENGTH)
      label[static_cast<size_t>(n++)] = static_cast<char>(upcase_char(text[static_cast<size_t>(p - 1)]));
  float code = 0;
  const int r = find_value_label(code, label, variable, LABEL_TO_CODE);
  if (r == 0) {
    real_value = code;
    return ParseOutcome::VALUE;
  }
  if (r == 2) return ParseOutcome::ABANDONED;
  show_field_error(error_row, error_column, TEXT_CORRECT_IT);
  // Puts the cursor on the first character after the opening quote.
  cursor = static_cast<int16_t>(quote + 1);
  return ParseOutcome::EDIT_AGAIN;
}

// The typed number; a text that is not one (also a number followed by
// anything but blanks) is marked at its offending character.
ParseOutcome read_number(std::span<uint8_t> text, int s, bool real, int32_t& integer_value, float& real_value,
                         int16_t& cursor, int error_row, int error_column) {
  // Counts from 1 and is moved along by the parser; on an error it tells where the cursor goes.
  // For the integer text "12A" the number ends at column 3, which is not blank, so the cursor
  // lands on the A.
  int16_t column = 1;
  set_number_parser(real ? PARSE_TYPED_REAL : PARSE_TYPED_INTEGER, text.first(static_cast<size_t>(s)), s,
                    column);
  const int r = parse_number_text();
  std::string_view error;
  if (r == PARSE_INT_OVERFLOW || r == PARSE_REAL_OVERFLOW || r == PARSE_EXPONENT_OVERFLOW) {
    error = TEXT_TOO_LARGE;
  } else if (r != 0) {
    error = TEXT_CORRECT_IT;
  } else {
    // The number ended at `column` (the field's last position is always
    // blank, so it ends inside the field); only blanks may follow.
    for (int p = std::max<int>(column, 1); p <= s; ++p)
      if (!is_blank(text[static_cast<size_t>(p - 1)])) {
        error = TEXT_CORRECT_IT;
        column = static_cast<int16_t>(p);
        break;
      }
    // Tested while the number is still double precision, before it is narrowed to float below.
    if (error.empty() && real && std::fabs(parsed_real()) > SINGLE_LIMIT) error = TEXT_TOO_LARGE;
  }
  if (!error.empty()) {
    show_field_error(error_row, error_column, error);
    cursor = static_cast<int16_t>(std::max<int>(column, 1));
    return ParseOutcome::EDIT_AGAIN;
  }
  if (real)
    real_value = static_cast<float>(parsed_real());
  else
    integer_value = parsed_integer();
  return ParseOutcome::VALUE;
}

// Gives the review's buffer back to DOS: exactly this block, wherever its
// slot lies among the others.
void free_review_block(uint32_t buffer) {
  // A buffer that is not in the table is not freed, and clearing the slot keeps it from being
  // freed a second time.
  for (int i = FAR_BLOCK_SLOTS - 1; i >= 0; --i) {
    if (FarBlockTable.slots[i] != buffer) continue;
    free_dos_memory(buffer);
    FarBlockTable.slots[i] = 0;
    break;
  }
  DosError.code = 0;
}

// F1 in label mode: the variable's values to pick from.  True when one was chosen.
bool review_field_values(int row, int column, int16_t variable, float current) {
  ReviewArea area;
  // When no memory can be reserved this counts as nothing chosen, and the user goes on typing.
  if (reserve_review_area(area) != 0) return false;
  clear_bottom_line();
  const FixedText<8> name = registered_variable_name(variable);
  // A field low on the screen still leaves the review 24 - 17 = 7 rows.
  const int top = std::min(row, REVIEW_LOWEST_TOP);
  uint8_t result = REVIEW_NO_VALUES;
  review_variable_values(1, current < 0 ? 1 : 0, variable, name.view(), area.buffer, area.size, top, column,
                         REVIEW_BOTTOM - top, result);
  release_review_area(area);
  return static_cast<int8_t>(result) >= 0;  // the key byte is negative when nothing was chosen
}

// A 32-bit integer standing for a single-precision value in a range check.
int32_t as_checked_integer(float v) {
  // Written as a negated test so that a NaN also ends here. Converting such values directly would
  // be undefined, and the limits returned instead fail the range check as they should.
  if (!(v > -2.0e9f)) return INT32_MIN;
  if (v > 2.0e9f) return INT32_MAX;
  return static_cast<int32_t>(v);
}

}  // namespace

// On success the caller must hand the area to release_review_area. On failure nothing is left
// reserved and area is unchanged.
int reserve_review_area(ReviewArea& area) {
  // Computed in 64 bits, so that a reserve larger than the free space gives a negative size and
  // not a wrapped one.
  const int64_t size = int64_t{window_pool_free_bytes()} - REVIEW_WINDOW_RESERVE;
  if (size < int64_t{REVIEW_AREA_MINIMUM}) {
    show_numbered_message(MESSAGE_NO_WINDOW_SPACE);
    return 1;
  }
  uint32_t buffer = 0;
  // The block is larger than area.size by the case vector, and the size passed on does not include
  // that part.
  if (alloc_far_block(static_cast<int32_t>(size + REVIEW_CASE_VECTOR_BYTES), buffer) != 0) return 1;
  area.buffer = buffer;
  area.size = static_cast<uint32_t>(size);
  return 0;
}

void release_review_area(const ReviewArea& area) {
  if (area.buffer != 0) free_review_block(area.buffer);
}

// Returns 0 with a value, or 1 when the user leaves with Esc or the label lookup is abandoned.
// Once the loop runs it must be left by break, because the code after it restores the formats and
// the menu option and clears hint and error text.
int edit_value_field(int row, int column, int field_length, int16_t& cursor, int16_t& text_end,
                     int label_mode, int keys_hint, int keys_hint_row, int keys_hint_column, int error_row,
                     int error_column, int format, int32_t& integer_value, float& real_value,
                     int16_t variable) {
  const int s = std::clamp(field_length, 1, VALUE_FIELD_MAX);
  const std::span<uint8_t> text(ValueField.text.data(), static_cast<size_t>(s));
  const bool labels = label_mode != 0 && variable > 0;
  // Label mode always works with real values, even when the format asked for is not real.
  const bool real = labels || format == VALUE_FORMAT_REAL;

  const uint8_t more_help = OptionFlags.option(OPTION_FUNCTION_KEY_MENU);
  int hint = 0;
  if (OptionFlags.variable_number_marker != nullptr) {
    hint = HINT_PICK_VARIABLE;
    OptionFlags.option(OPTION_FUNCTION_KEY_MENU) = OPTION_WITHDRAWN;
  }
  if (labels) hint = HINT_REVIEW_VALUES;
  if (hint != 0) show_hint_line(hint);
  const FieldFormatRecord field_format = FieldFormat;
  const TextFormatRecord text_format = TextFormat;
  if (keys_hint != 0) show_edit_keys_hint(keys_hint_row, keys_hint_column);

  // A real field starts empty. Otherwise text_end equal to the field length asks for the current
  // value as a proposal, and another text_end keeps the text already in the field.
  if (format == VALUE_FORMAT_REAL) {
    blank_fill_text(text, 1, s);
    text_end = 1;
    cursor = 1;
  } else if (text_end == s) {
    blank_fill_text(text, 1, s);
    // One column less than the field, so the proposed number leaves the last position blank: a
    // field of 6 gets a number 5 wide.
    TextFormat = TextFormatRecord{1, static_cast<int16_t>(s - 1), 0};
    if (labels) {
      TextFormat.decimals = PROPOSED_DECIMALS;
      format_single_into(real_value, text);
    } else {
      format_long_into(integer_value, text);
    }
  }
  // Nothing is typed at the last position; it stays blank.
  text[static_cast<size_t>(s - 1)] = ' ';

  int result = 1;
  for (;;) {
    int16_t mode = -1;
    uint16_t key = 0;
    edit_text_field(mode, key, row, column, text, s, s, cursor, text_end);
    if (key == EDIT_EXIT_ESC) break;
    if (key == EDIT_EXIT_F1 && labels) {
      if (review_field_values(row, column, variable, real_value)) {
        // A pick is reported as minus the variable number, not as the value itself: for variable
        // 12 the caller gets -12 and result 0.
        real_value = -static_cast<float>(variable);
        result = 0;
        break;
      }
      continue;
    }
    if (key != EDIT_EXIT_ENTER) continue;

    // Stops at the last column for an empty field. That column is blank, so the quote test below
    // fails and the text goes to read_number.
    int first = 1;
    while (first < s && is_blank(text[static_cast<size_t>(first - 1)])) ++first;
    const ParseOutcome outcome =
        labels && text[static_cast<size_t>(first - 1)] == '"'
            ? read_label(text, s, first, variable, real_value, cursor, error_row, error_column)
            : read_number(text, s, real, integer_value, real_value, cursor, error_row, error_column);
    if (outcome == ParseOutcome::EDIT_AGAIN) continue;
    result = outcome == ParseOutcome::VALUE ? 0 : 1;
    break;
  }

  FieldFormat = field_format;
  TextFormat = text_format;
  if (keys_hint != 0) blank_columns_at(keys_hint_row, keys_hint_column, KEYS_HINT_WIDTH);
  blank_columns_at(error_row, error_column, VALUE_ERROR_WIDTH);
  OptionFlags.option(OPTION_FUNCTION_KEY_MENU) = more_help;
  return result;
}

int enter_integer_value(int row, int column, int field_length, int16_t& cursor, int16_t& text_end,
                        int label_mode, int keys_hint, int keys_hint_row, int keys_hint_column, int error_row,
                        int error_column, int format, float& real_value, int16_t& value, int16_t variable) {
  const bool labels = label_mode != 0 && variable > 0;
  for (;;) {
    // Each pass works on copies, so a cancelled or rejected entry leaves the caller's values as
    // they were.
    int32_t integer = value;
    float real = real_value;
    if (edit_value_field(row, column, field_length, cursor, text_end, label_mode, keys_hint, keys_hint_row,
                         keys_hint_column, error_row, error_column, format, integer, real, variable) != 0)
      return 1;
    if (format == VALUE_FORMAT_REAL) {
      real_value = real;
      return 0;
    }
    // Typing 40000 shows the too-large message and opens the field again with the text still
    // there. The message is written after edit_value_field has blanked its error area, so it stays
    // visible during the next pass. -32768 is refused too, as the range is symmetric.
    if (check_long_range_at(error_row, error_column, labels ? as_checked_integer(real) : integer, -32767,
                            32767) != 0)
      continue;
    // In label mode the result goes to real_value and value keeps its old content.
    if (labels)
      real_value = real;
    else
      value = static_cast<int16_t>(integer);
    return 0;
  }
}

int enter_real_value(int row, int column, int field_length, int16_t& cursor, int16_t& text_end, int keys_hint,
                     int keys_hint_row, int keys_hint_column, int error_row, int error_column, float& value) {
  int16_t unused = 0;
  // Label mode 0 and the real format skip both the value review and the range check, so the
  // integer argument is never set.
  return enter_integer_value(row, column, field_length, cursor, text_end, 0, keys_hint, keys_hint_row,
                             keys_hint_column, error_row, error_column, VALUE_FORMAT_REAL, value, unused);
}

// Both bounds are allowed values. Returns 1 after showing the message and 0 without touching the
// screen.
int check_long_range_at(int row, int column, int32_t value, int32_t low, int32_t high) {
  std::string_view text;
  if (value < low)
    text = TEXT_TOO_SMALL;
  else if (value > high)
    text = TEXT_TOO_LARGE;
  else
    return 0;
  set_attr_highlight();
  write_text_at(row, column, VALUE_ERROR_WIDTH, text);
  set_attr_normal();
  beep_times(1);
  return 1;
}

int check_int_range_at(int row, int column, int16_t value, int16_t low, int16_t high) {
  return check_long_range_at(row, column, value, low, high);
}

}  // namespace qex
