#pragma once
// Every number shown, printed or written into a text goes through one
// formatter; every number read from a typed field, a settings line or the
// print line goes through one parser.
#include <cstdint>
#include <span>
#include <string_view>

namespace qex {

// FieldFormat flag bits of the emit family.
inline constexpr uint8_t FMT_SIGN = 0x01;
inline constexpr uint8_t FMT_WHOLE = 0x02;
inline constexpr uint8_t FMT_LEFT = 0x04;
inline constexpr uint8_t FMT_FILL_DECIMALS = 0x08;
inline constexpr uint8_t FMT_SCREEN = 0x10;
inline constexpr uint8_t FMT_LINE = 0x20;
inline constexpr uint8_t FMT_SEPARATOR = 0x40;
inline constexpr uint8_t FMT_ZERO = 0x80;

struct FieldFormatRecord {
  int16_t width = 0;
  int16_t decimals = 0;
  int16_t length_out = 0;
  int16_t column = 1;
  uint8_t flags = 0;
};
extern FieldFormatRecord FieldFormat;

struct TextFormatRecord {
  int16_t column = 1;
  int16_t width = 0;
  int16_t decimals = 0;
};
extern TextFormatRecord TextFormat;

// Formatter flags (the private state's eight flags).
inline constexpr uint16_t F_SIGN = 0x01;
inline constexpr uint16_t F_WHOLE = 0x02;
inline constexpr uint16_t F_LEFT = 0x04;
inline constexpr uint16_t F_FILL_DECIMALS = 0x08;
inline constexpr uint16_t F_ZERO = 0x10;
inline constexpr uint16_t F_FULL = 0x20;
inline constexpr uint16_t F_SMALL = 0x40;
inline constexpr uint16_t F_STRIP = 0x80;

// Loads the formatter: the field starts at the running column of `text`
// (column n is text[n-1]); the column advances as the field is written.
void set_number_format(uint16_t flags, int width, int decimals, std::span<uint8_t> text, int16_t& column,
                       int digit_limit);
int format_real_text(double value);
int format_long_text(int32_t value);

int emit_long_field(int32_t value, int width, int16_t& length_out, int16_t& column, uint8_t flags);
int emit_long(int32_t value);
int emit_int(int16_t value);
int emit_int_fmt(int16_t value, int width, int16_t& length_out, int16_t& column, uint8_t flags);

// Parser flags.
inline constexpr uint8_t P_ABSOLUTE_END = 0x01;
inline constexpr uint8_t P_INTEGER = 0x02;
inline constexpr uint8_t P_SKIP_BLANKS = 0x04;
inline constexpr uint8_t P_EXPONENT = 0x08;
inline constexpr uint8_t P_SKIP_ANY = 0x10;
inline constexpr uint8_t P_TO_END = 0x20;

// Error codes of parse_number_text.
inline constexpr int PARSE_EMPTY = -1;
inline constexpr int PARSE_BAD_LEAD = -2;
inline constexpr int PARSE_BAD_SIGN = -3;
inline constexpr int PARSE_INT_OVERFLOW = -4;
inline constexpr int PARSE_REAL_OVERFLOW = -5;
inline constexpr int PARSE_NO_EXPONENT = -6;
inline constexpr int PARSE_EXPONENT_RANGE = -7;
inline constexpr int PARSE_EXPONENT_OVERFLOW = -8;

// Loads the parser over text (column n is text[n-1]): the field ends at `end`
// (an absolute column with P_ABSOLUTE_END, else the running column plus end).
void set_number_parser(uint8_t flags, std::span<const uint8_t> text, int end, int16_t& column);
int parse_number_text();
double parsed_real();
int32_t parsed_integer();

// Modes of parse_number_field.
inline constexpr int PARSE_MODE_BYTE = 1;
inline constexpr int PARSE_MODE_SHORT = 2;
inline constexpr int PARSE_MODE_LONG = 3;
inline constexpr int PARSE_MODE_SINGLE = 4;
inline constexpr int PARSE_MODE_DOUBLE = 5;

// The common core of the readers.  `result` points at a value of the mode's
// type (int8_t, int16_t, int32_t, float, double).
void parse_number_field(int mode, uint8_t flags, void* result, int16_t& column, std::span<const uint8_t> text,
                        int end, bool& ok, bool& overflow);

void parse_byte_from_text(int8_t& result, int16_t& column, std::span<const uint8_t> text, int end, bool& ok,
                          bool& overflow);
void parse_short_from_text(int16_t& result, int16_t& column, std::span<const uint8_t> text, int end, bool& ok,
                           bool& overflow);
void parse_long_from_text(int32_t& result, int16_t& column, std::span<const uint8_t> text, int end, bool& ok,
                          bool& overflow);
void parse_real_from_text(double& result, int16_t& column, std::span<const uint8_t> text, int end, bool& ok,
                          bool precision);
bool parse_short_from_line(int16_t& result, int column, int width);
bool parse_long_from_line(int32_t& result, int column, int width);

}  // namespace qex
