#pragma once
// The shared print line: 127 columns, column n at byte n + 7 (byte 7 is a
// column 0 that is never sent), then a 93-character second text area used as a
// scratch line and to keep a copy of the job header line.  A page wider than
// 127 columns (up to 220) is sent with the second area as its columns 128..220.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace qex {

inline constexpr int LINE_COLUMNS = 127;
inline constexpr int LINE_COLUMN_OFFSET = 7;
inline constexpr int LINE_SECOND_AREA = LINE_COLUMN_OFFSET + 1 + LINE_COLUMNS;  // byte of the second area
inline constexpr int LINE_SECOND_AREA_LENGTH = 93;

struct LineBufferRecord {
  std::array<uint8_t, LINE_SECOND_AREA + LINE_SECOND_AREA_LENGTH> bytes{};

  // A new line is an empty line: blanks in every column and in the second area.
  LineBufferRecord() { std::fill(bytes.begin() + LINE_COLUMN_OFFSET, bytes.end(), ' '); }

  // Column n (1..127); column 0 is the unsent byte 7.
  uint8_t& col(int n) { return bytes[static_cast<size_t>(n + LINE_COLUMN_OFFSET)]; }
  uint8_t col(int n) const { return bytes[static_cast<size_t>(n + LINE_COLUMN_OFFSET)]; }
  // Columns first..first+n-1 as a span (n clipped to the line).
  std::span<uint8_t> columns(int first, int n);
  std::string_view text(int first, int n) const;
  // Writes text from column first (clipped to the line).
  void put(int first, std::string_view text);
  void blank();
  std::span<uint8_t> second_area() { return {bytes.data() + LINE_SECOND_AREA, LINE_SECOND_AREA_LENGTH}; }
};
extern LineBufferRecord LineBuffer;

}  // namespace qex
