#pragma once
// The case-selection condition language: its tokenizer and its compiler into
// the postfix code of the SelectionCondition.
//
// Upper and lower case are the same (except inside a label's quotes); blanks
// separate tokens.  Tokens: a variable V0 .. Vn (its number; V0 is the case
// number), a number or a quoted value label (a new constant, 1000 + its
// index), the relations = < > # <> >< <= >= (-1 to -6), NOT or ~ (-7), AND or
// & (-8), OR or ! (-9), the brackets ( and ) (-10, -11) and the end (-99).
// NOT binds before AND before OR; brackets nest at most 10 deep.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "services/selection_condition.h"

namespace qex {

inline constexpr int16_t TOKEN_LEFT_BRACKET = -10;
inline constexpr int16_t TOKEN_RIGHT_BRACKET = -11;
inline constexpr int16_t TOKEN_END = -99;
inline constexpr int MAX_BRACKET_DEPTH = 10;
inline constexpr int MAX_LABEL_LENGTH = 8;
inline constexpr uint8_t CONDITION_TEXT_END = '\r';

// Error codes.  1 to 5 come from the tokenizer, 6 to 11 from the compiler (10
// and 11 from both); 12 and 13 refuse a condition too large for the record.
inline constexpr int16_t CONDITION_UNRECOGNIZABLE = 1;
inline constexpr int16_t CONDITION_CONSTANT_RANGE = 2;
inline constexpr int16_t CONDITION_BAD_CONSTANT = 3;
inline constexpr int16_t CONDITION_BAD_VARIABLE = 4;
inline constexpr int16_t CONDITION_VARIABLE_RANGE = 5;
inline constexpr int16_t CONDITION_TOO_MANY_LEFT = 6;
inline constexpr int16_t CONDITION_EXPRESSION_EXPECTED = 7;
inline constexpr int16_t CONDITION_TOO_MANY_RIGHT = 8;
inline constexpr int16_t CONDITION_OPERATOR_EXPECTED = 9;
inline constexpr int16_t CONDITION_RELATION_EXPECTED = 10;
inline constexpr int16_t CONDITION_OPERAND_EXPECTED = 11;
inline constexpr int16_t CONDITION_TOO_MANY_CONSTANTS = 12;
inline constexpr int16_t CONDITION_TOO_LONG = 13;
inline constexpr int CONDITION_ERROR_COUNT = 13;
inline constexpr int CONDITION_ERROR_TEXT_LENGTH = 30;

// The 30-character text of error n (1 to 13); an empty text for any other.
std::string_view condition_error_text(int n);

// The token list: tokens and the text positions (from 1) they begin at.
inline constexpr int MAX_CONDITION_TOKENS = CONDITION_TEXT_LENGTH + 1;
struct ConditionTokens {
  std::array<int16_t, MAX_CONDITION_TOKENS> tokens{};
  std::array<int16_t, MAX_CONDITION_TOKENS> positions{};
  int16_t count = 0;
};

// 1 + the position of the last character of the text that is neither blank
// nor NUL (1 for an empty text): where the condition ends.
int16_t condition_text_end(std::string_view text);

// The tokenizer's reader: the character at the position upper-cased, and the
// position moves on; from the end on a carriage return, the position staying.
uint8_t next_condition_char(std::string_view text, int16_t& position, int16_t end);

// Splits the text into tokens from the position given on.  Number and label
// constants are stored into the record at the constant counter (first 1001),
// in the value size of the data in use; labels are translated through the
// value labels of their variable.  0 done (the list ends with the end token),
// else the error code with the position of the offending character.
int16_t tokenize_condition(int16_t& error, int16_t variables, ConditionTokens& list,
                           SelectionConditionRecord& constants, std::string_view text, int16_t& position,
                           int16_t& constant_counter);

// Compiles the token list into the record's code and code length (words + 1).
// 0 done, else the error code with the failing token's index (from 1).
int16_t compile_condition(int16_t& error, int16_t& token_index, const ConditionTokens& list,
                          SelectionConditionRecord& code);

// Tokenizes and compiles the record's text against the data file in use; on
// success its constants and code are replaced and it is marked as compiled by
// this program.  On an error the record stays as it was; 0, or the error code
// with the text position for the cursor.
int16_t compile_condition_text(SelectionConditionRecord& record, int16_t variables, int16_t& position);

}  // namespace qex
