#include "frame/column_list.h"

#include <algorithm>

#include "frame/key_reader.h"

namespace qex {

// Stand-in until the menus and lists are in: the list is not drawn; the arrow
// keys move through the entries (up and down by one row of the layout), Enter
// takes the current entry, Esc none, Space the current entry negated.
void pick_from_column_list(int, int, int list_width, int, uint32_t, int entry_width, int entry_count,
                           int& chosen) {
  if (entry_count <= 0) {
    chosen = 0;
    return;
  }
  const int per_row = std::max(1, (list_width - 1) / (entry_width + 1));
  int current = std::clamp(chosen < 0 ? -chosen : chosen, 1, entry_count);
  for (;;) {
    uint16_t key = 0;
    read_key_raw(key);
    const uint8_t ch = static_cast<uint8_t>(key & 0xFF);
    if (ch == 13) {
      chosen = current;
      return;
    }
    if (ch == 27) {
      chosen = 0;
      return;
    }
    if (ch == ' ') {
      chosen = -current;
      return;
    }
    if (ch != 0) continue;
    switch (key >> 8) {
      case 0x4B:
        current -= 1;
        break;
      case 0x4D:
        current += 1;
        break;
      case 0x48:
        current -= per_row;
        break;
      case 0x50:
        current += per_row;
        break;
      default:
        break;
    }
    current = std::clamp(current, 1, entry_count);
  }
}

}  // namespace qex
