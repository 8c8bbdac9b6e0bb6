#include "services/output_channel.h"

#include "frame/session.h"
#include "services/file_units.h"

namespace qex {

PrintLayoutRecord PrintLayout;
OutputChannelRecord OutputChannel;
OutputStopRecord OutputStop;
PrintFrameCharsRecord PrintFrameChars;

void reset_output_channel() {
  PrintLayout = PrintLayoutRecord{};
  OutputChannel = OutputChannelRecord{};
  OutputStop = OutputStopRecord{};
  PrintFrameChars = PrintFrameCharsRecord{};
}

void select_print_charset() {
  // Single-line frame characters: IBM box drawing, or ASCII stand-ins.
  static constexpr std::array<uint8_t, 20> ibm = {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9, 0xC3, 0xB4, 0xC2, 0xC1,
                                                  0xC4, 0xC5, 0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC, 0xCC, 0xB9};
  static constexpr std::array<uint8_t, 20> ascii = {'+', '-', '+', '|', '+', '+', '+', '+', '+', '+',
                                                    '-', '+', '=', '|', '+', '+', '+', '+', '+', '+'};
  const bool ibm_set = PrintLayout.print_charset == 2;
  PrintFrameChars.bytes[0] = ibm_set ? 1 : 0;
  const auto& chars = ibm_set ? ibm : ascii;
  for (size_t i = 0; i < chars.size(); ++i) PrintFrameChars.bytes[i + 1] = chars[i];
  const int unit = PrintLayout.output_unit;
  if (unit >= 1 && unit <= FILE_UNIT_COUNT && FileUnits.handle(unit) == 0) FileUnits.handle(unit) = -1;
}

void close_output_unit() {
  close_unit(UNIT_OUTPUT_FILE);
  close_unit(UNIT_PRINTER);
  Session.output_mode = 1;
}

int recover_output_error() { return 1; }

}  // namespace qex
