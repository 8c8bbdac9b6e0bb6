#include "services/analysis_helpers.h"

#include "frame/key_reader.h"
#include "frame/video.h"
#include "platform/console.h"

namespace qex {

void flush_key_input() {
  while (peek_bios_key() >= 0) read_bios_key();
  if (MouseState.present) {
    Console& c = console();
    c.mouse.buttons = 0;
    c.mouse.motion_x = c.mouse.motion_y = 0;
  }
}

}  // namespace qex
