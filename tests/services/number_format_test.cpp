// The number formatter's layouts, checked against values worked out by hand
// from the layout rules.  Where a case depends on the digit conversion, the
// comment gives the digit string that a correctly rounded conversion yields.
#include "services/number_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "services/output_channel.h"

namespace qex {
namespace {

// Keeps the outcomes of one formatting call apart, so a test can check the text, the return code
// and the column one by one. A wrong column with the right text would otherwise go unnoticed.
struct Formatted {
  std::string field;  // the W columns of the field
  int result;
  int column;    // running column after the call (the field starts at 1)
  bool spilled;  // something was written past the field
};

// Formats into a text of '~' so that untouched columns show.
Formatted format_real(double value, uint16_t flags, int width, int decimals, int digits) {
  // Forty columns are more than the widest field in these tests, so a layout that runs past its
  // width lands inside the vector and is caught by the scan below.
  std::vector<uint8_t> text(40, '~');
  int16_t column = 1;
  // The setup call must come first: format_real_text takes only the value and finds the flags,
  // width, text and column from here. The column is passed as a variable that the formatter moves,
  // which is why it is read only after the call.
  set_number_format(flags, width, decimals, text, column, digits);
  const int result = format_real_text(value);
  Formatted out{std::string(text.begin(), text.begin() + width), result, column, false};
  // Index width is the first one behind the field, because columns count from 1 and the vector
  // from 0. With width 0 the scan covers the whole text.
  for (size_t k = static_cast<size_t>(width); k < text.size(); ++k)
    out.spilled = out.spilled || text[k] != '~';
  return out;
}

Formatted format_long(int32_t value, uint16_t flags, int width) {
  std::vector<uint8_t> text(40, '~');
  int16_t column = 1;
  // Integers are laid out with 0 decimals and a digit limit of 14, so only the flags and the width
  // vary between the cases.
  set_number_format(flags, width, 0, text, column, 14);
  const int result = format_long_text(value);
  Formatted out{std::string(text.begin(), text.begin() + width), result, column, false};
  for (size_t k = static_cast<size_t>(width); k < text.size(); ++k)
    out.spilled = out.spilled || text[k] != '~';
  return out;
}

// The result tells which layout was chosen. A positive number is the column of the decimal point
// within the field, -1 a number without a point, -2 the large exponent form, -3 the small exponent
// form and 0 stars. For "  0.00" it is 4, since the point stands in the fourth column. The
// expected column is the one behind the last character that counts, so " 12.5  " gives 6 although
// the field is 7 wide.
struct RealCase {
  const char* what;
  double value;
  uint16_t flags;
  int width;
  int decimals;
  int digits;  // the digit limit N
  const char* field;
  int result;
  int column;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

const RealCase kRealCases[] = {
    // The documented examples.
    {"zero keeps its digit", 0.0, 0, 6, 2, 14, "  0.00", 4, 7},
    {"a half has no leading zero", 0.5, 0, 6, 2, 14, "   .50", 4, 7},
    {"minus a half", -0.5, 0, 6, 2, 14, "  -.50", 4, 7},
    {"9.996 carries into the blank", 9.996, 0, 5, 2, 14, "10.00", 3, 6},
    {"9.996 in width 4 is laid out again", 9.996, 0, 4, 2, 14, "10.0", 3, 5},
    {"integer part too wide: digits E power", 12345678901234.0, 0, 8, 0, 14, "123457E8", -2, 9},
    // 0.000012345 is the double 1.2344999999999999542e-05.  At 15 digits the
    // string is 123450000000000: the fifth digit 5 rounds up, as the rounding
    // rule says.  At 20 digits it is 12344999999999999542: the fifth digit 4
    // does not.
    {"small exponent form, 15-digit string", 0.000012345, F_SMALL, 8, 6, 15, ".1235E-4", -3, 9},
    {"small exponent form, 20-digit string", 0.000012345, F_SMALL, 8, 6, 20, ".1234E-4", -3, 9},
    {"small value without F-small", 0.000012345, 0, 8, 6, 14, " .000012", 2, 9},

    // Rounding on the written text, with its carry.
    {"carry moves the sign one column left", -9.96, 0, 5, 1, 14, "-10.0", 4, 6},
    {"carry meets the sign in the first column", -9.96, 0, 4, 1, 14, "-10.", 4, 5},
    {"carry past a plus sign", 9.96, F_SIGN, 5, 1, 14, "+10.0", 4, 6},
    {"left-justified carry", 9.996, F_LEFT, 6, 2, 14, "10.00~", 3, 6},
    {"carry over the point into the blank", 0.7, 0, 2, 0, 14, "1.", 2, 3},
    {"first digit right after the field rounds", 0.0067, 0, 4, 2, 14, " .01", 2, 5},
    {"first digit beyond the field does not", 0.00067, 0, 4, 2, 14, " .00", 2, 5},
    {"a string digit 5 rounds up", 0.125, 0, 4, 2, 14, " .13", 2, 5},
    // String 9995 (4 digits): 999E5 with the next digit 5 carries into the blank.
    {"carry in the large exponent form", 99950000.0, 0, 7, 0, 4, " 1000E5", -2, 8},
    {"exponent form laid out again", 9876.0, 0, 3, 0, 14, "1E4", -2, 4},
    {"exponent form carry through the sign", -99960.0, 0, 6, 0, 14, "  -1E5", -2, 7},
    {"small exponent form carry with the sign", -0.000012345, F_SMALL, 9, 6, 15, "-.1235E-4", -3, 10},

    // The digit conversion rounds to nearest, an exact tie to the even digit;
    // the layout rounds a string digit 5 up.
    {"conversion tie: 0.125 at 2 digits is 12", 0.125, 0, 5, 3, 2, " .120", 2, 6},
    {"conversion tie: 0.375 at 2 digits is 38", 0.375, 0, 5, 3, 2, " .380", 2, 6},
    {"conversion tie: 2.5 at 1 digit is 2", 2.5, F_WHOLE, 3, 0, 1, "  2", -1, 4},
    {"conversion tie: 3.5 at 1 digit is 4", 3.5, F_WHOLE, 3, 0, 1, "  4", -1, 4},
    {"layout rounds 2.5 up", 2.5, F_WHOLE, 3, 0, 14, " 3.", 3, 4},

    // Whole numbers, leading zeros, decimals.
    {"whole number", 42.0, F_WHOLE, 5, 2, 14, "   42", -1, 6},
    {"leading zeros", 42.0, F_WHOLE | F_ZERO, 5, 2, 14, "00042", -1, 6},
    {"no leading zeros with a sign", -42.0, F_WHOLE | F_ZERO, 5, 2, 14, "  -42", -1, 6},
    {"whole zero", 0.0, F_WHOLE, 3, 2, 14, "  0", -1, 4},
    {"a fraction is not whole", 42.5, F_WHOLE, 6, 1, 14, "  42.5", 5, 7},
    {"decimals fill the width below 1", 0.5, F_FILL_DECIMALS, 6, 1, 14, ".50000", 1, 7},
    {"trailing zeros stripped", 12.5, F_STRIP, 7, 3, 14, " 12.5  ", 4, 6},
    {"stripped down to the point", 12.0, F_STRIP, 7, 3, 14, " 12.   ", 4, 5},
    {"small value: no more decimals than digits", 0.05, F_SMALL, 10, 6, 14, "   .05    ", 4, 7},
    {"small value with all its decimals", 0.0123456, F_SMALL, 10, 6, 14, "   .012346", 4, 11},

    // Exponent forms and stars.
    {"integer in large exponent form", 1234567.0, 0, 5, 0, 14, "123E4", -2, 6},
    {"a free power column takes one more digit", 1.5e10, 0, 5, 0, 14, "150E8", -2, 6},
    {"two-digit power", 1e10, 0, 8, 0, 14, "    1E10", -2, 9},
    {"negative large exponent form", -12345678.0, 0, 6, 0, 14, "-123E5", -2, 7},
    {"two-digit small exponent", 1.5e-12, F_SMALL, 8, 6, 14, " .15E-11", -3, 9},
    {"small exponent form with one digit", 0.000012345, F_SMALL, 5, 2, 14, ".1E-4", -3, 6},
    {"exponent form in width 3", 1234.0, 0, 3, 0, 14, "1E3", -2, 4},
    {"stars in width 1", 5.0, 0, 1, 0, 14, "*", 0, 2},
    {"a whole digit fits width 1", 5.0, F_WHOLE, 1, 0, 14, "5", -1, 2},
    {"a half rounds out of width 1", 0.5, 0, 1, 0, 14, "*", 0, 2},
    {"stars in width 2", -5.0, 0, 2, 0, 14, "**", 0, 3},
    {"stars in width 3", -1234.0, 0, 3, 0, 14, "***", 0, 4},
    {"small exponent form too narrow", 0.000012345, F_SMALL, 3, 2, 14, "***", 0, 4},
    {"a NaN that is no missing code", kNaN, 0, 4, 1, 14, "****", 0, 5},
    {"infinity", kInf, 0, 4, 1, 14, "****", 0, 5},
    {"minus infinity", -kInf, F_LEFT, 4, 1, 14, "****", 0, 5},
};

TEST(NumberFormat, RealLayouts) {
  for (const RealCase& c : kRealCases) {
    // Names the row in a failure message; without it a failed comparison in the loop would not
    // show which case it belongs to.
    SCOPED_TRACE(c.what);
    const Formatted f = format_real(c.value, c.flags, c.width, c.decimals, c.digits);
    EXPECT_EQ(f.field, c.field);
    EXPECT_EQ(f.result, c.result);
    EXPECT_EQ(f.column, c.column);
    EXPECT_FALSE(f.spilled);
  }
}

// Separates positions in the field from positions in the text, which coincide when the field
// starts at 1. Here the field takes columns 5 to 10. The result 4 counts from the start of the
// field, although the point stands in column 8 of the text, while the running column becomes 5 + 6
// = 11.
TEST(NumberFormat, FieldStartsAtTheRunningColumn) {
  std::vector<uint8_t> text(20, '~');
  int16_t column = 5;
  set_number_format(0, 6, 2, text, column, 14);
  EXPECT_EQ(format_real_text(-3.14159), 4);
  EXPECT_EQ(std::string(text.begin(), text.end()), "~~~~ -3.14~~~~~~~~~~");
  EXPECT_EQ(column, 11);
}

struct LongCase {
  int32_t value;
  uint16_t flags;
  int width;
  const char* field;
  int result;
  int column;
};

// Left-justified output leaves the rest of the field untouched, and the column stops behind the
// text, at 3 for "42"; F_FULL moves it to 6 without writing the remaining columns. 100000 has six
// digits, too many for width 5, and turns into an exponent form. -1234567 in width 3 gets stars,
// because the sign, one digit, E and the power need four columns. INT32_MIN is included because
// its magnitude does not fit an int32_t.
TEST(NumberFormat, IntegerLayouts) {
  const LongCase cases[] = {
      {42, 0, 5, "   42", -1, 6},
      {-42, 0, 5, "  -42", -1, 6},
      {42, F_SIGN, 5, "  +42", -1, 6},
      {42, F_LEFT, 5, "42~~~", -1, 3},
      {42, F_LEFT | F_FULL, 5, "42~~~", -1, 6},
      {0, 0, 3, "  0", -1, 4},
      {99999, 0, 5, "99999", -1, 6},
      {100000, 0, 5, "  1E5", -2, 6},
      {1234567, 0, 5, "123E4", -2, 6},
      {-1234567, 0, 3, "***", 0, 4},
      {INT32_MIN, 0, 11, "-2147483648", -1, 12},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.value);
    const Formatted f = format_long(c.value, c.flags, c.width);
    EXPECT_EQ(f.field, c.field);
    EXPECT_EQ(f.result, c.result);
    EXPECT_EQ(f.column, c.column);
    EXPECT_FALSE(f.spilled);
  }
}

// Takes the float from its bit pattern, not from a numeric value, because the missing codes are
// NaN patterns that no arithmetic value yields. The widening goes through widen_single_value: a
// plain conversion to double would move the code bits to the upper part of the fraction, and the
// code could not be found again.
double single_pattern(uint32_t bits) {
  return widen_single_value(std::bit_cast<float>(bits));
}

// Runs each code through both precisions, which must look the same on paper. The character set is
// fixed first, since the rule drawn for code 4 depends on it, and select_print_charset has to
// follow the assignment for it to take effect.
TEST(NumberFormat, MissingCodesInBothPrecisions) {
  PrintLayout.print_charset = 1;
  select_print_charset();
  struct Case {
    int code;
    const char* field;
  };
  const Case cases[] = {{1, "  --  "}, {2, "......"}, {3, "      "},  {4, "------"},
                        {5, "******"}, {6, "  --  "}, {999, "  --  "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The code is stored as its negative in two's complement: code 6 becomes 0xFFFFFFFA and code
    // 999 becomes 0xFFFFFC19.
    const uint32_t single = static_cast<uint32_t>(-c.code);
    // Codes 1 to 5 have a display of their own. Higher ones such as 6 and 999 fall back to that of
    // code 1, the two dashes.
    EXPECT_EQ(missing_display_code(make_missing_double(c.code)), c.code <= 5 ? c.code : 1);
    EXPECT_EQ(format_real(single_pattern(single), 0, 6, 2, 14).field, c.field);
    EXPECT_EQ(format_real(make_missing_double(c.code), 0, 6, 2, 14).field, c.field);
    // Left justification changes nothing for a missing value: the display takes up the full width,
    // so the column ends at 1 + 6 = 7 and not behind the dashes.
    const Formatted left = format_real(make_missing_double(c.code), F_LEFT, 6, 2, 14);
    EXPECT_EQ(left.field, c.field);
    EXPECT_EQ(left.result, 0);
    EXPECT_EQ(left.column, 7);
  }
  // The rule character follows the print character set.
  PrintLayout.print_charset = 2;
  select_print_charset();
  EXPECT_EQ(format_real(make_missing_double(4), 0, 3, 0, 14).field, "\xC4\xC4\xC4");
  // PrintLayout is shared by the tests of this program, so the first character set is put back for
  // those that run later.
  PrintLayout.print_charset = 1;
  select_print_charset();

  // Just outside the codes: NaN patterns with no digits, shown as stars.
  EXPECT_EQ(missing_display_code(std::bit_cast<double>(0xFFFFFFFFFFFFFC18ull)), 0);
  // The low bits FC18 stand for -1000, one step beyond the last code 999.
  EXPECT_EQ(format_real(std::bit_cast<double>(0xFFFFFFFFFFFFFC18ull), 0, 4, 0, 14).field, "****");
  EXPECT_EQ(format_real(single_pattern(0xFFFFFC18u), 0, 4, 0, 14).field, "****");
}

// The two dashes start after (W - 2) / 2 blanks, rounded down: four for width 10, one for width 4
// and none for width 3, where the spare blank falls on the right.
TEST(NumberFormat, OrdinaryMissingValueInNarrowFields) {
  const double marker = single_pattern(MISSING_SINGLE_BITS);
  EXPECT_EQ(format_real(marker, 0, 10, 2, 14).field, "    --    ");
  EXPECT_EQ(format_real(marker, F_LEFT, 4, 2, 14).field, " -- ");
  EXPECT_EQ(format_real(marker, 0, 3, 2, 14).field, "-- ");
  EXPECT_EQ(format_real(marker, 0, 2, 2, 14).field, "--");
  // A field narrower than two columns keeps the dash that lies inside it.
  Formatted one = format_real(marker, 0, 1, 2, 14);
  EXPECT_EQ(one.field, "-");
  EXPECT_FALSE(one.spilled);
  EXPECT_EQ(one.column, 2);
  // With width 0 nothing may be written, so even the first column must still hold '~' and the
  // running column stays at 1.
  Formatted none = format_real(marker, 0, 0, 2, 14);
  EXPECT_FALSE(none.spilled);
  EXPECT_EQ(none.column, 1);
}

TEST(NumberFormat, MissingPatternsWidenAndTest) {
  EXPECT_EQ(make_missing_value(1), MISSING_DOUBLE_BITS);
  EXPECT_EQ(make_missing_value(999), 0xFFFFFFFFFFFFFC19ull);
  // Widening extends the sign: the 32 bits of the single become the low half and the high half is
  // filled with ones. The single and double patterns of one code therefore agree.
  EXPECT_EQ(std::bit_cast<uint64_t>(single_pattern(0xFFFFFFFAu)), 0xFFFFFFFFFFFFFFFAull);
  EXPECT_EQ(std::bit_cast<uint64_t>(single_pattern(0xFFFFFC19u)), make_missing_value(999));
  EXPECT_EQ(widen_single_value(1.5f), 1.5);
  EXPECT_EQ(missing_display_code(1.5), 0);

  // These pairs pin the limit from both sides: a single with the bits 0xFFFFFFF0 counts as
  // missing, and one step lower, 0xFFFFFFEF, it counts as present. For doubles the same step is
  // tried in the high half.
  EXPECT_EQ(is_single_present(std::bit_cast<float>(0xFFFFFFFFu)), 0);
  EXPECT_EQ(is_single_present(std::bit_cast<float>(0xFFFFFFF0u)), 0);
  EXPECT_EQ(is_single_present(std::bit_cast<float>(0xFFFFFFEFu)), 1);
  EXPECT_EQ(is_single_present(0.0f), 1);
  EXPECT_EQ(is_double_present(std::bit_cast<double>(MISSING_DOUBLE_BITS)), 0);
  EXPECT_EQ(is_double_present(std::bit_cast<double>(0xFFFFFFF0FFFFFFFFull)), 0);
  EXPECT_EQ(is_double_present(std::bit_cast<double>(0xFFFFFFEFFFFFFFFFull)), 1);
  // The double made for code 2 counts as present here, although missing_display_code returns 2 for
  // it. The two functions answer different questions and cannot replace each other.
  EXPECT_EQ(is_double_present(make_missing_double(2)), 1);
  EXPECT_EQ(is_double_present(-1.0), 1);
}

// The expected number is the largest count of decimals whose rounded text still fits the width.
// 1234.5 in width 5 leaves room for the point only, hence 0; 12345.6 fills the width with digits
// and has no room even for the point, hence -1. Below 1 no leading zero is counted, so 0.05 gets
// four decimals.
TEST(NumberFormat, DecimalsThatFit) {
  struct Case {
    double value;
    int width;
    int decimals;
  };
  const Case cases[] = {
      {9.996, 5, 3},   // 9.996
      {9.9996, 5, 2},  // 9.9996 at 3 decimals rounds to 10.000: one fewer
      {123.4, 5, 1},  {1234.5, 5, 0}, {12345.6, 5, -1}, {-12.3, 5, 1},
      {0.05, 5, 4},   {0.9996, 5, 4}, {0.99996, 5, 3},  // .9999 rounds to 1.0000
      {99.996, 5, 1},                                   // 99.99 rounds to 100.00
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(decimals_that_fit(c.value, c.width), c.decimals);
  }

  int16_t decimals = 3;
  // The count goes in and out through the argument and is only ever lowered in these cases. Where
  // not even the point fits, it becomes 0, not -1, and the return value 1 reports it. A request
  // that already fits, as 2 decimals for 0.05, is not raised to the possible 4.
  EXPECT_EQ(limit_decimals_to_width(12345.6f, 5, decimals), 1);
  EXPECT_EQ(decimals, 0);
  decimals = 3;
  EXPECT_EQ(limit_decimals_to_width(123.4f, 5, decimals), 0);
  EXPECT_EQ(decimals, 1);
  decimals = 2;
  EXPECT_EQ(limit_decimals_to_width(0.05f, 5, decimals), 0);
  EXPECT_EQ(decimals, 2);
}

// The return value includes a column for the minus sign, and the second argument receives the
// digits alone: -10 gives 3 and 2. Zero counts as one digit.
TEST(NumberFormat, CountIntDigits) {
  struct Case {
    int32_t n;
    int count;
    int without_sign;
  };
  const Case cases[] = {{0, 1, 1},  {7, 1, 1},   {10, 2, 2},           {99999, 5, 5},
                        {-1, 2, 1}, {-10, 3, 2}, {2147483647, 10, 10}, {INT32_MIN, 11, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // Starts at 0, which is no valid digit count, so a call that failed to store its result would
    // show.
    int plain = 0;
    EXPECT_EQ(count_int_digits(c.n, &plain), c.count);
    EXPECT_EQ(plain, c.without_sign);
  }
}

}  // namespace
}  // namespace qex
