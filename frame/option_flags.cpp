/*
 * Holds the shared option record and returns it to its defaults.
 */
#include "frame/option_flags.h"

namespace qex {

OptionFlagsRecord OptionFlags;

void reset_option_flags() {
  OptionFlags = OptionFlagsRecord{};
}

}  // namespace qex
