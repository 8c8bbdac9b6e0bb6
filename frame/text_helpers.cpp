/*
 * Trims, upper-cases and scans text, fills the print line, and reads session settings and the
 * clock. The text functions count positions from 1 and limit lengths to the text they are given.
 * Functions that touch the print line change the shared LineBuffer in place.
 */
#include "frame/text_helpers.h"

#include <algorithm>

#include "frame/session.h"
#include "frame/video.h"
#include "platform/console.h"
#include "services/line_buffer.h"
#include "services/output_channel.h"

namespace qex {

namespace {

// The rule character of the print character set.
constexpr int PRINT_RULE_CHAR = 11;

// How long the clock is watched for midnight before its reading is taken as it is.
constexpr int64_t MIDNIGHT_WAIT_LIMIT_MS = 4000;

// Limits n to the range 0 to the text's length, so the callers accept a negative or too large n.
std::string_view first_chars(std::string_view text, int n) {
  return text.substr(0, static_cast<size_t>(std::clamp<int>(n, 0, static_cast<int>(text.size()))));
}

}  // namespace

void find_text_end(std::string_view text, int n, int& out) {
  std::string_view t = first_chars(text, n);
  size_t end = t.size();
  while (end > 0 && (t[end - 1] == ' ' || t[end - 1] == '\0')) --end;
  out = static_cast<int>(end) + 1;
}

// Only blanks are trimmed here, while find_text_end also drops NULs. From "  AB C " with n = 7 it
// copies the 4 characters "AB C"; a shorter out cuts the end off.
int copy_trimmed_text(int n, std::string_view text, std::span<char> out) {
  std::string_view t = first_chars(text, n);
  const size_t first = t.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0;
  const size_t last = t.find_last_not_of(' ');
  const size_t length = std::min(last - first + 1, out.size());
  std::copy_n(t.begin() + static_cast<std::ptrdiff_t>(first), length, out.begin());
  return static_cast<int>(length);
}

// Changes only a to z; accented letters and other codes pass through unchanged.
uint8_t upcase_char(uint8_t ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<uint8_t>(ch - 32) : ch;
}
uint8_t downcase_char(uint8_t ch) {
  return ch >= 'A' && ch <= 'Z' ? static_cast<uint8_t>(ch + 32) : ch;
}

void next_upcase_char(std::string_view text, int, int& position, int end, uint8_t& out) {
  // A position below 1 or beyond the text is treated like the end, so a scanning loop can stop on
  // the CR alone.
  if (position > end || position < 1 || position > static_cast<int>(text.size())) {
    out = 0x0D;
    return;
  }
  out = upcase_char(static_cast<uint8_t>(text[static_cast<size_t>(position - 1)]));
  ++position;
}

void upcase_print_line(int first, int last) {
  for (uint8_t& c : LineBuffer.columns(first, last - first + 1)) c = upcase_char(c);
}

void fill_print_line(int n) {
  for (uint8_t& c : LineBuffer.columns(1, LINE_COLUMNS)) c = ' ';
  for (uint8_t& c : LineBuffer.second_area()) c = ' ';
  for (uint8_t& c : LineBuffer.columns(1, n)) c = PrintFrameChars.bytes[PRINT_RULE_CHAR];
}

void make_c_name(std::string_view name, std::array<char, 41>& out) {
  out.fill(' ');
  std::copy_n(name.begin(), std::min<size_t>(name.size(), 40), out.begin());
  out[40] = '\0';
}

uint8_t get_selection_flag() {
  return Session.selection_active != 0 ? 1 : 0;
}

int16_t get_session_setting(int n) {
  switch (n + 3) {
    case 1:
      return Session.work_file_location;
    case 2:
      return Session.output_mode;
    case 3:
      return Session.input_file_state;
    case 4:
      return Session.condition_file_state;
    case 5:
      return Session.weight_variable;
    case 6:
      return Session.report_style;
    case 7:
      return Session.replay_break_check;
    case 8:
      return Session.command_file_flags;
    case 9:
      return Session.page_heading_options;
    case 10:
      return Session.keep_screen;
    case 11:
      return Session.timing_code;
    case 12:
      return static_cast<int16_t>(Session.screen_rows | (Session.long_screen_rows << 8));
    case 13:
      return Session.return_word;
    case 14:
      return Session.macro_word;
    default:
      return 0;
  }
}

// With divisor 100 the result is in seconds: 12:00:01.50 gives 43201.5. From 23:59:57 on the clock
// is read again until midnight has passed or the time limit is reached.
void seconds_since_midnight(float divisor, float& out) {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  get_dos_time(hour, minute, second, hundredths);
  // A clock that does not move (a test's) must not hold the program here.
  const int64_t give_up = console().now_ms() + MIDNIGHT_WAIT_LIMIT_MS;
  while (hour == 23 && minute == 59 && second >= 57 && console().now_ms() < give_up)
    get_dos_time(hour, minute, second, hundredths);
  out = static_cast<float>(hundredths) / divisor + static_cast<float>(hour * 3600 + minute * 60 + second);
}

void set_default_var_formats(int n, std::span<uint8_t> formats, std::span<uint8_t, 20> info) {
  std::fill(info.begin(), info.end(), uint8_t{0});
  // The count is held to what formats can take, two bytes for each variable; a negative n sets
  // none.
  const size_t pairs = std::min<size_t>(static_cast<size_t>(std::max(n, 0)), formats.size() / 2);
  for (size_t i = 0; i < pairs; ++i) {
    formats[2 * i] = 6;
    formats[2 * i + 1] = 3;
  }
}

}  // namespace qex
