#include "frame/option_flags.h"

namespace qex {

OptionFlagsRecord OptionFlags;

}  // namespace qex
