/*
 * Turns the text of a selection condition into postfix code and a set of constants.
 * compile_condition_text drives two stages: tokenize_condition lets a Tokenizer split the text
 * into codes and store the constants, then compile_condition checks the order of the codes and
 * emits each relation after its two operands and each logical operator after what it applies to.
 * Both stages fill a copy of the record, so a text that fails leaves the caller's record as it
 * was. Text positions count from 1.
 */
#include "services/condition_compiler.h"

#include <charconv>
#include <string>
#include <vector>

#include "platform/fixed_text.h"
#include "services/case_vector.h"
#include "services/number_format.h"
#include "services/value_labels.h"

namespace qex {

namespace {

// The order must follow the error codes, since condition_error_text takes code n from place n - 1.
// Each text is padded to 30 characters.
constexpr std::array<std::string_view, CONDITION_ERROR_COUNT> kErrorTexts = {
    "Unrecognizable value          ", "Constant out of range         ", "Bad constant symbol           ",
    "Bad variable symbol           ", "Variable number out of range  ", "Too many left brackets        ",
    "Logical expression expected   ", "Too many rigth brackets       ", "Logical operator or ) expected",
    "Relational operator expected  ", "Variable or constant expected ", "Too many constants            ",
    "Condition too long            ",
};

// Integer digits may not go on once the value has passed this.
constexpr double NUMBER_LIMIT = 1e31;

bool is_digit(uint8_t c) {
  return c >= '0' && c <= '9';
}

// This range test needs the relation codes to be consecutive numbers, with CODE_GREATER_EQUAL the
// lowest and CODE_EQUAL the highest.
bool is_relation(int16_t token) {
  return token >= CODE_GREATER_EQUAL && token <= CODE_EQUAL;
}

// Operands share one number line: a variable is its own number, with 0 for V0, and constant k is
// CODE_LAST_VARIABLE + k. Relations, operators, brackets and the end token must therefore be
// negative.
bool is_operand(int16_t token) {
  return token >= 0;
}

// The character at the position as it stands (labels are taken verbatim), or
// the end mark from the end on.
uint8_t raw_char_at(std::string_view text, int16_t position, int16_t end) {
  if (position >= end || position < 1 || static_cast<size_t>(position) > text.size())
    return CONDITION_TEXT_END;
  return static_cast<uint8_t>(text[static_cast<size_t>(position - 1)]);
}

uint8_t upper_char_at(std::string_view text, int16_t position, int16_t end) {
  const uint8_t c = raw_char_at(text, position, end);
  return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c;
}

// The scanner's state while one text is split.
class Tokenizer {
 public:
  Tokenizer(int16_t variables, ConditionTokens& list, SelectionConditionRecord& record, std::string_view text,
            int16_t start, int16_t& counter)
      : variables_(variables),
        list_(list),
        record_(record),
        text_(text),
        end_(condition_text_end(text)),
        pos_(start),
        counter_(counter),
        value_size_(case_value_size()) {}

  int16_t run();
  int16_t position() const { return pos_; }

 private:
  uint8_t peek() const { return upper_char_at(text_, pos_, end_); }
  // Moves the scanner to the place to be reported, because position() is what the caller receives
  // after an error.
  int16_t fail(int16_t code, int16_t at) {
    pos_ = at;
    return code;
  }
  bool append(int16_t token, int16_t at) {
    if (list_.count >= MAX_CONDITION_TOKENS) return false;
    list_.tokens[static_cast<size_t>(list_.count)] = token;
    list_.positions[static_cast<size_t>(list_.count)] = at;
    ++list_.count;
    return true;
  }
  // The next constant's index, or 0 when the area is full.
  int new_constant() {
    // The counter starts at NO_CONDITION_CONSTANTS, so the first constant gets index 1. It moves
    // on only when the area, whose capacity depends on the value size, has room.
    const int k = counter_ - NO_CONDITION_CONSTANTS + 1;
    if (k > condition_constant_capacity(value_size_)) return 0;
    ++counter_;
    return k;
  }
  // The code of a label of the variable; false when it has no such label or
  // its labels cannot be read.
  static bool translate_label(const FixedText<MAX_LABEL_LENGTH>& label, int16_t variable, double& code) {
    FixedText<LABEL_TEXT_SIZE> text(label.view());
    float value = 0;
    if (find_value_label(value, text, variable, LABEL_TO_CODE) != 0) return false;
    // The label lookup gives a single-precision code; widening it this way keeps a missing-data
    // code recognizable in double precision.
    code = widen_single_value(value);
    return true;
  }

  int16_t take_label();
  int16_t take_number();
  int16_t take_variable();
  int16_t take_symbol();

  int16_t variables_;
  ConditionTokens& list_;
  SelectionConditionRecord& record_;
  std::string_view text_;
  int16_t end_;
  int16_t pos_;
  int16_t& counter_;
  int value_size_;

  bool after_relation_ = false;
  int16_t last_variable_ = -1;  // none read yet
  // These four hold a label that came before its relation, as in 'male' = V3: its constant is
  // already in the token list, but its code can be looked up only once V3 is read.
  bool pending_ = false;
  int pending_constant_ = 0;
  int16_t pending_close_ = 0;
  FixedText<MAX_LABEL_LENGTH> pending_label_;
};

int16_t Tokenizer::run() {
  for (;;) {
    const uint8_t c = peek();
    // Blanks are skipped only here, between tokens. Inside a label they count as characters, and
    // inside a number or a word they end it or make it fail.
    if (c == ' ') {
      ++pos_;
      continue;
    }
    int16_t error = 0;
    if (c == CONDITION_TEXT_END) {
      // The end token takes a place in the list too, so a condition may have at most
      // MAX_CONDITION_TOKENS - 1 others.
      if (!append(TOKEN_END, pos_)) return fail(CONDITION_TOO_LONG, pos_);
      return 0;
    }
    if (c == '\'')
      error = take_label();
    else if (c == '+' || c == '-' || c == '.' || is_digit(c))
      error = take_number();
    else if (c == 'V')
      error = take_variable();
    else
      error = take_symbol();
    if (error != 0) return error;
  }
}

int16_t Tokenizer::take_label() {
  const int16_t open = pos_;
  // A second label cannot supply the variable the first one waits for, so 'a' = 'b' is refused at
  // the second opening quote.
  if (pending_) return fail(CONDITION_OPERAND_EXPECTED, open);
  ++pos_;
  // The characters between the quotes as typed: labels are stored in the
  // case they were given.
  FixedText<MAX_LABEL_LENGTH> label;
  int n = 0;
  for (;;) {
    const uint8_t c = raw_char_at(text_, pos_, end_);
    if (c == '\'') break;
    // The closing quote is tested first, so a label of exactly MAX_LABEL_LENGTH characters still
    // passes.
    if (c == CONDITION_TEXT_END || n == MAX_LABEL_LENGTH) return fail(CONDITION_UNRECOGNIZABLE, pos_);
    label[static_cast<size_t>(n++)] = static_cast<char>(c);
    ++pos_;
  }
  const int16_t close = pos_;
  if (n == 0) return fail(CONDITION_CONSTANT_RANGE, close);
  ++pos_;

  const int k = new_constant();
  if (k == 0) return fail(CONDITION_TOO_MANY_CONSTANTS, open);
  if (!append(static_cast<int16_t>(CODE_LAST_VARIABLE + k), open)) return fail(CONDITION_TOO_LONG, open);
  if (after_relation_) {
    // After a relation the label is a code of the variable read last.
    after_relation_ = false;
    // This refuses both -1, when no variable has been read yet, and V0, the case number.
    if (last_variable_ <= 0) return fail(CONDITION_VARIABLE_RANGE, close);
    double code = 0;
    if (!translate_label(label, last_variable_, code)) return fail(CONDITION_UNRECOGNIZABLE, close);
    set_condition_constant(record_, k, value_size_, code);
  } else {
    // Before a relation it waits for the variable on the other side.
    pending_ = true;
    pending_constant_ = k;
    pending_close_ = close;
    pending_label_ = label;
    // The zero only holds the place until take_variable stores the label's code under the same
    // index.
    set_condition_constant(record_, k, value_size_, 0.0);
  }
  return 0;
}

int16_t Tokenizer::take_number() {
  const int16_t start = pos_;
  uint8_t c = peek();
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    ++pos_;
    c = peek();
  }
  // The sign must stand directly before a digit and a number cannot begin with a point: -5 and 0.5
  // are accepted, - 5 and .5 are not.
  if (!is_digit(c)) return fail(CONDITION_BAD_CONSTANT, pos_);
  // The digits as typed, converted at the end with correct rounding: a value
  // built digit by digit is not the nearest number to the text, and 0.3 typed
  // would then never equal a 0.3 stored in a file.
  std::string digits;
  double so_far = 0;
  while (is_digit(c)) {
    // The test comes before each further digit. Thirty-two ones make about 1.1e31, so a 33rd digit
    // is refused; the largest value accepted, near 1e32, still fits single precision. Leading
    // zeros do not count towards the limit.
    if (so_far > NUMBER_LIMIT) return fail(CONDITION_CONSTANT_RANGE, pos_);
    so_far = so_far * 10 + (c - '0');
    digits += static_cast<char>(c);
    ++pos_;
    c = peek();
  }
  if (c == '.') {
    digits += '.';
    ++pos_;
    c = peek();
    while (is_digit(c)) {
      digits += static_cast<char>(c);
      ++pos_;
      c = peek();
    }
  }
  double value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The sign is applied here because from_chars does not accept a leading plus, so the collected
  // digits go in without one.
  if (negative) value = -value;
  // In the file's precision: a single-precision file compares single values.
  if (value_size_ != 8) value = static_cast<float>(value);

  const int k = new_constant();
  if (k == 0) return fail(CONDITION_TOO_MANY_CONSTANTS, start);
  set_condition_constant(record_, k, value_size_, value);
  if (!append(static_cast<int16_t>(CODE_LAST_VARIABLE + k), start)) return fail(CONDITION_TOO_LONG, start);
  return 0;
}

int16_t Tokenizer::take_variable() {
  const int16_t at = pos_;
  ++pos_;
  uint8_t c = peek();
  if (!is_digit(c)) return fail(CONDITION_BAD_VARIABLE, pos_);
  int number = 0;
  int16_t last_digit = pos_;
  while (is_digit(c)) {
    number = number * 10 + (c - '0');
    // Testing after every digit keeps the number within 16 bits however long the input is. With 20
    // variables, V25 fails at the 5. V0 passes, as the case number.
    if (number > variables_) return fail(CONDITION_VARIABLE_RANGE, pos_);
    last_digit = pos_;
    ++pos_;
    c = peek();
  }
  const auto v = static_cast<int16_t>(number);
  if (!append(v, at)) return fail(CONDITION_TOO_LONG, at);
  last_variable_ = v;
  if (pending_) {
    // The variable on the other side of a waiting label.
    if (!after_relation_) return fail(CONDITION_RELATION_EXPECTED, at);
    // V0 may be compared with numbers but has no labels to look the waiting text up in.
    if (v == 0) return fail(CONDITION_VARIABLE_RANGE, last_digit);
    pending_ = false;
    after_relation_ = false;
    double code = 0;
    if (!translate_label(pending_label_, v, code)) return fail(CONDITION_UNRECOGNIZABLE, pending_close_);
    // Replaces the placeholder zero in the constant that take_label reserved.
    set_condition_constant(record_, pending_constant_, value_size_, code);
  }
  return 0;
}

int16_t Tokenizer::take_symbol() {
  const int16_t at = pos_;
  const uint8_t c = peek();
  ++pos_;
  int16_t token = 0;
  // A word must go on as spelt.
  auto expect = [&](std::string_view rest) -> bool {
    for (char r : rest) {
      const int16_t here = pos_;
      // Blanks are not skipped here, so A ND fails at the blank. Nothing is required after the
      // word either: ANDV2 splits into AND and V2.
      if (next_condition_char(text_, pos_, end_) != static_cast<uint8_t>(r)) {
        pos_ = here;
        return false;
      }
    }
    return true;
  };
  switch (c) {
    case '=':
      token = CODE_EQUAL;
      break;
    case '#':
      token = CODE_NOT_EQUAL;
      break;
    case '<':
    case '>': {
      // A second character that does not extend the relation begins the next token.
      const uint8_t next = peek();
      // The two-character forms are <=, >=, <> and ><, without a blank between. The reverse =<
      // becomes two relations, which compile_condition then refuses.
      if (next == '=') {
        token = c == '<' ? CODE_LESS_EQUAL : CODE_GREATER_EQUAL;
        ++pos_;
      } else if ((c == '<' && next == '>') || (c == '>' && next == '<')) {
        token = CODE_NOT_EQUAL;
        ++pos_;
      } else {
        token = c == '<' ? CODE_LESS : CODE_GREATER;
      }
      break;
    }
    case 'N':
      if (!expect("OT")) return fail(CONDITION_UNRECOGNIZABLE, pos_);
      token = CODE_NOT;
      break;
    case 'A':
      if (!expect("ND")) return fail(CONDITION_UNRECOGNIZABLE, pos_);
      token = CODE_AND;
      break;
    case 'O':
      if (!expect("R")) return fail(CONDITION_UNRECOGNIZABLE, pos_);
      token = CODE_OR;
      break;
    case '~':
      token = CODE_NOT;
      break;
    case '&':
      token = CODE_AND;
      break;
    case '!':
      token = CODE_OR;
      break;
    case '(':
      token = TOKEN_LEFT_BRACKET;
      break;
    case ')':
      token = TOKEN_RIGHT_BRACKET;
      break;
    default:
      return fail(CONDITION_UNRECOGNIZABLE, at);
  }
  // Testing the first character is enough, as the two-character relations all begin with < or >.
  // Any other symbol, such as a bracket, clears the mark.
  after_relation_ = c == '=' || c == '<' || c == '>' || c == '#';
  if (!append(token, at)) return fail(CONDITION_TOO_LONG, at);
  return 0;
}

}  // namespace

std::string_view condition_error_text(int n) {
  if (n < 1 || n > CONDITION_ERROR_COUNT) return {};
  return kErrorTexts[static_cast<size_t>(n - 1)];
}

int16_t condition_text_end(std::string_view text) {
  // Trailing blanks and zero bytes do not belong to the condition. The result is the position
  // after the last character kept: 5 for V1=2 followed by blanks, 1 for an empty text.
  size_t n = text.size();
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
  return static_cast<int16_t>(n + 1);
}

uint8_t next_condition_char(std::string_view text, int16_t& position, int16_t end) {
  const uint8_t c = upper_char_at(text, position, end);
  // The position stops at the end of the text, so repeated calls there keep giving the end mark.
  if (c != CONDITION_TEXT_END || position < end) ++position;
  return c;
}

int16_t tokenize_condition(int16_t& error, int16_t variables, ConditionTokens& list,
                           SelectionConditionRecord& constants, std::string_view text, int16_t& position,
                           int16_t& constant_counter) {
  // The list and the counter start afresh on each call, so a list can be used again.
  list.count = 0;
  constant_counter = NO_CONDITION_CONSTANTS;
  Tokenizer tokenizer(variables, list, constants, text, position < 1 ? int16_t{1} : position,
                      constant_counter);
  error = tokenizer.run();
  position = tokenizer.position();
  return error;
}

int16_t compile_condition(int16_t& error, int16_t& token_index, const ConditionTokens& list,
                          SelectionConditionRecord& code) {
  // One operator stack per bracket level; level 1 is the condition itself.
  std::array<std::vector<int16_t>, MAX_BRACKET_DEPTH + 1> stacks;
  int level = 1;
  // State 1 awaits an operand, NOT or a left bracket; 2 a relation; 3 the second operand; 4 AND,
  // OR, a right bracket or the end. Brackets therefore enclose whole comparisons, not single
  // operands.
  int state = 1;
  int16_t relation = 0;
  int words = 0;
  error = 0;

  auto stack = [&]() -> std::vector<int16_t>& { return stacks[static_cast<size_t>(level - 1)]; };
  auto emit = [&](int16_t word) {
    if (words >= CONDITION_CODE_WORDS - 1) return false;  // the code length must fit the record's 152
    code.code[static_cast<size_t>(words++)] = word;
    return true;
  };
  // Emits the waiting operators of this level whose code is at least the given one. The numeric
  // order of the codes thus serves as precedence, and equal operators are applied from left to
  // right. Unwinding to CODE_OR is meant to empty the level, so no operator code may be lower.
  auto unwind = [&](int16_t above_or_at) {
    std::vector<int16_t>& s = stack();
    while (!s.empty() && s.back() >= above_or_at) {
      if (!emit(s.back())) return false;
      s.pop_back();
    }
    return true;
  };

  for (int i = 0; i < list.count; ++i) {
    const int16_t t = list.tokens[static_cast<size_t>(i)];
    // Set before the token is examined, so that after an error it names the token at fault,
    // counted from 1.
    token_index = static_cast<int16_t>(i + 1);
    switch (state) {
      case 1:
        if (is_operand(t)) {
          if (!emit(t)) error = CONDITION_TOO_LONG;
          state = 2;
        } else if (t == CODE_NOT) {
          // NOT stands before its operand, so it waits on the stack without unwinding anything.
          // Before a bracket it stays on the outer level until the bracket has closed.
          stack().push_back(t);
        } else if (t == TOKEN_LEFT_BRACKET) {
          // Level 1 is the condition itself, so the deepest level is MAX_BRACKET_DEPTH + 1, the
          // last entry of stacks.
          if (level > MAX_BRACKET_DEPTH)
            error = CONDITION_TOO_MANY_LEFT;
          else
            ++level;
        } else {
          error = CONDITION_EXPRESSION_EXPECTED;
        }
        break;
      case 2:
        if (is_relation(t)) {
          relation = t;
          state = 3;
        } else {
          error = CONDITION_RELATION_EXPECTED;
        }
        break;
      case 3:
        if (is_operand(t)) {
          // The relation follows both operands at once and never reaches the stack: V1=5 AND V2>3
          // gives V1, 5, =, V2, 3, >, AND.
          if (!emit(t) || !emit(relation)) error = CONDITION_TOO_LONG;
          state = 4;
        } else {
          error = CONDITION_OPERAND_EXPECTED;
        }
        break;
      default:
        if (t == CODE_AND || t == CODE_OR) {
          if (!unwind(t))
            error = CONDITION_TOO_LONG;
          else
            stack().push_back(t);
          state = 1;
        } else if (t == TOKEN_RIGHT_BRACKET && level >= 2) {
          // The inner level must be emptied before the step out, both to finish the bracket's code
          // and to leave its stack ready for a later bracket.
          if (!unwind(CODE_OR))
            error = CONDITION_TOO_LONG;
          else
            --level;
        } else if (t == TOKEN_END && level == 1) {
          if (!unwind(CODE_OR)) {
            error = CONDITION_TOO_LONG;
            break;
          }
          // The stored length is one more than the number of words emitted: the seven words of
          // V1=5 AND V2>3 give 8.
          code.code_length = static_cast<int16_t>(words + 1);
          return 0;
        } else if (t == TOKEN_RIGHT_BRACKET) {
          error = CONDITION_TOO_MANY_RIGHT;
        } else {
          // A missing right bracket also ends here, since the end token is accepted only on level
          // 1.
          error = CONDITION_OPERATOR_EXPECTED;
        }
        break;
    }
    if (error != 0) return error;
  }
  // A list always ends with the end token; one without it cannot be compiled.
  error = CONDITION_EXPRESSION_EXPECTED;
  return error;
}

int16_t compile_condition_text(SelectionConditionRecord& record, int16_t variables, int16_t& position) {
  SelectionConditionRecord work = record;
  clear_condition_code(work);
  ConditionTokens list;
  int16_t error = 0, counter = NO_CONDITION_CONSTANTS;
  position = 1;
  if (tokenize_condition(error, variables, list, work, record.text.view(), position, counter) != 0)
    return error;
  int16_t index = 0;
  if (compile_condition(error, index, list, work) != 0) {
    // Turns the token's index into its place in the text, so that errors of both stages are
    // reported as character positions.
    position = index >= 1 ? list.positions[static_cast<size_t>(index - 1)] : int16_t{1};
    return error;
  }
  work.constant_count = counter;
  work.verified_mark = ' ';
  // The caller's record changes only here, after both stages have succeeded.
  record = work;
  return 0;
}

}  // namespace qex
