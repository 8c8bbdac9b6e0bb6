#include "services/number_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "services/output_channel.h"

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
int16_t g_idle_column = 1;  // the column of a formatter that was never loaded

// The longest digit string the conversion is asked for.
constexpr int MAX_DIGITS = 20;

// The value as 0.d1d2d3... x 10^exponent, rounded to `length` significant
// digits; digits past the string read as '0'.
struct DigitString {
  std::array<char, MAX_DIGITS> digits{};
  int length = 1;
  int exponent = 0;
  bool zero = true;

  char at(int k) const { return k >= 0 && k < length ? digits[static_cast<size_t>(k)] : '0'; }
};

// The digit conversion: std::to_chars is correctly rounded (to nearest, an
// exact tie to the even digit), so the string is the nearest decimal of the
// binary value at that many digits.
DigitString convert_digits(double value, int count) {
  DigitString ds;
  ds.length = std::clamp(count, 1, MAX_DIGITS);
  ds.digits.fill('0');
  if (value == 0) return ds;
  ds.zero = false;
  std::array<char, 64> buf{};
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value),
                           std::chars_format::scientific, ds.length - 1);
  const char* p = buf.data();
  int n = 0;
  for (; p < res.ptr && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9' && n < ds.length) ds.digits[static_cast<size_t>(n++)] = *p;
  int exp10 = 0;
  if (p < res.ptr) std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, exp10);
  ds.exponent = exp10 + 1;
  return ds;
}

// Rounds the string at digit index r (the digits from r on are dropped and
// become '0'); a string of nines becomes 1 with the exponent one higher.
void round_digit_string(DigitString& ds, int r) {
  r = std::clamp(r, 0, ds.length);
  for (int k = r; k < ds.length; ++k) ds.digits[static_cast<size_t>(k)] = '0';
  int k = r - 1;
  while (k >= 0 && ds.digits[static_cast<size_t>(k)] == '9') ds.digits[static_cast<size_t>(k--)] = '0';
  if (k >= 0) {
    ++ds.digits[static_cast<size_t>(k)];
  } else {
    ds.digits.fill('0');
    ds.digits[0] = '1';
    ++ds.exponent;
  }
  ds.zero = false;
}

// The significant digits among the first N-1 digits of the string, trailing
// zeros dropped, at least 1.
int count_significant_digits(const DigitString& ds, int digit_limit) {
  const int first = std::min(digit_limit - 1, ds.length);
  for (int k = first; k > 0; --k)
    if (ds.at(k - 1) != '0') return k;
  return 1;
}

// Integer digits written in fixed notation: the exponent for a value of 1 or
// more, the single digit 0 for zero, none for a value below 1.
int integer_digit_count(const DigitString& ds) {
  return ds.exponent > 0 ? ds.exponent : (ds.zero ? 1 : 0);
}

int decimal_digit_count(int n) {
  int count = 1;
  for (n = std::abs(n); n >= 10; n /= 10) ++count;
  return count;
}

// The field being written: offsets are 0-based from the field's first column.
class Field {
 public:
  Field(int start, int width) : start_(start), width_(width) {}
  int width() const { return width_; }
  void put(int offset, uint8_t ch) const {
    const int col = start_ + offset;
    if (col >= 1 && static_cast<size_t>(col) <= g_fmt.text.size())
      g_fmt.text[static_cast<size_t>(col - 1)] = ch;
  }
  uint8_t get(int offset) const {
    const int col = start_ + offset;
    if (col >= 1 && static_cast<size_t>(col) <= g_fmt.text.size())
      return g_fmt.text[static_cast<size_t>(col - 1)];
    return 0;
  }
  void fill(int from, int to, uint8_t ch) const {
    for (int k = from; k < to; ++k) put(k, ch);
  }
  // Writes the digits of a non-negative number from the offset; returns the
  // offset after them.
  int put_number(int offset, int n) const {
    const std::string digits = std::to_string(n);
    for (char c : digits) put(offset++, static_cast<uint8_t>(c));
    return offset;
  }

 private:
  int start_;
  int width_;
};

// Writes the sign (when asked) and `count` digits of the string from digit
// index `index`; both offsets advance.
void write_sign_and_digits(const Field& f, int& offset, bool sign, uint8_t sign_char, const DigitString& ds,
                           int& index, int count) {
  if (sign) f.put(offset++, sign_char);
  for (int k = 0; k < count; ++k) f.put(offset++, static_cast<uint8_t>(ds.at(index++)));
}

void fill_missing(const Field& f, int code) {
  const int w = f.width();
  switch (code) {
    case 1: {
      f.fill(0, w, ' ');
      // The two dashes stand at W/2-1 and W/2; a field narrower than two
      // columns keeps what of them lies inside it.
      const int first = std::max(w / 2 - 1, 0);
      for (int k = first; k <= w / 2 && k < w; ++k) f.put(k, '-');
      break;
    }
    case 2:
      f.fill(0, w, '.');
      break;
    case 3:
      f.fill(0, w, ' ');
      break;
    case 4:
      f.fill(0, w, PrintFrameChars.bytes[11]);
      break;
    default:
      f.fill(0, w, '*');
      break;
  }
}

// One layout of the number in its field (the rounding comes after it).
struct Layout {
  int result = FORMAT_NO_POINT;
  bool stars = false;
  int end = 0;           // offset after the last character written
  int carry_from = -1;   // offset of the last character that rounding increments
  int round_index = -1;  // digit of the string that decides the rounding; -1 none
  int point = -1;        // offset of the point in fixed notation
};

Layout lay_out_number(const Field& f, const DigitString& ds, bool negative) {
  const uint16_t flags = g_fmt.flags;
  const int w = f.width();
  const int n_limit = g_fmt.digit_limit;
  const bool left = flags & F_LEFT;
  const int e = ds.exponent;
  const int s = (negative || (flags & F_SIGN)) ? 1 : 0;
  const uint8_t sign_char = negative ? '-' : '+';
  const int i = integer_digit_count(ds);
  const int sig = count_significant_digits(ds, n_limit);
  const int p = ((flags & F_WHOLE) && (ds.zero || sig <= e)) ? 0 : 1;
  int d = p ? std::max(g_fmt.decimals, 0) : 0;
  if ((flags & F_FILL_DECIMALS) && i == 0) d = w - s - p;

  Layout out;
  if (i + p + s > w) {
    // The integer part does not fit: digits, E and a power of ten, no point.
    const int x = (e - 1 < 10) ? 2 : (e - 1 < 100) ? 3 : 4;
    if (x + s + 1 > w) {
      out.stars = true;
      return out;
    }
    const int m = std::min(sig + s, w - x);
    int offset = left ? 0 : w - m - x;
    int index = 0;
    write_sign_and_digits(f, offset, s, sign_char, ds, index, m - s);
    int q = e - (m - s);
    if (decimal_digit_count(q) < x - 1) {
      // A column the power does not need takes one more digit.
      write_sign_and_digits(f, offset, false, 0, ds, index, 1);
      --q;
    }
    out.carry_from = offset - 1;
    out.round_index = index;
    f.put(offset++, 'E');
    out.end = f.put_number(offset, q);
    out.result = FORMAT_LARGE_EXPONENT;
    return out;
  }

  // Fixed notation.
  d = std::min(d, w - i - s - p);
  int offset = left ? 0 : w - d - i - s - p;
  if (p == 0 && (flags & F_ZERO) && s == 0 && !left) f.fill(0, w, '0');
  int index = 0;
  write_sign_and_digits(f, offset, s, sign_char, ds, index, i);
  if (p) {
    out.point = offset;
    out.result = offset + 1;
    f.put(offset++, '.');
  }
  int z = e < 0 ? -e : 0;
  if ((flags & F_SMALL) && e < 0) {
    const int g = std::min(sig, n_limit);
    if (g + s + z + p > w) {
      // Too small for its digits: point, digits, E, minus and the count of
      // zeros after the point, right-aligned in the field.
      const int fx = z < 10 ? 3 : z < 100 ? 4 : 5;
      const int k = std::min(w - i - fx - p - s, g);
      if (k < 1) {
        out.stars = true;
        return out;
      }
      f.fill(0, left ? offset : w, ' ');
      int o = left ? 0 : w - (s + p + k + fx);
      if (s) f.put(o++, sign_char);
      if (p) f.put(o++, '.');
      int idx = 0;
      write_sign_and_digits(f, o, false, 0, ds, idx, k);
      out = Layout{};
      out.carry_from = o - 1;
      out.round_index = idx;
      f.put(o++, 'E');
      f.put(o++, '-');
      out.end = f.put_number(o, z);
      out.result = FORMAT_SMALL_EXPONENT;
      return out;
    }
    d = std::min(d, g + z - i);
  }
  z = std::min(z, d);
  f.fill(offset, offset + z, '0');
  offset += z;
  write_sign_and_digits(f, offset, false, 0, ds, index, d - z);
  out.carry_from = offset - 1;
  out.end = offset;
  // With no digit of the string written, the next one decides only when it
  // stands right after the field's last column.
  out.round_index = (index > 0 || e + z == 0) ? index : -1;
  return out;
}

// Adds one unit to the written text from its last digit backwards; false
// when the carry would leave the field (the number needs laying out again).
bool carry_into_text(const Field& f, int offset) {
  while (offset >= 0) {
    const uint8_t ch = f.get(offset);
    if (ch == '.') {
      --offset;
    } else if (ch == '9') {
      f.put(offset--, '0');
    } else if (ch >= '0' && ch <= '8') {
      f.put(offset, static_cast<uint8_t>(ch + 1));
      return true;
    } else if (ch == ' ') {
      f.put(offset, '1');
      return true;
    } else if ((ch == '-' || ch == '+') && offset > 0) {
      f.put(offset - 1, ch);
      f.put(offset, '1');
      return true;
    } else {
      return false;
    }
  }
  return false;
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

int format_real_text(double value) {
  if (!g_fmt.column) g_fmt.column = &g_idle_column;
  const int w = std::max(g_fmt.width, 0);
  const int start = *g_fmt.column;
  const bool left = g_fmt.flags & F_LEFT;
  const Field f(start, w);
  auto advance = [&](int offset) { *g_fmt.column = static_cast<int16_t>(start + offset); };
  if (!left) f.fill(0, w, ' ');

  if (const int code = missing_display_code(value)) {
    fill_missing(f, code);
    advance(w);
    return FORMAT_FILLED;
  }
  // A NaN or an infinity that is no missing code has no digits to show.
  if (!std::isfinite(value)) {
    f.fill(0, w, '*');
    advance(w);
    return FORMAT_FILLED;
  }

  DigitString ds = convert_digits(value, std::min(g_fmt.digit_limit, MAX_DIGITS));
  const bool negative = value < 0;
  Layout lay;
  for (int pass = 0; pass < 2; ++pass) {
    lay = lay_out_number(f, ds, negative);
    if (lay.stars) {
      f.fill(0, w, '*');
      advance(w);
      return FORMAT_FILLED;
    }
    // The second layout comes from a string already rounded at that digit.
    if (pass > 0 || lay.round_index < 0 || ds.at(lay.round_index) < '5') break;
    if (carry_into_text(f, lay.carry_from)) break;
    round_digit_string(ds, lay.round_index);
    f.fill(0, left ? lay.end : w, ' ');
  }

  int end = lay.end;
  if ((g_fmt.flags & F_STRIP) && lay.point >= 0) {
    while (end > lay.point + 1 && f.get(end - 1) == '0') f.put(--end, ' ');
  }
  advance((left && (g_fmt.flags & F_FULL)) ? w : end);
  return lay.result;
}

int format_long_text(int32_t value) {
  if (!g_fmt.column) g_fmt.column = &g_idle_column;
  const int w = std::max(g_fmt.width, 0);
  const int start = *g_fmt.column;
  const bool left = g_fmt.flags & F_LEFT;
  const Field f(start, w);
  if (!left) f.fill(0, w, ' ');
  const std::string digits = std::to_string(std::llabs(static_cast<long long>(value)));
  const int s = (value < 0 || (g_fmt.flags & F_SIGN)) ? 1 : 0;
  const int len = s + static_cast<int>(digits.size());
  if (w < len) {
    // Too wide for its field: the real formatter's exponent form or stars.
    g_fmt.decimals = 0;
    return format_real_text(static_cast<double>(value));
  }
  int offset = left ? 0 : w - len;
  if (s) f.put(offset++, value < 0 ? '-' : '+');
  for (char c : digits) f.put(offset++, static_cast<uint8_t>(c));
  *g_fmt.column = static_cast<int16_t>(start + ((left && (g_fmt.flags & F_FULL)) ? w : offset));
  return FORMAT_NO_POINT;
}

int missing_display_code(double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  if ((bits >> 32) != 0xFFFFFFFFu) return 0;
  const int32_t low = static_cast<int32_t>(static_cast<uint32_t>(bits));
  if (low < -MISSING_CODE_LIMIT || low > -1) return 0;
  const int code = -low;
  return code <= 5 ? code : 1;
}

double make_missing_double(int code) {
  return std::bit_cast<double>(make_missing_value(code));
}

uint64_t make_missing_value(int code) {
  return 0xFFFFFFFF00000000ull | static_cast<uint32_t>(-static_cast<int32_t>(code));
}

double widen_single_value(float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  if (bits >= 0xFFFFFC19u) return make_missing_double(-static_cast<int16_t>(bits & 0xFFFFu));
  return static_cast<double>(value);
}

int is_single_present(float value) {
  return (std::bit_cast<uint32_t>(value) & 0xFFFFFFF0u) == 0xFFFFFFF0u ? 0 : 1;
}

int is_double_present(double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const bool low_all = static_cast<uint32_t>(bits) == 0xFFFFFFFFu;
  const bool high_top = ((bits >> 32) & 0xFFFFFFF0u) == 0xFFFFFFF0u;
  return low_all && high_top ? 0 : 1;
}

int decimals_that_fit(double value, int width) {
  if (!std::isfinite(value)) return std::max(width - 1, 0);
  const DigitString ds = convert_digits(value, std::min(width + 1, 14));
  const int e = ds.exponent;
  const int r = width - (value < 0 ? 1 : 0) - 1;
  int result = r;
  if (e > 0) {
    if (e >= r) return e == r ? 0 : -1;
    result = r - e;
  } else if (e < 0) {
    return r;
  }
  // Rounding that turns all the written nines into a power of ten needs one
  // integer column more.
  if (ds.at(r) >= '5') {
    bool all_nines = true;
    for (int k = 0; k < r; ++k) all_nines = all_nines && ds.at(k) == '9';
    if (all_nines) return result - 1;
  }
  return result;
}

int limit_decimals_to_width(float value, int width, int16_t& decimals) {
  const int fit = decimals_that_fit(static_cast<double>(value), width);
  if (fit < 0) {
    decimals = 0;
    return 1;
  }
  decimals = static_cast<int16_t>(std::min<int>(decimals, fit));
  return 0;
}

int count_int_digits(int32_t n, int* without_sign) {
  long long m = std::llabs(static_cast<long long>(n));
  int count = 1;
  while (m >= 10) {
    m /= 10;
    ++count;
  }
  if (without_sign) *without_sign = count;
  return count + (n < 0 ? 1 : 0);
}

}  // namespace qex
