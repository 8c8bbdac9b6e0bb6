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

// Return values of format_real_text besides the position of the point.
inline constexpr int FORMAT_FILLED = 0;  // a missing pattern or a field of stars
inline constexpr int FORMAT_NO_POINT = -1;
inline constexpr int FORMAT_LARGE_EXPONENT = -2;
inline constexpr int FORMAT_SMALL_EXPONENT = -3;

// Loads the formatter: the field starts at the running column of `text`
// (column n is text[n-1]); the column advances as the field is written.
void set_number_format(uint16_t flags, int width, int decimals, std::span<uint8_t> text, int16_t& column,
                       int digit_limit);
int format_real_text(double value);
int format_long_text(int32_t value);

// Missing values.  A 32-bit value FFFFFC19h..FFFFFFFFh is missing code
// 999..1; a 64-bit missing value of code k has its high 32 bits all ones and
// its low 32 bits equal to -k.  Code 1 is the ordinary missing value.
inline constexpr uint32_t MISSING_SINGLE_BITS = 0xFFFFFFFFu;
inline constexpr uint64_t MISSING_DOUBLE_BITS = 0xFFFFFFFFFFFFFFFFull;
inline constexpr int MISSING_CODE_LIMIT = 999;
// 0 for a number; 1..5 for the display codes (codes 6..999 show as code 1).
int missing_display_code(double value);
double widen_single_value(float value);
double make_missing_double(int code);
uint64_t make_missing_value(int code);
int is_single_present(float value);
int is_double_present(double value);

// Decimals that still fit `width` columns beside the integer part of `value`
// (after rounding); 0 when the integer part just fits, -1 when it does not.
int decimals_that_fit(double value, int width);
// decimals := min(decimals, what fits) and 0, or decimals := 0 and 1 when the
// integer part does not fit.
int limit_decimals_to_width(float value, int width, int16_t& decimals);
// Columns of n in decimal, one more for a minus sign; the count without the
// sign goes to *without_sign when asked.
int count_int_digits(int32_t n, int* without_sign = nullptr);

// The callable wrappers.  Each returns the number of columns used and stores
// it as length-out; the _fmt forms take width, decimals, length-out, column
// and flags explicitly, the others from FieldFormat.
int emit_real_field(double value, int width, int decimals, int16_t& length_out, int16_t& column,
                    uint8_t flags, bool significant, int digit_limit);
int emit_double_fmt(double value, int width, int decimals, int16_t& length_out, int16_t& column,
                    uint8_t flags);
int emit_double(double value);
int emit_single(float value);
// A value of the open data file's precision (DataFileLayout value size 4 or 8),
// read from its bytes.
int emit_data_value(const void* value);
// precision 0: the bytes hold a 32-bit real, else a 64-bit real.
int emit_data_value_fmt(const void* value, int precision, int width, int decimals, int16_t& length_out,
                        int16_t& column, uint8_t flags);
int emit_double_sig(double value);
int emit_single_sig(float value);
int emit_int_as_real(int16_t value);

int emit_long_field(int32_t value, int width, int16_t& length_out, int16_t& column, uint8_t flags);
int emit_long(int32_t value);
int emit_int(int16_t value);
int emit_int_fmt(int16_t value, int width, int16_t& length_out, int16_t& column, uint8_t flags);
// On the screen only, in `width` columns (FieldFormat width and flags are set).
int show_int(int16_t value, int width);
int show_byte_int(int8_t value, int width);
// A case count on the screen at the current position: 6 columns and "c *" up
// to 99999, 7 columns and "c*" above.
void show_case_count(int32_t count);

// Formatting into a caller's text at the TextFormat column, width and
// decimals; the TextFormat column advances.
void set_format_target(std::span<uint8_t> text);
int format_double_into(double value, std::span<uint8_t> text);
int format_single_into(float value, std::span<uint8_t> text);
int format_data_value_into(const void* value, std::span<uint8_t> text);
int format_long_into(int32_t value, std::span<uint8_t> text);
int format_int_into(int16_t value, std::span<uint8_t> text);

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
// parse_number_text leaves the column on the last character it read (the one
// that ended the number, the offending one, or the field end with P_TO_END).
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
// type (int8_t, int16_t, int32_t, float, double); it changes only when ok.
// The column ends one past the last character read, where a following
// number starts.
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
