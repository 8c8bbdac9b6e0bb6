#include "frame/option_flags.h"

#include <cstdlib>

namespace qex {

OptionFlagsRecord OptionFlags;
HelpSelectorRecord HelpSelector;

void set_option_flags(uint16_t mask) {
  for (int i = 1; i <= OPTION_COUNT; ++i)
    OptionFlags.option(i) = (mask >> i) & 1u ? OPTION_OFFERED : OPTION_WITHDRAWN;
  const int16_t size = static_cast<int16_t>(std::abs(HelpSelector.page));
  HelpSelector.page = (mask & 1u) ? size : static_cast<int16_t>(-size);
}

void disable_review_key() {
  OptionFlags.option(OPTION_NAME_REVIEW) &= static_cast<uint8_t>(~1u);
}

void enable_review_key() {
  if (OptionFlags.variable_names != 0) OptionFlags.option(OPTION_NAME_REVIEW) |= 1u;
}

void reset_option_flags() {
  OptionFlags = OptionFlagsRecord{};
  HelpSelector = HelpSelectorRecord{};
}

}  // namespace qex
