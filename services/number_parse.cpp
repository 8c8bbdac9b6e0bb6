// The one parser of numbers typed into fields, read from settings lines or
// from the print line, and the readers built on it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "services/line_buffer.h"
#include "services/number_format.h"

namespace qex {

namespace {

// One shared instance carries a parse from set_number_parser to parsed_real and parsed_integer, so
// results must be fetched before the parser is loaded again. The text and the column belong to the
// caller and must outlive the parse.
struct ParserState {
  std::span<const uint8_t> text;
  // Last column of the field, inclusive; it may lie beyond the text.
  int end = 0;
  int16_t* column = nullptr;
  double real = 0;
  int32_t integer = 0;
  bool negative = false;
  uint8_t flags = 0;
};
ParserState g_parse;
int16_t g_idle_column = 1;  // the column of a parser that was never loaded

bool is_digit(uint8_t c) {
  return c >= '0' && c <= '9';
}
bool can_start_number(uint8_t c) {
  return is_digit(c) || c == '+' || c == '-' || c == '.';
}
bool is_white(uint8_t c) {
  return c == ' ' || c == '\t' || c == 0;
}

// Reads the field one character at a time.  The running column is left on the
// last character read: the one that ended the number, or the field end when
// the scan ran into it.
class FieldReader {
 public:
  // The position is kept as an int copy of the column. The last readable column is the smaller of
  // the field end and the text size, so a field wider than its text just ends early.
  FieldReader(const ParserState& p, int16_t& column)
      : p_(p), column_(column), pos_(column), last_(std::min<int>(p.end, static_cast<int>(p.text.size()))) {}
  // Writing the column back here covers every return path, errors included. From column 5, "12 "
  // reads columns 5 to 7 and leaves 7; an empty field starting at 5 leaves 4.
  ~FieldReader() { column_ = static_cast<int16_t>(pos_ - 1); }
  bool more() const { return pos_ >= 1 && pos_ <= last_; }
  uint8_t peek() const { return p_.text[static_cast<size_t>(pos_ - 1)]; }
  // The character at hand counts as read (also the one that ends the number
  // or is found wrong).
  void read() { ++pos_; }
  // Goes by the field end, not the end of the text, so the column comes out the same when the text
  // is shorter than the field.
  void to_end() { pos_ = p_.end + 1; }

 private:
  const ParserState& p_;
  int16_t& column_;
  int pos_;
  int last_;
};

}  // namespace

// A relative end counts from the starting column: column 5 with end 3 gives the field 5..8, four
// columns wide.
void set_number_parser(uint8_t flags, std::span<const uint8_t> text, int end, int16_t& column) {
  g_parse.text = text;
  g_parse.flags = flags;
  g_parse.column = &column;
  g_parse.end = (flags & P_ABSOLUTE_END) ? end : column + end;
  g_parse.negative = false;
  g_parse.real = 0;
  g_parse.integer = 0;
}

double parsed_real() {
  return g_parse.real;
}
int32_t parsed_integer() {
  return g_parse.integer;
}

// Returns 0 or one of the negative PARSE codes. The values are zeroed first and stored at the very
// end, so after an error both read as 0.
int parse_number_text() {
  ParserState& p = g_parse;
  if (!p.column) p.column = &g_idle_column;
  FieldReader in(p, *p.column);
  const bool integer_mode = p.flags & P_INTEGER;
  p.real = 0;
  p.integer = 0;
  p.negative = false;

  // With P_SKIP_ANY everything up to a digit, sign or point is passed over, so "x=-5" gives -5.
  while (in.more()) {
    const uint8_t c = in.peek();
    const bool skip =
        ((p.flags & P_SKIP_BLANKS) && is_white(c)) || ((p.flags & P_SKIP_ANY) && !can_start_number(c));
    if (!skip) break;
    in.read();
  }
  if (!in.more()) return PARSE_EMPTY;
  if (!can_start_number(in.peek())) {
    in.read();
    return PARSE_BAD_LEAD;
  }
  // Blanks may stand between the sign and the number: "- 5" is -5. A sign followed by anything but
  // a digit or a point is an error.
  if (in.peek() == '+' || in.peek() == '-') {
    p.negative = in.peek() == '-';
    in.read();
    if (!in.more()) return PARSE_BAD_SIGN;
    while (in.more() && in.peek() == ' ') in.read();
    if (!in.more()) return PARSE_BAD_SIGN;
    if (!(is_digit(in.peek()) || in.peek() == '.')) {
      in.read();
      return PARSE_BAD_SIGN;
    }
  }

  // The running sums below decide the overflow codes; the value itself is the
  // nearest double of the decimal text, so a typed 0.3 is the 0.3 that a data
  // file holds.
  std::string number;
  int32_t ivalue = 0;
  double rvalue = 0;
  // Taking the ending character too lets a list be read in turn: in "3,4" the comma goes with the
  // 3 and the next parse starts at the 4.
  auto finish = [&] {
    if (in.more()) in.read();  // the character that ended the number
    if (p.flags & P_TO_END) in.to_end();
  };
  while (in.more() && is_digit(in.peek())) {
    const int d = in.peek() - '0';
    if (integer_mode) {
      // Tested before multiplying, so the sum itself cannot overflow. After 214748364 a 7 still
      // passes and an 8 does not; the limit is the same for negative numbers, so the negation
      // below is in range.
      if (ivalue > (2147483647 - d) / 10) {
        in.read();
        return PARSE_INT_OVERFLOW;
      }
      ivalue = ivalue * 10 + d;
    } else {
      if ((1.7e308 - d) / 10 < rvalue) {
        in.read();
        return PARSE_REAL_OVERFLOW;
      }
      rvalue = rvalue * 10 + d;
    }
    number += static_cast<char>(in.peek());
    in.read();
  }
  // An integer ends at the first character that is no digit: "12.5" gives 12, with the point
  // counted as read.
  if (integer_mode) {
    finish();
    p.integer = p.negative ? -ivalue : ivalue;
    p.real = p.integer;
    return 0;
  }
  if (in.more() && in.peek() == '.') {
    number += '.';
    in.read();
    double factor = 1;
    while (in.more() && is_digit(in.peek())) {
      factor *= 0.1;
      rvalue += (in.peek() - '0') * factor;
      number += static_cast<char>(in.peek());
      in.read();
    }
  }
  // D is accepted as an exponent letter as well, but the collected text gets an "e", the form
  // strtod understands.
  if (in.more() && (p.flags & P_EXPONENT)) {
    const uint8_t c = in.peek();
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
      in.read();
      bool exp_negative = false;
      if (in.more() && (in.peek() == '+' || in.peek() == '-')) {
        exp_negative = in.peek() == '-';
        in.read();
      }
      // Once the letter is read, digits must follow: "5E" is an error, not 5.
      if (!in.more()) return PARSE_NO_EXPONENT;
      if (!is_digit(in.peek())) {
        in.read();
        return PARSE_NO_EXPONENT;
      }
      int exponent = 0;
      while (in.more() && is_digit(in.peek())) {
        exponent = exponent * 10 + (in.peek() - '0');
        // Checked at each digit, which also keeps a long exponent from overflowing the int.
        // Negative exponents have the same limit of 308.
        if (exponent > 308) {
          in.read();
          return PARSE_EXPONENT_RANGE;
        }
        in.read();
      }
      // Scaling step by step finds the overflow before it happens: 1e308 passes, while 2e308 stops
      // at the last step because 2e307 is above 1.7e307.
      if (!exp_negative)
        for (int k = 0; k < exponent; ++k) {
          if (1.7e308 / 10 < rvalue) return PARSE_EXPONENT_OVERFLOW;
          rvalue *= 10;
        }
      number += exp_negative ? "e-" : "e";
      number += std::to_string(exponent);
    }
  }
  finish();
  // A lone point is accepted and counts as 0.
  const bool has_digit = number.find_first_of("0123456789") != std::string::npos;
  const double v = has_digit ? std::strtod(number.c_str(), nullptr) : 0.0;
  p.real = p.negative ? -v : v;
  return 0;
}

// When the text does not parse, overflow keeps the caller's value. It is set to true when a parsed
// number is too large for the mode's type; a digit run beyond 32 bits is a parse failure instead.
void parse_number_field(int mode, uint8_t flags, void* result, int16_t& column, std::span<const uint8_t> text,
                        int end, bool& ok, bool& overflow) {
  set_number_parser(flags, text, end, column);
  const int r = parse_number_text();
  ok = r == 0;
  // Done on failure too, so the next read starts after the offending character; for an empty field
  // it restores the starting column.
  ++column;
  if (!ok) return;
  overflow = false;
  switch (mode) {
    case PARSE_MODE_BYTE:
      // The range is symmetric, so -128 is refused like 128.
      if (std::abs(g_parse.integer) > 127)
        overflow = true;
      else
        *static_cast<int8_t*>(result) = static_cast<int8_t>(g_parse.integer);
      break;
    case PARSE_MODE_SHORT:
      if (std::abs(g_parse.integer) > 32767)
        overflow = true;
      else
        *static_cast<int16_t*>(result) = static_cast<int16_t>(g_parse.integer);
      break;
    // The parser has already kept the value within 32 bits.
    case PARSE_MODE_LONG:
      *static_cast<int32_t*>(result) = g_parse.integer;
      break;
    case PARSE_MODE_SINGLE:
      // The limit lies below the largest float, so the conversion cannot overflow.
      if (std::fabs(g_parse.real) > 3.0e38)
        overflow = true;
      else
        *static_cast<float*>(result) = static_cast<float>(g_parse.real);
      break;
    default:
      *static_cast<double*>(result) = g_parse.real;
      break;
  }
  ok = !overflow;
}

void parse_byte_from_text(int8_t& result, int16_t& column, std::span<const uint8_t> text, int end, bool& ok,
                          bool& overflow) {
  // 0x0F is absolute end, integer, skip blanks and exponent; the exponent flag has no effect here,
  // since integers return before it is looked at.
  parse_number_field(PARSE_MODE_BYTE, 0x0F, &result, column, text, end, ok, overflow);
}

void parse_short_from_text(int16_t& result, int16_t& column, std::span<const uint8_t> text, int end, bool& ok,
                           bool& overflow) {
  parse_number_field(PARSE_MODE_SHORT, 0x0F, &result, column, text, end, ok, overflow);
}

void parse_long_from_text(int32_t& result, int16_t& column, std::span<const uint8_t> text, int end, bool& ok,
                          bool& overflow) {
  parse_number_field(PARSE_MODE_LONG, 0x0F, &result, column, text, end, ok, overflow);
}

// Without precision the number passes through a float, so the result has float rounding and range.
// An overflow shows as ok being false, and result is then unchanged.
void parse_real_from_text(double& result, int16_t& column, std::span<const uint8_t> text, int end, bool& ok,
                          bool precision) {
  bool overflow = false;
  if (precision) {
    parse_number_field(PARSE_MODE_DOUBLE, 0x0D, &result, column, text, end, ok, overflow);
  } else {
    float f = 0;
    parse_number_field(PARSE_MODE_SINGLE, 0x0D, &f, column, text, end, ok, overflow);
    if (ok) result = f;
  }
}

namespace {
std::span<const uint8_t> line_text() {
  return LineBuffer.columns(1, LINE_COLUMNS);
}
}  // namespace

// 0x2F adds P_TO_END to the integer flags. Column 10 with width 5 reads columns 10..14; the column
// is a local copy, so the caller does not learn where the number ended.
bool parse_short_from_line(int16_t& result, int column, int width) {
  int16_t col = static_cast<int16_t>(column);
  bool ok = false, overflow = false;
  parse_number_field(PARSE_MODE_SHORT, 0x2F, &result, col, line_text(), column + width - 1, ok, overflow);
  return ok;
}

bool parse_long_from_line(int32_t& result, int column, int width) {
  int16_t col = static_cast<int16_t>(column);
  bool ok = false, overflow = false;
  parse_number_field(PARSE_MODE_LONG, 0x2F, &result, col, line_text(), column + width - 1, ok, overflow);
  return ok;
}

}  // namespace qex
