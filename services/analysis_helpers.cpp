// Key flushing and the error line that waits for a key.
#include "services/analysis_helpers.h"

#include <algorithm>
#include <string>

#include "frame/key_reader.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/video.h"
#include "platform/cell_buffer.h"
#include "platform/console.h"

namespace qex {

namespace {

constexpr std::string_view kPressAnyKey = "  Press any key...";

}  // namespace

void flush_key_input() {
  while (peek_bios_key() >= 0) read_bios_key();
  if (MouseState.present) {
    Console& c = console();
    c.mouse.buttons = 0;
    c.mouse.motion_x = c.mouse.motion_y = 0;
  }
}

void show_error_and_wait(std::string_view text, int length) {
  save_bottom_bar();
  // The bottom row is the one the bar saved, whatever the screen's height.
  const int row = get_row_from_bottom(0);
  const int n = std::clamp(length, 0, SCREEN_COLUMNS);
  set_attr_message();
  write_text_at(row, 1, n, text);
  // A key typed before the message appeared must not answer it.
  flush_key_input();
  put_text(SCREEN_COLUMNS - n, kPressAnyKey);
  set_attr_normal();
  wait_for_key();
  restore_bottom_bar();
}

}  // namespace qex
