/*
 * Packs the name rightwards in place; writes never land left of the character being read, so
 * nothing unread is lost.
 */
#include "modules/cluster/right_align_name.h"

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
