/*
 * Switches case weighting on and off from a panel, asks which variable holds the weights and shows
 * the outcome. The routines share the WeightSpec record: toggle_case_weights flips its switch and
 * loops until weighting is off or a variable number has been accepted, and put_weight_status shows
 * the switch and the name kept there.
 */
#include "services/case_weight.h"

#include <string_view>

#include "frame/value_entry.h"
#include "frame/option_flags.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "services/data_file.h"
#include "services/line_buffer.h"

namespace qex {

WeightSpecRecord WeightSpec;

namespace {

constexpr std::string_view ENTER_VARIABLE = " Enter variable number ";
constexpr int PROMPT_ROW = 24;
constexpr int STATUS_COLUMNS = 10;
constexpr int NUMBER_FIELD_COLUMNS = 4;

void switch_weighting() {
  // Both weights return to 1 in either direction, so the weight of the last case read does not
  // outlive the switch.
  WeightSpec.weight_single = 1.0f;
  WeightSpec.weight_double = 1.0;
  WeightSpec.on = WeightSpec.on ? 0 : 1;
}

// Asks for the weight variable until a number from 1 to the number of
// variables is given (1) or Esc (0).
int ask_weight_variable(int row, int col, int16_t& variable) {
  const int16_t variables = Session.variable_count;
  int16_t cursor = 1;
  int16_t text_end = NUMBER_FIELD_COLUMNS;
  // The entry starts from the variable chosen last time.
  variable = WeightSpec.variable;
  // F10 in the key reader writes a variable picked by name into this field.
  OptionFlags.variable_number_marker = &text_end;
  int result = 0;
  for (;;) {
    float unused = 0;
    if (enter_integer_value(row, col, NUMBER_FIELD_COLUMNS, cursor, text_end, 0, 0, 0, 0, row, col + 4,
                            VALUE_FORMAT_INTEGER, unused, variable) != 0)
      break;
    // A result of 0 accepts the number; otherwise the loop asks again in the same field.
    if (check_int_range_at(row, col + 4, variable, 1, variables) == 0) {
      result = 1;
      break;
    }
  }
  // The field lives only as long as this call.
  OptionFlags.variable_number_marker = nullptr;
  return result;
}

}  // namespace

int toggle_case_weights(std::span<const uint8_t> names, int row, int col) {
  switch_weighting();
  // This runs at most twice: Esc at the prompt turns weighting off and goes round once more, which
  // writes the status over the blanked field and returns.
  for (;;) {
    if (Session.input_file_state != 3) {
      WeightSpec.on = 0;
      clear_to_bottom(PROMPT_ROW);
      return 1;
    }
    put_weight_status(row, col, 0);
    if (!WeightSpec.on) {
      clear_to_bottom(PROMPT_ROW);
      return 0;
    }
    clear_to_bottom(PROMPT_ROW);
    write_text_at(PROMPT_ROW, 1, static_cast<int>(ENTER_VARIABLE.size()), ENTER_VARIABLE);
    blank_columns_at(row, col, STATUS_COLUMNS);
    int16_t variable = 0;
    if (ask_weight_variable(row, col, variable) == 0) {
      // Esc: weighting goes off again.
      WeightSpec.on = 0;
      continue;
    }
    WeightSpec.variable = variable;
    // Variables count from 1 and the table from 0: with 8-character names, variable 3 starts at
    // byte 16.
    const size_t at = static_cast<size_t>(variable - 1) * VARIABLE_NAME_SIZE;
    // When the table is too short for the number, the name is empty but weighting stays on for
    // that variable.
    if (at + VARIABLE_NAME_SIZE <= names.size())
      WeightSpec.name.assign(
          std::string_view(reinterpret_cast<const char*>(names.data()) + at, VARIABLE_NAME_SIZE));
    else
      WeightSpec.name.assign("");
    clear_to_bottom(PROMPT_ROW);
    return 0;
  }
}

void put_weight_status(int row_or_col, int col, int print_mode) {
  const std::string_view text = WeightSpec.on ? WeightSpec.name.trimmed() : std::string_view("OFF");
  if (print_mode) {
    LineBuffer.put(row_or_col, text);
    return;
  }
  LineBuffer.blank();
  LineBuffer.put(1, text);
  set_attr_bright();
  write_text_at(row_or_col, col, VARIABLE_NAME_SIZE, LineBuffer.text(1, VARIABLE_NAME_SIZE));
  set_attr_normal();
}

}  // namespace qex
