#pragma once
// Where reports go (off, a disk file on unit 6, the printer on unit 7) and the
// printed page's layout.
#include <array>
#include <cstdint>

#include "platform/fixed_text.h"

namespace qex {

struct PrintLayoutRecord {
  int16_t page_width = 79;
  int16_t lines_on_page = 1;
  int16_t page_number = 1;
  int16_t page_break = 3085;   // the character pair CR FF as one 16-bit number
  int16_t print_charset = 2;   // 1 ASCII with translation, 2 IBM
  int16_t page_length = 60;
  int16_t output_unit = 0;
};
extern PrintLayoutRecord PrintLayout;

inline constexpr int16_t PAGE_BREAK_CR_LF = 2573;
inline constexpr int16_t PAGE_BREAK_CR_FF = 3085;

struct OutputChannelRecord {
  FixedText<40> file_name;
};
extern OutputChannelRecord OutputChannel;

struct OutputStopRecord {
  uint8_t on = 0;
};
extern OutputStopRecord OutputStop;

// Byte 0: 1 for the IBM character set; then 20 frame characters.
struct PrintFrameCharsRecord {
  std::array<uint8_t, 21> bytes{};
};
extern PrintFrameCharsRecord PrintFrameChars;

void select_print_charset();
void close_output_unit();
// 1 when the output cannot be recovered; otherwise the output was redirected.
int recover_output_error();

void reset_output_channel();

}  // namespace qex
