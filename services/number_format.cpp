#include "services/number_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "frame/video.h"
#include "services/line_buffer.h"

namespace qex {

FieldFormatRecord FieldFormat;
TextFormatRecord TextFormat;

namespace {

struct FormatterState {
  std::span<uint8_t> text;
  int16_t* column = nullptr;
  int width = 0;
  int decimals = 0;
  int digit_limit = 14;
  uint16_t flags = 0;
};
FormatterState g_fmt;

std::array<uint8_t, 24> g_scratch{};

struct ParserState {
  std::span<const uint8_t> text;
  int end = 0;
  int16_t* column = nullptr;
  double real = 0;
  int32_t integer = 0;
  bool negative = false;
  uint8_t flags = 0;
};
ParserState g_parse;

void put_at(int col, uint8_t ch) {
  if (col >= 1 && static_cast<size_t>(col) <= g_fmt.text.size()) g_fmt.text[static_cast<size_t>(col - 1)] = ch;
}

// The formatter core's flags from an emit flags byte.
uint16_t map_emit_flags(uint8_t flags, bool integer) {
  uint16_t f = flags & (FMT_SIGN | FMT_WHOLE | FMT_LEFT | FMT_FILL_DECIMALS);
  if (!integer && (flags & FMT_ZERO)) f |= F_ZERO;
  return f;
}

}  // namespace

void set_number_format(uint16_t flags, int width, int decimals, std::span<uint8_t> text, int16_t& column,
                       int digit_limit) {
  g_fmt.text = text;
  g_fmt.column = &column;
  g_fmt.width = width;
  g_fmt.decimals = decimals;
  g_fmt.digit_limit = digit_limit;
  g_fmt.flags = flags;
}

int format_real_text(double) {
  // Real-number layout is not built yet: the field is filled with stars, the
  // formatter's own answer for a value it cannot show.
  int start = *g_fmt.column;
  for (int i = 0; i < g_fmt.width; ++i) put_at(start + i, '*');
  *g_fmt.column = static_cast<int16_t>(start + g_fmt.width);
  return 0;
}

int format_long_text(int32_t value) {
  const int w = g_fmt.width;
  const int start = *g_fmt.column;
  const bool left = g_fmt.flags & F_LEFT;
  if (!left)
    for (int i = 0; i < w; ++i) put_at(start + i, ' ');
  std::string digits = std::to_string(std::llabs(static_cast<long long>(value)));
  const int s = (value < 0 || (g_fmt.flags & F_SIGN)) ? 1 : 0;
  const int len = s + static_cast<int>(digits.size());
  if (w < len) {
    g_fmt.decimals = 0;
    return format_real_text(static_cast<double>(value));
  }
  int col = left ? start : start + w - len;
  if (s) put_at(col++, value < 0 ? '-' : '+');
  for (char d : digits) put_at(col++, static_cast<uint8_t>(d));
  if (!left || (g_fmt.flags & F_FULL)) *g_fmt.column = static_cast<int16_t>(start + w);
  else *g_fmt.column = static_cast<int16_t>(col);
  return -1;
}

int emit_long_field(int32_t value, int width, int16_t& length_out, int16_t& column, uint8_t flags) {
  const int16_t remembered = column;
  int16_t scratch_col = 1;
  const bool line = flags & FMT_LINE;
  std::span<uint8_t> target = line ? std::span<uint8_t>(LineBuffer.columns(1, LINE_COLUMNS))
                                   : std::span<uint8_t>(g_scratch);
  int16_t& col = line ? column : scratch_col;
  if (!line) g_scratch.fill(' ');
  const int16_t before = col;
  set_number_format(map_emit_flags(flags, true), width, 0, target, col, 14);
  format_long_text(value);
  if (flags & FMT_SEPARATOR) {
    put_at(col, ' ');
    ++col;
  }
  const int used = col - before;
  if (flags & FMT_SCREEN) {
    std::string_view shown(reinterpret_cast<const char*>(target.data()) + before - 1, static_cast<size_t>(used));
    put_text(used, shown);
  }
  if (!line) column = static_cast<int16_t>(remembered + used);
  length_out = static_cast<int16_t>(used);
  return used;
}

int emit_long(int32_t value) {
  return emit_long_field(value, FieldFormat.width, FieldFormat.length_out, FieldFormat.column, FieldFormat.flags);
}

int emit_int(int16_t value) { return emit_long(value); }

int emit_int_fmt(int16_t value, int width, int16_t& length_out, int16_t& column, uint8_t flags) {
  return emit_long_field(value, width, length_out, column, flags);
}

void set_number_parser(uint8_t flags, std::span<const uint8_t> text, int end, int16_t& column) {
  g_parse.text = text;
  g_parse.flags = flags;
  g_parse.column = &column;
  g_parse.end = (flags & P_ABSOLUTE_END) ? end : column + end;
  g_parse.negative = false;
  g_parse.real = 0;
  g_parse.integer = 0;
}

double parsed_real() { return g_parse.real; }
int32_t parsed_integer() { return g_parse.integer; }

int parse_number_text() {
  ParserState& p = g_parse;
  int16_t& col = *p.column;
  // A read past the field end (or past the text) stops the scan.
  const int last = std::min<int>(p.end, static_cast<int>(p.text.size()));
  auto more = [&] { return col <= last; };
  auto peek = [&]() -> uint8_t { return p.text[static_cast<size_t>(col - 1)]; };
  auto is_digit = [](uint8_t c) { return c >= '0' && c <= '9'; };
  auto can_start = [&](uint8_t c) { return is_digit(c) || c == '+' || c == '-' || c == '.'; };
  auto is_space = [](uint8_t c) { return c == ' ' || c == '\t' || c == 0; };
  const bool integer_mode = p.flags & P_INTEGER;
  p.real = 0;
  p.integer = 0;
  p.negative = false;

  while (more()) {
    uint8_t c = peek();
    if ((p.flags & P_SKIP_BLANKS) && is_space(c)) {
      ++col;
      continue;
    }
    if ((p.flags & P_SKIP_ANY) && !can_start(c)) {
      ++col;
      continue;
    }
    break;
  }
  if (!more()) return PARSE_EMPTY;
  if (!can_start(peek())) return PARSE_BAD_LEAD;
  if (peek() == '+' || peek() == '-') {
    p.negative = peek() == '-';
    ++col;
    if (!more()) return PARSE_BAD_SIGN;
    while (more() && peek() == ' ') ++col;
    if (!more() || !(is_digit(peek()) || peek() == '.')) return PARSE_BAD_SIGN;
  }

  // The value itself is taken from the digits by a correctly rounded
  // conversion; the running checks decide the overflow codes.
  std::string number;
  int32_t ivalue = 0;
  double rvalue = 0;
  auto finish = [&](bool terminated) {
    if (terminated) ++col;  // the character that ended the number counts as read
    if (p.flags & P_TO_END) col = static_cast<int16_t>(p.end);
  };
  while (more() && is_digit(peek())) {
    int d = peek() - '0';
    if (integer_mode) {
      if (ivalue > (2147483647 - d) / 10) return PARSE_INT_OVERFLOW;
      ivalue = ivalue * 10 + d;
    } else {
      if ((1.7e308 - d) / 10 < rvalue) return PARSE_REAL_OVERFLOW;
      rvalue = rvalue * 10 + d;
    }
    number += static_cast<char>(peek());
    ++col;
  }
  if (integer_mode) {
    finish(more());
    p.integer = p.negative ? -ivalue : ivalue;
    p.real = p.integer;
    return 0;
  }
  if (more() && peek() == '.') {
    number += '.';
    ++col;
    double factor = 1;
    while (more() && is_digit(peek())) {
      factor *= 0.1;
      rvalue += (peek() - '0') * factor;
      number += static_cast<char>(peek());
      ++col;
    }
  }
  bool terminated = more();
  if (more() && (p.flags & P_EXPONENT)) {
    uint8_t c = peek();
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
      ++col;
      bool exp_negative = false;
      if (more() && (peek() == '+' || peek() == '-')) {
        exp_negative = peek() == '-';
        ++col;
      }
      if (!more() || !is_digit(peek())) return PARSE_NO_EXPONENT;
      int exponent = 0;
      while (more() && is_digit(peek())) {
        exponent = exponent * 10 + (peek() - '0');
        if (exponent > 308) return PARSE_EXPONENT_RANGE;
        ++col;
      }
      if (!exp_negative)
        for (int i = 0; i < exponent; ++i) {
          if (1.7e308 / 10 < rvalue) return PARSE_EXPONENT_OVERFLOW;
          rvalue *= 10;
        }
      number += exp_negative ? "e-" : "e";
      number += std::to_string(exponent);
      terminated = more();
    }
  }
  finish(terminated);
  double v = number == "." || number.empty() ? 0.0 : std::strtod(number.c_str(), nullptr);
  p.real = p.negative ? -v : v;
  return 0;
}

void parse_number_field(int mode, uint8_t flags, void* result, int16_t& column, std::span<const uint8_t> text,
                        int end, bool& ok, bool& overflow) {
  set_number_parser(flags, text, end, column);
  int r = parse_number_text();
  ok = r == 0;
  ++column;
  if (!ok) return;
  overflow = false;
  switch (mode) {
    case PARSE_MODE_BYTE:
      if (std::abs(g_parse.integer) > 127) overflow = true;
      else *static_cast<int8_t*>(result) = static_cast<int8_t>(g_parse.integer);
      break;
    case PARSE_MODE_SHORT:
      if (std::abs(g_parse.integer) > 32767) overflow = true;
      else *static_cast<int16_t*>(result) = static_cast<int16_t>(g_parse.integer);
      break;
    case PARSE_MODE_LONG:
      *static_cast<int32_t*>(result) = g_parse.integer;
      break;
    case PARSE_MODE_SINGLE:
      if (std::fabs(g_parse.real) > 3.0e38) overflow = true;
      else *static_cast<float*>(result) = static_cast<float>(g_parse.real);
      break;
    default:
      *static_cast<double*>(result) = g_parse.real;
      break;
  }
  ok = !overflow;
}

void parse_byte_from_text(int8_t& result, int16_t& column, std::span<const uint8_t> text, int end, bool& ok,
                          bool& overflow) {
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

void parse_real_from_text(double& result, int16_t& column, std::span<const uint8_t> text, int end, bool& ok,
                          bool precision) {
  bool overflow = false;
  if (precision) {
    parse_number_field(PARSE_MODE_DOUBLE, 0x0D, &result, column, text, end, ok, overflow);
  } else {
    float f = static_cast<float>(result);
    parse_number_field(PARSE_MODE_SINGLE, 0x0D, &f, column, text, end, ok, overflow);
    if (ok) result = f;
  }
}

namespace {
std::span<const uint8_t> line_text() { return LineBuffer.columns(1, LINE_COLUMNS); }
}  // namespace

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
