/*
 * Both functions compact the name in place: the write position never overtakes the read position,
 * so no unread character is lost.
 */
#include "services/name_blanks.h"

namespace qex {

void right_align_name(FixedText<8>& name) {
  int free_position = 7;
  for (int i = 7; i >= 0; --i) {
    const char c = name[static_cast<size_t>(i)];
    if (c == ' ') continue;
    name[static_cast<size_t>(free_position--)] = c;
  }
  for (int i = free_position; i >= 0; --i) name[static_cast<size_t>(i)] = ' ';
}

}  // namespace qex

namespace qex {

int squeeze_name_blanks(FixedText<8>& name, char fill) {
  size_t used = 0;
  for (size_t i = 0; i < 8; ++i) {
    const char c = name[i];
    if (c != ' ') name[used++] = c;
  }
  for (size_t i = used; i < 8; ++i) name[i] = fill;
  // "AB CD" keeps 4 characters and returns 5; a blank name returns 1.
  return static_cast<int>(used) + 1;
}

}  // namespace qex
