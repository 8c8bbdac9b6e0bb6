// The emit wrappers: where the text goes (print line, screen, scratch), how
// the running column moves, and which digit limit each one uses.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frame/video.h"
#include "services/data_file.h"
#include "services/line_buffer.h"
#include "services/number_format.h"
#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

// The emit calls share the globals LineBuffer and FieldFormat: settings go in through FieldFormat
// and the running column comes back in it, so a test sets the format and then emits in order.
class NumberEmitTest : public test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    LineBuffer.blank();
  }
  static void set_format(int width, int decimals, int column, uint8_t flags) {
    FieldFormat.width = static_cast<int16_t>(width);
    FieldFormat.decimals = static_cast<int16_t>(decimals);
    FieldFormat.column = static_cast<int16_t>(column);
    FieldFormat.flags = flags;
    // An impossible length, so that a call which fails to store one is noticed.
    FieldFormat.length_out = -99;
  }
  static std::string line(int first, int n) { return std::string(LineBuffer.text(first, n)); }
};

TEST_F(NumberEmitTest, IntoThePrintLineAtTheRunningColumn) {
  set_format(8, 2, 10, FMT_LINE);
  // The result counts the columns used: 10 + 8 = 18 is where the next field starts.
  EXPECT_EQ(emit_double(3.14159), 8);
  EXPECT_EQ(line(9, 10), "     3.14 ");
  EXPECT_EQ(FieldFormat.column, 18);
  EXPECT_EQ(FieldFormat.length_out, 8);

  // The next field follows at the running column.
  LineBuffer.put(26, "xx");
  EXPECT_EQ(emit_double(2.0), 8);
  EXPECT_EQ(line(18, 10), "    2.00xx");
  EXPECT_EQ(FieldFormat.column, 26);

  // The separator blank counts in the columns used.
  set_format(8, 2, 30, FMT_LINE | FMT_SEPARATOR);
  LineBuffer.put(38, "xx");
  // The field takes 30 to 37 and the blank 38, wiping the first x; the column moves by 9 to 39.
  EXPECT_EQ(emit_double(2.0), 9);
  EXPECT_EQ(line(30, 10), "    2.00 x");
  EXPECT_EQ(FieldFormat.column, 39);
}

TEST_F(NumberEmitTest, LeftJustifiedAdvancesByTheTextOnly) {
  // The marks show that the unused width is not blanked: 3.14 covers 10 to 13 and the x from 14 on
  // stay.
  LineBuffer.put(10, "xxxxxxxx");
  set_format(8, 2, 10, FMT_LINE | FMT_LEFT);
  EXPECT_EQ(emit_double(3.14159), 4);
  EXPECT_EQ(line(10, 8), "3.14xxxx");
  EXPECT_EQ(FieldFormat.column, 14);
  EXPECT_EQ(FieldFormat.length_out, 4);
}

TEST_F(NumberEmitTest, ScreenAndScratchLeaveThePrintLineAlone) {
  set_text_pos(5, 20);
  set_format(8, 2, 40, FMT_SCREEN);
  EXPECT_EQ(emit_double(-2.5), 8);
  EXPECT_EQ(text_at(5, 20, 8), "   -2.50");
  EXPECT_EQ(line(40, 8), "        ");
  EXPECT_EQ(FieldFormat.column, 48);  // still advanced by the text

  // Both at once, with the separator on the screen too.
  set_text_pos(6, 1);
  set_format(4, 0, 3, FMT_SCREEN | FMT_LINE | FMT_SEPARATOR);
  EXPECT_EQ(emit_int(-17), 5);
  EXPECT_EQ(text_at(6, 1, 5), " -17 ");
  EXPECT_EQ(line(3, 5), " -17 ");
  EXPECT_EQ(FieldFormat.column, 8);
}

// All 17 decimals are printed, but digits past the wrapper's limit come out as zeros: 14 + 3 and
// 15 + 2.
TEST_F(NumberEmitTest, DigitLimitsOfTheRealWrappers) {
  // 1/3: 14 digits for emit_double, 15 for emit_double_sig.
  set_format(18, 17, 1, FMT_LINE);
  emit_double(1.0 / 3.0);
  EXPECT_EQ(line(1, 18), "." + std::string(14, '3') + "000");
  set_format(18, 17, 1, FMT_LINE);
  emit_double_sig(1.0 / 3.0);
  EXPECT_EQ(line(1, 18), "." + std::string(15, '3') + "00");
  // The single 1/3 is 0.333333343267...: 7 digits 3333333 for
  // emit_single_sig, 14 digits 33333334326744 for emit_single.
  set_format(10, 8, 1, FMT_LINE);
  emit_single_sig(1.0f / 3.0f);
  EXPECT_EQ(line(1, 10), " .33333330");
  set_format(10, 8, 1, FMT_LINE);
  emit_single(1.0f / 3.0f);
  EXPECT_EQ(line(1, 10), " .33333334");
  // The single 0.000012345 is 1.2344999959e-05: 7 digits 1234500.
  set_format(8, 6, 1, FMT_LINE);
  // The value is rounded twice: first to 7 digits, 1234500, then to the 4 that fit beside E-4,
  // giving .1235. Rounding the stored 1.23449... once would give .1234.
  emit_single_sig(0.000012345f);
  EXPECT_EQ(line(1, 8), ".1235E-4");
}

TEST_F(NumberEmitTest, MissingCodesThroughTheWrappers) {
  // Four fields of 6 columns follow each other without a new format, from 1 to 25. The code alone
  // decides what fills the field: dashes, dots, stars or blanks.
  set_format(6, 2, 1, FMT_LINE);
  emit_single(std::bit_cast<float>(0xFFFFFFFFu));
  EXPECT_EQ(line(1, 6), "  --  ");
  emit_single(std::bit_cast<float>(0xFFFFFFFEu));
  EXPECT_EQ(line(7, 6), "......");
  emit_double(make_missing_double(5));
  EXPECT_EQ(line(13, 6), "******");
  emit_double_sig(make_missing_double(3));
  EXPECT_EQ(line(19, 6), "      ");
  EXPECT_EQ(FieldFormat.column, 25);
}

TEST_F(NumberEmitTest, ExplicitFormsKeepFieldFormat) {
  set_format(3, 1, 50, FMT_LINE);
  int16_t length = 0, column = 20;
  // The explicit forms work on the caller's length and column, and the second call continues at
  // the 26 the first one left. FieldFormat keeps its 50 and 3.
  EXPECT_EQ(emit_double_fmt(1.25, 6, 3, length, column, FMT_LINE | FMT_SIGN), 6);
  EXPECT_EQ(line(20, 6), "+1.250");
  EXPECT_EQ(column, 26);
  EXPECT_EQ(length, 6);
  EXPECT_EQ(emit_int_fmt(7, 3, length, column, FMT_LINE | FMT_LEFT), 1);
  EXPECT_EQ(line(26, 1), "7");
  EXPECT_EQ(column, 27);
  EXPECT_EQ(FieldFormat.column, 50);
  EXPECT_EQ(FieldFormat.width, 3);
}

TEST_F(NumberEmitTest, IntAsRealIsWholeWithLeadingZeros) {
  // Sign, left and separator bits of FieldFormat do not apply.
  set_format(2, 3, 1, FMT_LINE | FMT_SIGN | FMT_LEFT | FMT_SEPARATOR);
  // Three decimals and a separator are set, yet 5 takes just its width of 2, filled with a zero,
  // and the column goes from 1 to 3.
  EXPECT_EQ(emit_int_as_real(5), 2);
  EXPECT_EQ(line(1, 3), "05 ");
  EXPECT_EQ(FieldFormat.column, 3);
  set_format(4, 0, 1, FMT_LINE);
  emit_int_as_real(-5);
  EXPECT_EQ(line(1, 4), "  -5");
}

TEST_F(NumberEmitTest, DataValuesTakeTheFilePrecision) {
  uint8_t single[4], dbl[8];
  const float f = 2.5f;
  const double d = 2.25;
  std::memcpy(single, &f, 4);
  std::memcpy(dbl, &d, 8);

  DataFileLayout.value_size = 4;
  set_format(5, 2, 1, FMT_LINE);
  emit_data_value(single);
  EXPECT_EQ(line(1, 5), " 2.50");
  DataFileLayout.value_size = 8;
  emit_data_value(dbl);
  EXPECT_EQ(line(6, 5), " 2.25");

  const uint32_t code2 = 0xFFFFFFFEu;
  std::memcpy(single, &code2, 4);
  int16_t length = 0, column = 11;
  // The second argument picks the precision here: 0 reads the 4-byte value although value_size is
  // still 8, and 1 reads the 8-byte one.
  emit_data_value_fmt(single, 0, 4, 1, length, column, FMT_LINE);
  EXPECT_EQ(line(11, 4), "....");
  emit_data_value_fmt(dbl, 1, 4, 1, length, column, FMT_LINE);
  EXPECT_EQ(line(15, 4), " 2.3");  // the string digit 5 rounds up
  DataFileLayout.value_size = 4;
}

TEST_F(NumberEmitTest, ScreenOnlyIntegersAndCaseCounts) {
  set_text_pos(2, 1);
  // show_int sets width and flags in FieldFormat itself and moves the cursor, so the next number
  // lands at column 5.
  EXPECT_EQ(show_int(42, 4), 4);
  EXPECT_EQ(text_at(2, 1, 4), "  42");
  EXPECT_EQ(FieldFormat.width, 4);
  EXPECT_EQ(FieldFormat.flags, FMT_SCREEN);
  show_byte_int(-3, 3);
  EXPECT_EQ(text_at(2, 5, 3), " -3");

  set_text_pos(3, 1);
  show_case_count(99999);
  EXPECT_EQ(text_at(3, 1, 9), " 99999c *");
  set_text_pos(4, 1);
  // A sixth digit uses up the blank after the c, so both texts take 9 columns.
  show_case_count(100000);
  EXPECT_EQ(text_at(4, 1, 9), " 100000c*");
}

TEST_F(NumberEmitTest, FormattingIntoACallersText) {
  std::vector<uint8_t> text(12, '~');
  // TextFormat holds column, width and decimals. Columns count from 1, so column 5 is index 4; -1
  // comes back when the text has no decimal point.
  TextFormat = {5, 3, 0};
  EXPECT_EQ(format_int_into(7, text), -1);
  EXPECT_EQ(std::string(text.begin(), text.end()), "~~~~  7~~~~~");
  EXPECT_EQ(TextFormat.column, 8);

  // Whole numbers go without a point.
  TextFormat = {1, 4, 2};
  EXPECT_EQ(format_double_into(3.0, text), -1);
  EXPECT_EQ(std::string(text.begin(), text.begin() + 4), "   3");
  TextFormat = {1, 6, 2};
  EXPECT_EQ(format_double_into(2.5, text), 4);
  EXPECT_EQ(std::string(text.begin(), text.begin() + 6), "  2.50");
  EXPECT_EQ(TextFormat.column, 7);
  // No new format is set: the field goes on at column 7 and its 6 blanks replace the rest of the
  // text.
  format_single_into(std::bit_cast<float>(0xFFFFFFFDu), text);
  EXPECT_EQ(std::string(text.begin() + 6, text.end()), "      ");
  TextFormat = {1, 9, 0};
  EXPECT_EQ(format_long_into(-1234567, text), -1);
  EXPECT_EQ(std::string(text.begin(), text.begin() + 9), " -1234567");

  uint8_t value[8];
  const double d = 0.5;
  std::memcpy(value, &d, 8);
  DataFileLayout.value_size = 8;
  TextFormat = {1, 4, 1};
  format_data_value_into(value, text);
  EXPECT_EQ(std::string(text.begin(), text.begin() + 4), "  .5");
  DataFileLayout.value_size = 4;
}

}  // namespace
}  // namespace qex
