/*
 * Decides for one data case at a time whether it is used, by running the postfix code in the
 * shared SelectionCondition record. evaluate_condition walks the code words: a comparison fetches
 * two operands from the case or the record's constants and pushes a truth value, and logical words
 * combine the pushed values. The constant helpers work on a record passed to them and address
 * packed 4- or 8-byte numbers, so constants must be read with the value size they were written
 * with.
 */
#include "services/selection_condition.h"

#include <algorithm>
#include <cmath>

#include "platform/bytes.h"
#include "services/case_vector.h"
#include "services/number_format.h"

namespace qex {

SelectionConditionRecord SelectionCondition;

void reset_selection_condition() {
  SelectionCondition = SelectionConditionRecord{};
}

int condition_constant_capacity(int value_size) {
  // 608 bytes hold 76 doubles; in single precision they would hold 152, which the maximum cuts to
  // 151.
  return std::min(CONDITION_CONSTANT_BYTES / (value_size == 8 ? 8 : 4), MAX_CONDITION_CONSTANTS);
}

double get_condition_constant(const SelectionConditionRecord& record, int k, int value_size) {
  // An index outside the capacity reads as missing data, so no byte beyond the constant area is
  // touched.
  if (k < 1 || k > condition_constant_capacity(value_size)) return MissingDataValue.double_value();
  const size_t at = static_cast<size_t>(k - 1) * static_cast<size_t>(value_size);
  if (value_size == 8) return get_f64(record.constants.data(), at);
  return widen_single_value(get_f32(record.constants.data(), at));
}

void set_condition_constant(SelectionConditionRecord& record, int k, int value_size, double value) {
  if (k < 1 || k > condition_constant_capacity(value_size)) return;
  const size_t at = static_cast<size_t>(k - 1) * static_cast<size_t>(value_size);
  if (value_size == 8)
    set_f64(record.constants.data(), at, value);
  else
    set_f32(record.constants.data(), at, static_cast<float>(value));
}

void clear_condition_code(SelectionConditionRecord& record) {
  record.constant_count = NO_CONDITION_CONSTANTS;
  record.code_length = NO_CONDITION_CODE;
  record.constants.fill(0);
  record.code.fill(0);
}

bool compare_condition_values(double a, double b, int16_t relation) {
  // Without this branch C++ would make every ordered comparison and "=" with a NaN false, where
  // "=", "<" and "<=" must hold.
  if (std::isnan(a) || std::isnan(b))
    return relation != CODE_GREATER && relation != CODE_NOT_EQUAL && relation != CODE_GREATER_EQUAL;
  switch (relation) {
    case CODE_LESS:
      return a < b;
    case CODE_GREATER:
      return a > b;
    case CODE_NOT_EQUAL:
      return a != b;
    case CODE_LESS_EQUAL:
      return a <= b;
    case CODE_GREATER_EQUAL:
      return a >= b;
    default:
      return a == b;
  }
}

namespace {

// An operand word as a number: a variable of the case or a constant.  Values
// of a single-precision file are widened exactly, so comparing the widened
// values gives the single-precision comparison.
double fetch_operand(std::span<const uint8_t> vector, int16_t word, int value_size) {
  const SelectionConditionRecord& c = SelectionCondition;
  if (word <= CODE_LAST_VARIABLE) return get_case_element(vector, word + 1);
  const int k = word - CODE_LAST_VARIABLE;
  // Only constants the condition has; anything else is no number.
  if (k > c.constant_count - NO_CONDITION_CONSTANTS) return MissingDataValue.double_value();
  return get_condition_constant(c, k, value_size);
}

}  // namespace

// Example: the words 1, 1001, -3, 2, 1002, -2, -8 push V1 > constant 1, push V2 < constant 2, and
// the AND replaces both by one value. code_length is then 8, one more than the words.
int evaluate_condition(std::span<const uint8_t> vector) {
  const SelectionConditionRecord& c = SelectionCondition;
  const int words = std::clamp<int>(c.code_length - 1, 0, CONDITION_CODE_WORDS);
  // An empty condition leaves no truth value: it selects every case.
  if (words == 0) return 0;
  const int s = case_value_size();

  std::array<bool, CONDITION_CODE_WORDS> truth{};
  int depth = 0;
  // Popping an empty stack gives false and pushing onto a full one is dropped, so malformed code
  // cannot index outside the array.
  auto pop = [&]() { return depth > 0 ? truth[static_cast<size_t>(--depth)] : false; };
  auto push = [&](bool v) {
    if (depth < CONDITION_CODE_WORDS) truth[static_cast<size_t>(depth++)] = v;
  };

  int i = 0;
  while (i < words) {
    const int16_t w = c.code[static_cast<size_t>(i++)];
    if (w >= 0) {
      // A comparison: two operands and the relation (a cut-off one ends the code).
      if (i + 2 > words) break;
      const double a = fetch_operand(vector, w, s);
      const double b = fetch_operand(vector, c.code[static_cast<size_t>(i)], s);
      const int16_t relation = c.code[static_cast<size_t>(i + 1)];
      i += 2;
      push(compare_condition_values(a, b, relation));
    } else if (w == CODE_AND || w == CODE_OR) {
      const bool right = pop();
      const bool left = pop();
      push(w == CODE_AND ? (left && right) : (left || right));
    } else {
      push(!pop());
    }
  }
  const bool holds = depth > 0 && truth[0];
  // The result is a skip flag, so the truth value is inverted when the matching cases are the ones
  // to keep.
  if (c.include != 0) return holds ? 0 : 1;
  return holds ? 1 : 0;
}

void mark_condition_changed() {
  SelectionCondition.unsaved = 1;
}

}  // namespace qex
