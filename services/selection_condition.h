#pragma once
// The compiled case-selection condition and its evaluation on each case read.
//
// The condition lives as constants and postfix code: a comparison is always
// three words (operand, operand, relation) and the logical words follow their
// operands.  Operand words 0 to 1000 are variable numbers (0 the case number,
// V0), words from 1001 on constant numbers (word - 1000); relation words are
// -1 "=", -2 "<", -3 ">", -4 not equal, -5 "<=", -6 ">=", then -7 NOT, -8 AND
// and -9 OR.
#include <array>
#include <cstdint>
#include <span>

#include "platform/fixed_text.h"

namespace qex {

inline constexpr int CONDITION_CONSTANT_BYTES = 608;
inline constexpr int CONDITION_CODE_WORDS = 152;
inline constexpr int CONDITION_TEXT_LENGTH = 152;
// Half of the text is shown on each of two lines.
inline constexpr int CONDITION_LINE_LENGTH = 76;
// The constant count of a condition without constants, and the code length of
// one without code.
inline constexpr int16_t NO_CONDITION_CONSTANTS = 1001;
inline constexpr int16_t NO_CONDITION_CODE = 1;
// The mark of a condition whose text this program has not compiled yet.
inline constexpr uint8_t CONDITION_NOT_VERIFIED = '?';

inline constexpr int16_t CODE_EQUAL = -1;
inline constexpr int16_t CODE_LESS = -2;
inline constexpr int16_t CODE_GREATER = -3;
inline constexpr int16_t CODE_NOT_EQUAL = -4;
inline constexpr int16_t CODE_LESS_EQUAL = -5;
inline constexpr int16_t CODE_GREATER_EQUAL = -6;
inline constexpr int16_t CODE_NOT = -7;
inline constexpr int16_t CODE_AND = -8;
inline constexpr int16_t CODE_OR = -9;
// Operand words above this are constants.
inline constexpr int16_t CODE_LAST_VARIABLE = 1000;

// The fields in the order a condition file stores them (the first ten bytes
// are its head).
struct SelectionConditionRecord {
  uint8_t unsaved = 0;  // accepted in the editor (or marked changed) and not yet stored
  uint8_t filler = 0;
  uint8_t include = 1;  // 1 use the cases for which the condition holds, 0 leave them out
  uint8_t verified_mark = ' ';
  int16_t constant_count = NO_CONDITION_CONSTANTS;  // 1001 + number of constants
  int16_t code_length = NO_CONDITION_CODE;          // number of code words + 1
  int16_t reserved = 0;                             // stored with the record, not interpreted
  // Constants 1, 2, ... one after the other, each in the data file's value size.
  std::array<uint8_t, CONDITION_CONSTANT_BYTES> constants{};
  std::array<int16_t, CONDITION_CODE_WORDS> code{};
  FixedText<CONDITION_TEXT_LENGTH> text;
};
extern SelectionConditionRecord SelectionCondition;

void reset_selection_condition();

// At most 151 constants in any precision (the constant count stays at 1152 or
// below), and no more than the area holds: 76 in double precision.
inline constexpr int MAX_CONDITION_CONSTANTS = 151;
// How many constants a condition may have in the value size (4 or 8).
int condition_constant_capacity(int value_size);
// Constant k (from 1) of a record in the value size, widened to double
// (single-precision missing codes keep their pattern).
double get_condition_constant(const SelectionConditionRecord& record, int k, int value_size);
void set_condition_constant(SelectionConditionRecord& record, int k, int value_size, double value);

// No constants and no code: the condition selects every case.  The text stays.
void clear_condition_code(SelectionConditionRecord& record);

// The case's CaseVector seen from the case number in its slot: element 1 is
// V0, the case number; element v + 1 is variable v (elements of the data
// file's value size).  0 use the case, 1 skip it.  An empty condition uses
// every case.
int evaluate_condition(std::span<const uint8_t> vector);

// A comparison as the processor's floating-point compare gives it: with an
// operand that is not a number (the all-ones missing marker is one) "=", "<"
// and "<=" hold and ">", ">=" and not-equal do not.  A word that is no
// relation compares as "=".
bool compare_condition_values(double a, double b, int16_t relation);

// The condition in force is to be offered for saving.
void mark_condition_changed();

}  // namespace qex
