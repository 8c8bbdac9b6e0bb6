// The number parser: its eight error codes, the values it reads, where it
// leaves the running column, and the range checks of the readers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "services/line_buffer.h"
#include "services/number_format.h"

namespace qex {
namespace {

std::vector<uint8_t> bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

struct Parsed {
  int code;
  double real;
  int32_t integer;
  int column;  // left on the last character read
};

// Parses the whole of `s` from column 1 (the field end is absolute).
Parsed parse(const std::string& s, uint8_t flags) {
  const std::vector<uint8_t> text = bytes(s);
  int16_t column = 1;
  set_number_parser(static_cast<uint8_t>(flags | P_ABSOLUTE_END), text, static_cast<int>(s.size()), column);
  const int code = parse_number_text();
  return {code, parsed_real(), parsed_integer(), column};
}

constexpr uint8_t REAL = P_SKIP_BLANKS | P_EXPONENT;
constexpr uint8_t INTEGER = P_SKIP_BLANKS | P_EXPONENT | P_INTEGER;

TEST(NumberParse, ErrorCodes) {
  struct Case {
    std::string text;
    uint8_t flags;
    int code;
    int column;
  };
  const Case cases[] = {
      {"", REAL, PARSE_EMPTY, 0},
      {"    ", REAL, PARSE_EMPTY, 4},
      {"abc", P_SKIP_ANY, PARSE_EMPTY, 3},
      {"x12", REAL, PARSE_BAD_LEAD, 1},
      {" 12", 0, PARSE_BAD_LEAD, 1},  // blanks are not skipped without the flag
      {"-", REAL, PARSE_BAD_SIGN, 1},
      {"+  ", REAL, PARSE_BAD_SIGN, 3},
      {"- x", REAL, PARSE_BAD_SIGN, 3},
      {"+a", REAL, PARSE_BAD_SIGN, 2},
      {"2147483648", INTEGER, PARSE_INT_OVERFLOW, 10},
      {"2" + std::string(308, '0'), REAL, PARSE_REAL_OVERFLOW, 309},
      {"1.5E", REAL, PARSE_NO_EXPONENT, 4},
      {"1E+", REAL, PARSE_NO_EXPONENT, 3},
      {"1Ex", REAL, PARSE_NO_EXPONENT, 3},
      {"1E309", REAL, PARSE_EXPONENT_RANGE, 5},
      {"9E308", REAL, PARSE_EXPONENT_OVERFLOW, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Parsed p = parse(c.text, c.flags);
    EXPECT_EQ(p.code, c.code);
    EXPECT_EQ(p.column, c.column);
  }
}

TEST(NumberParse, Values) {
  struct Case {
    std::string text;
    uint8_t flags;
    double value;
    int column;
  };
  const Case cases[] = {
      {"1.5E3", REAL, 1500.0, 5},
      {"1.5e3", REAL, 1500.0, 5},
      {"1D2", REAL, 100.0, 3},
      {"25d-2", REAL, 0.25, 5},
      {"  -  12", REAL, -12.0, 7},
      {"+.5", REAL, 0.5, 3},
      {"0.3", REAL, 0.3, 3},  // the nearest double, as the data files hold it
      {"1E308", REAL, 1e308, 5},
      {"1" + std::string(308, '0'), REAL, 1e308, 309},
      {"1.5E3", P_SKIP_BLANKS, 1.5, 4},  // without the exponent flag E ends the number
      {"12 34", REAL, 12.0, 3},          // the blank that ended it was read
      {"abc-7x", P_SKIP_ANY, -7.0, 6},
      {"12.7", INTEGER, 12.0, 3},  // integer mode stops at the point
      {"2147483647", INTEGER, 2147483647.0, 10},
      {"-2147483647", INTEGER, -2147483647.0, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Parsed p = parse(c.text, c.flags);
    EXPECT_EQ(p.code, 0);
    EXPECT_EQ(p.real, c.value);
    if (c.flags & P_INTEGER) {
      EXPECT_EQ(p.integer, static_cast<int32_t>(c.value));
    }
    EXPECT_EQ(p.column, c.column);
  }
}

TEST(NumberParse, ToEndAndRelativeEnd) {
  const std::vector<uint8_t> text = bytes("  42      ");
  int16_t column = 1;
  set_number_parser(P_ABSOLUTE_END | P_SKIP_BLANKS | P_INTEGER | P_TO_END, text, 8, column);
  EXPECT_EQ(parse_number_text(), 0);
  EXPECT_EQ(parsed_integer(), 42);
  EXPECT_EQ(column, 8);

  // Without the absolute flag the end is the running column plus the width.
  const std::vector<uint8_t> digits = bytes("123456");
  column = 2;
  set_number_parser(P_INTEGER, digits, 2, column);
  EXPECT_EQ(parse_number_text(), 0);
  EXPECT_EQ(parsed_integer(), 234);
}

TEST(NumberParse, ReadersCheckTheirRanges) {
  const std::vector<uint8_t> text = bytes("40000 128 -127 4E38 3E38 x");
  bool ok = true, overflow = false;

  int16_t short_value = 77;
  int16_t column = 1;
  parse_short_from_text(short_value, column, text, 5, ok, overflow);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(overflow);
  EXPECT_EQ(short_value, 77);

  int8_t byte_value = 5;
  column = 7;
  parse_byte_from_text(byte_value, column, text, 9, ok, overflow);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(overflow);
  EXPECT_EQ(byte_value, 5);
  column = 11;
  parse_byte_from_text(byte_value, column, text, 14, ok, overflow);
  EXPECT_TRUE(ok);
  EXPECT_FALSE(overflow);
  EXPECT_EQ(byte_value, -127);

  double real = 1.0;
  column = 16;
  parse_real_from_text(real, column, text, 19, ok, false);
  EXPECT_FALSE(ok);
  EXPECT_EQ(real, 1.0);
  parse_real_from_text(real, column, text, 24, ok, false);
  EXPECT_TRUE(ok);
  EXPECT_EQ(real, static_cast<double>(3e38f));
  column = 16;
  parse_real_from_text(real, column, text, 19, ok, true);  // in range for a double
  EXPECT_TRUE(ok);
  EXPECT_EQ(real, 4e38);

  // A failed parse keeps the overflow flag as it was.
  overflow = true;
  column = 26;
  int32_t long_value = 9;
  parse_long_from_text(long_value, column, text, 26, ok, overflow);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(overflow);
  EXPECT_EQ(long_value, 9);
}

TEST(NumberParse, SuccessiveNumbersOfOneText) {
  // Each read leaves the column on the character after the one that ended
  // the number, which is where the next number starts.
  const std::vector<uint8_t> text = bytes("12 34 5");
  int16_t column = 1;
  bool ok = false, overflow = false;
  int32_t value = 0;
  parse_long_from_text(value, column, text, 7, ok, overflow);
  EXPECT_TRUE(ok);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(column, 4);
  parse_long_from_text(value, column, text, 7, ok, overflow);
  EXPECT_EQ(value, 34);
  EXPECT_EQ(column, 7);
  parse_long_from_text(value, column, text, 7, ok, overflow);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(column, 8);

  double real = 0;
  const std::vector<uint8_t> reals = bytes("0.1 2.5E1");
  column = 1;
  parse_real_from_text(real, column, reals, 9, ok, true);
  EXPECT_EQ(real, 0.1);
  parse_real_from_text(real, column, reals, 9, ok, true);
  EXPECT_EQ(real, 25.0);
  parse_real_from_text(real, column = 1, reals, 9, ok, false);
  EXPECT_EQ(real, static_cast<double>(0.1f));
}

TEST(NumberParse, FieldsOfThePrintLine) {
  LineBuffer.blank();
  LineBuffer.put(41, "   1234567");
  LineBuffer.put(51, "  -321");
  int32_t position = 0;
  EXPECT_TRUE(parse_long_from_line(position, 41, 10));
  EXPECT_EQ(position, 1234567);
  int16_t word = 0;
  EXPECT_TRUE(parse_short_from_line(word, 51, 6));
  EXPECT_EQ(word, -321);
  LineBuffer.put(51, " 40000");
  word = 5;
  EXPECT_FALSE(parse_short_from_line(word, 51, 6));
  EXPECT_EQ(word, 5);
  LineBuffer.put(51, "      ");
  EXPECT_FALSE(parse_short_from_line(word, 51, 6));
}

}  // namespace
}  // namespace qex
