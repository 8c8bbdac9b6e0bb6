/*
 * Checks the small text, print line, name, setting and clock helpers by direct calls compared with
 * exact results. Some output buffers are filled with a marker such as '#' or 0xEE first, so that a
 * test also proves which bytes a helper leaves alone. The print line, the session record and the
 * backend's clock are shared state, set by a test before it calls the helper that reads them.
 */
#include "frame/text_helpers.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "frame/session.h"
#include "services/line_buffer.h"
#include "services/output_channel.h"
#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

class TextHelpersTest : public test::HeadlessTest {};

TEST_F(TextHelpersTest, TextEndAndTrimmedCopy) {
  struct Case {
    std::string text;
    int n, end;
  };
  // The end is the 1-based position after the last nonblank among the first n characters: "AB"
  // padded to 8 gives 3, nothing but blanks gives 1.
  for (const Case& c : {Case{"        ", 8, 1}, Case{"AB      ", 8, 3}, Case{"", 0, 1}, Case{" A\0\0 ", 5, 3},
                        Case{"ABCDEFGH", 8, 9}, Case{"ABCDEFGH", 4, 5}}) {
    int out = -1;
    find_text_end(c.text, c.n, out);
    EXPECT_EQ(out, c.end) << '"' << c.text << '"';
  }

  std::array<char, 8> out{};
  out.fill('#');
  EXPECT_EQ(copy_trimmed_text(8, "        ", out), 0);
  EXPECT_EQ(std::string(out.data(), 8), "########");
  // Only the first 8 characters count, so the c in ninth place is dropped, and the marker bytes
  // after the 3 copied ones stay.
  EXPECT_EQ(copy_trimmed_text(8, "  a b   c", out), 3);
  EXPECT_EQ(std::string(out.data(), 8), "a b#####");
}

TEST_F(TextHelpersTest, CaseFoldingAndTheCharacterReader) {
  EXPECT_EQ(upcase_char('a'), 'A');
  EXPECT_EQ(upcase_char('z'), 'Z');
  // The neighbours just outside the letter ranges catch a bound that is off by one.
  EXPECT_EQ(upcase_char('{'), '{');
  EXPECT_EQ(upcase_char(0x84), 0x84);
  EXPECT_EQ(downcase_char('Q'), 'q');
  EXPECT_EQ(downcase_char('@'), '@');

  // Positions 2 to 4 deliver a, b and 1; past the limit of 4 each read gives a carriage return and
  // the position stays at 5.
  int position = 2;
  uint8_t ch = 0;
  std::string read;
  for (int i = 0; i < 5; ++i) {
    next_upcase_char("xab1", 0, position, 4, ch);
    read += static_cast<char>(ch);
  }
  EXPECT_EQ(read, "AB1\r\r");
  EXPECT_EQ(position, 5);
}

TEST_F(TextHelpersTest, PrintLineHelpers) {
  LineBuffer.put(1, "abc def");
  LineBuffer.second_area()[0] = 'x';
  // Both columns are inclusive: 2 to 5 hold "bc d", so the first a and the final ef keep their
  // case.
  upcase_print_line(2, 5);
  EXPECT_EQ(LineBuffer.text(1, 7), "aBC Def");

  select_print_charset();
  fill_print_line(5);
  EXPECT_EQ(LineBuffer.col(1), PrintFrameChars.bytes[11]);
  EXPECT_EQ(LineBuffer.col(5), PrintFrameChars.bytes[11]);
  EXPECT_EQ(LineBuffer.col(6), ' ');
  EXPECT_EQ(LineBuffer.col(127), ' ');
  EXPECT_EQ(LineBuffer.second_area()[0], ' ');
}

TEST_F(TextHelpersTest, NamesSettingsAndFormats) {
  std::array<char, 41> name{};
  make_c_name("study.qex", name);
  EXPECT_EQ(std::string(name.data(), 40), "study.qex" + std::string(31, ' '));
  EXPECT_EQ(name[40], '\0');

  Session.condition_file_state = 3;
  Session.report_style = 4;
  Session.timing_code = 555;
  EXPECT_EQ(get_session_setting(1), 3);
  EXPECT_EQ(get_session_setting(3), 4);
  EXPECT_EQ(get_session_setting(8), 555);
  EXPECT_EQ(get_session_setting(12), 0);

  std::array<uint8_t, 8> formats{};
  formats.fill(0xEE);
  std::array<uint8_t, 20> info{};
  info.fill(0xAA);
  set_default_var_formats(3, formats, info);
  EXPECT_EQ(formats, (std::array<uint8_t, 8>{6, 3, 6, 3, 6, 3, 0xEE, 0xEE}));
  for (uint8_t b : info) EXPECT_EQ(b, 0);
}

TEST_F(TextHelpersTest, SecondsSinceMidnight) {
  backend().date_time.hour = 10;
  backend().date_time.minute = 2;
  backend().date_time.second = 3;
  backend().date_time.hundredths = 50;
  float seconds = 0;
  seconds_since_midnight(100.0f, seconds);
  // 10 * 3600 + 2 * 60 + 3 + 0.5 = 36123.5.
  EXPECT_FLOAT_EQ(seconds, 36123.5f);

  // A clock that stands just before midnight does not hold the program.
  backend().date_time.hour = 23;
  backend().date_time.minute = 59;
  backend().date_time.second = 58;
  backend().date_time.hundredths = 0;
  seconds_since_midnight(100.0f, seconds);
  EXPECT_FLOAT_EQ(seconds, 86398.0f);
}

}  // namespace
}  // namespace qex
