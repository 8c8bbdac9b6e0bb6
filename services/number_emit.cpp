// The callable wrappers of the formatter: they take their layout from
// FieldFormat (or from explicit arguments) and send the text into the print
// line, onto the screen at the current text position, or into a caller's text.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "frame/video.h"
#include "services/data_file.h"
#include "services/line_buffer.h"
#include "services/number_format.h"

namespace qex {

namespace {

// Where a number goes when it is not written into the print line.
constexpr size_t SCRATCH_LENGTH = 24;
std::array<uint8_t, SCRATCH_LENGTH> g_scratch{};

// The formatter's flags for a real number from an emit flags byte.
uint16_t real_flags(uint8_t flags, bool significant) {
  uint16_t f = flags & (FMT_SIGN | FMT_WHOLE | FMT_LEFT | FMT_FILL_DECIMALS);
  if (flags & FMT_ZERO) f |= F_ZERO;
  if (significant) f |= F_SMALL;
  return f;
}

// Integers keep the low four bits and pass 80h on as the trailing-zero flag,
// which has no effect on them; they never get leading zeros.
uint16_t integer_flags(uint8_t flags) {
  uint16_t f = flags & (FMT_SIGN | FMT_WHOLE | FMT_LEFT | FMT_FILL_DECIMALS);
  if (flags & FMT_ZERO) f |= F_STRIP;
  return f;
}

// The common frame of every emit routine: choose the target, run the
// formatter, add the separator blank, echo to the screen, report the length.
template <class Convert>
int emit_field(int16_t& length_out, int16_t& column, uint8_t flags, Convert&& convert) {
  const int16_t remembered = column;
  const bool line = flags & FMT_LINE;
  int16_t scratch_column = 1;
  if (!line) g_scratch.fill(' ');
  const std::span<uint8_t> target =
      line ? LineBuffer.columns(1, LINE_COLUMNS) : std::span<uint8_t>(g_scratch);
  int16_t& col = line ? column : scratch_column;
  const int16_t before = col;
  convert(target, col);
  if (flags & FMT_SEPARATOR) {
    if (col >= 1 && static_cast<size_t>(col) <= target.size()) target[static_cast<size_t>(col - 1)] = ' ';
    ++col;
  }
  const int used = col - before;
  if (flags & FMT_SCREEN) {
    // The produced characters; what lies outside the target shows as blanks.
    std::string_view shown;
    if (before >= 1 && static_cast<size_t>(before) <= target.size()) {
      const size_t from = static_cast<size_t>(before - 1);
      shown = std::string_view(reinterpret_cast<const char*>(target.data()) + from,
                               std::min(target.size() - from, static_cast<size_t>(std::max(used, 0))));
    }
    put_text(used, shown);
  }
  if (!line) column = static_cast<int16_t>(remembered + used);
  length_out = static_cast<int16_t>(used);
  return used;
}

// A real held in the bytes of a data value: 4 bytes (missing codes widened)
// or 8 bytes.
double read_data_value(const void* value, bool double_precision) {
  if (double_precision) {
    double d;
    std::memcpy(&d, value, sizeof d);
    return d;
  }
  float f;
  std::memcpy(&f, value, sizeof f);
  return widen_single_value(f);
}

bool open_file_is_double() {
  return DataFileLayout.value_size == 8;
}

}  // namespace

int emit_real_field(double value, int width, int decimals, int16_t& length_out, int16_t& column,
                    uint8_t flags, bool significant, int digit_limit) {
  return emit_field(length_out, column, flags, [&](std::span<uint8_t> target, int16_t& col) {
    set_number_format(real_flags(flags, significant), width, decimals, target, col, digit_limit);
    format_real_text(value);
  });
}

int emit_double_fmt(double value, int width, int decimals, int16_t& length_out, int16_t& column,
                    uint8_t flags) {
  return emit_real_field(value, width, decimals, length_out, column, flags, false, 14);
}

int emit_double(double value) {
  return emit_double_fmt(value, FieldFormat.width, FieldFormat.decimals, FieldFormat.length_out,
                         FieldFormat.column, FieldFormat.flags);
}

int emit_single(float value) {
  return emit_double(widen_single_value(value));
}

int emit_data_value(const void* value) {
  return emit_double(read_data_value(value, open_file_is_double()));
}

int emit_data_value_fmt(const void* value, int precision, int width, int decimals, int16_t& length_out,
                        int16_t& column, uint8_t flags) {
  return emit_double_fmt(read_data_value(value, precision != 0), width, decimals, length_out, column, flags);
}

int emit_double_sig(double value) {
  return emit_real_field(value, FieldFormat.width, FieldFormat.decimals, FieldFormat.length_out,
                         FieldFormat.column, FieldFormat.flags, true, 15);
}

int emit_single_sig(float value) {
  return emit_real_field(widen_single_value(value), FieldFormat.width, FieldFormat.decimals,
                         FieldFormat.length_out, FieldFormat.column, FieldFormat.flags, true, 7);
}

int emit_int_as_real(int16_t value) {
  // Only the destination bits of FieldFormat count; the number is always
  // written whole, with leading zeros.
  const uint8_t flags =
      static_cast<uint8_t>((FieldFormat.flags & (FMT_SCREEN | FMT_LINE)) | FMT_WHOLE | FMT_ZERO);
  return emit_real_field(static_cast<double>(value), FieldFormat.width, FieldFormat.decimals,
                         FieldFormat.length_out, FieldFormat.column, flags, true, 14);
}

int emit_long_field(int32_t value, int width, int16_t& length_out, int16_t& column, uint8_t flags) {
  return emit_field(length_out, column, flags, [&](std::span<uint8_t> target, int16_t& col) {
    set_number_format(integer_flags(flags), width, 0, target, col, 14);
    format_long_text(value);
  });
}

int emit_long(int32_t value) {
  return emit_long_field(value, FieldFormat.width, FieldFormat.length_out, FieldFormat.column,
                         FieldFormat.flags);
}

int emit_int(int16_t value) {
  return emit_long(value);
}

int emit_int_fmt(int16_t value, int width, int16_t& length_out, int16_t& column, uint8_t flags) {
  return emit_long_field(value, width, length_out, column, flags);
}

int show_int(int16_t value, int width) {
  FieldFormat.width = static_cast<int16_t>(width);
  FieldFormat.flags = FMT_SCREEN;
  return emit_int(value);
}

int show_byte_int(int8_t value, int width) {
  return show_int(value, width);
}

void show_case_count(int32_t count) {
  int16_t column = 1, length = 0;
  if (count <= 99999) {
    emit_long_field(count, 6, length, column, FMT_SCREEN);
    put_text(3, "c *");
  } else {
    emit_long_field(count, 7, length, column, FMT_SCREEN);
    put_text(2, "c*");
  }
}

void set_format_target(std::span<uint8_t> text) {
  set_number_format(F_WHOLE, TextFormat.width, TextFormat.decimals, text, TextFormat.column, 14);
}

int format_double_into(double value, std::span<uint8_t> text) {
  set_format_target(text);
  return format_real_text(value);
}

int format_single_into(float value, std::span<uint8_t> text) {
  return format_double_into(widen_single_value(value), text);
}

int format_data_value_into(const void* value, std::span<uint8_t> text) {
  return format_double_into(read_data_value(value, open_file_is_double()), text);
}

int format_long_into(int32_t value, std::span<uint8_t> text) {
  set_format_target(text);
  return format_long_text(value);
}

int format_int_into(int16_t value, std::span<uint8_t> text) {
  return format_long_into(value, text);
}

}  // namespace qex
