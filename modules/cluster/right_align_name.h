#pragma once
// Variable names of saved matrices: blanks removed, the rest right-aligned.
#include "platform/fixed_text.h"

namespace qex {

// "AB CD" becomes four blanks and "ABCD", "C_17" four blanks and "C_17"; a
// blank name stays blank, a name without blanks is unchanged.
void right_align_name(FixedText<8>& name);

}  // namespace qex
