#pragma once
// Blanks inside 8-character variable names: squeezed out for the headings of
// graphs and panels, and right-aligned for the names of saved matrices.
#include "platform/fixed_text.h"

namespace qex {

// "AB CD" becomes four blanks and "ABCD", "C_17" four blanks and "C_17"; a
// blank name stays blank, a name without blanks is unchanged.
void right_align_name(FixedText<8>& name);

// The name's non-blank characters moved to its front in their order, the
// positions after them filled with the fill character.  Returns the count of
// non-blank characters plus 1.
int squeeze_name_blanks(FixedText<8>& name, char fill = ' ');

}  // namespace qex
