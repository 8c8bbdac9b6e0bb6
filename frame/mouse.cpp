// The mouse driver's services, and the mouse turned into keys: clicks give
// Space, Enter, PgDn, PgUp or Esc, motion gives cursor keys.
#include <cstdlib>

#include "frame/key_reader.h"
#include "platform/console.h"

namespace qex {

namespace {

// How long one look at the buttons waits for the mouse to change.
constexpr int BUTTON_POLL_MS = 5;

constexpr uint16_t MOUSE_KEY_SPACE = 32;
constexpr uint16_t MOUSE_KEY_ENTER = 13;
constexpr uint16_t MOUSE_KEY_ESC = 27;
constexpr uint16_t MOUSE_KEY_PGDN = 0x5100;
constexpr uint16_t MOUSE_KEY_PGUP = 0x4900;
constexpr uint16_t KEY_UP = 0x4800, KEY_DOWN = 0x5000, KEY_LEFT = 0x4B00, KEY_RIGHT = 0x4D00;

int buttons_now() {
  return console().mouse.buttons & 3;
}

void take_reference_position() {
  const MouseInput& m = console().mouse;
  MousePosition.x = static_cast<int16_t>(m.x);
  MousePosition.y = static_cast<int16_t>(m.y);
  MousePosition.known = 1;
}

// Waits until the buttons are no longer in the state given; the new state.
int wait_for_button_change(int state) {
  int now = buttons_now();
  while (now == state) {
    console().wait_mouse(BUTTON_POLL_MS);
    now = buttons_now();
  }
  return now;
}

void wait_for_release() {
  while (buttons_now() != 0) console().wait_mouse(BUTTON_POLL_MS);
}

// Watches for a new press until the double-press limit has passed: the
// buttons pressed, or 0 when none were.
int wait_for_new_press() {
  Console& c = console();
  const int limit = MouseState.double_press_limit > 0 ? MouseState.double_press_limit : 1000;
  // The limit counts rounds of the mouse driver's poll loop: 0.1 ms each.
  const int64_t deadline = c.now_ms() + limit / 10;
  for (;;) {
    const int now = buttons_now();
    if (now != 0) return now;
    if (c.now_ms() >= deadline) return 0;
    c.wait_mouse(BUTTON_POLL_MS);
  }
}

// A press of the buttons b, told apart from a double press and from both
// buttons together (which end as Esc however they are let go).
uint16_t key_from_press(int b) {
  for (;;) {
    if (b == 3) {
      wait_for_release();
    } else {
      const int seen = wait_for_button_change(b);
      if (seen == 3) {
        b = 3;
        wait_for_release();
      } else if (seen != 0) {
        b = seen;  // the other button took over: start over with it
        continue;
      }
    }
    const int pressed = wait_for_new_press();
    if (pressed == 0) break;
    if (pressed == b) {
      b += 8;
      wait_for_release();
      break;
    }
    b = pressed;
  }
  take_reference_position();
  switch (b) {
    case 1:
      return MOUSE_KEY_SPACE;
    case 2:
      return MOUSE_KEY_ENTER;
    case 9:
      return MOUSE_KEY_PGDN;
    case 10:
      return MOUSE_KEY_PGUP;
    default:
      return MOUSE_KEY_ESC;
  }
}

}  // namespace

uint16_t poll_mouse_as_key() {
  const MouseInput& m = console().mouse;
  // Until the terminal has told where the pointer is there is nothing to
  // measure from; its first report is the reference.
  if (!m.reported) return 0;
  if (!MousePosition.known) take_reference_position();
  int buttons = 0, x = 0, y = 0;
  get_mouse_state(buttons, x, y);
  if (buttons != 0) return key_from_press(buttons);

  const int h = MouseState.motion_scale_x > 0 ? MouseState.motion_scale_x : 1;
  const int v = MouseState.motion_scale_y > 0 ? MouseState.motion_scale_y : 1;
  const int dx = (MousePosition.x - x) / (3 * h * h);
  const int dy = (MousePosition.y - y) / (v * v);
  if (std::abs(dx) + std::abs(dy) == 0) return 0;
  uint16_t key = 0;
  if (dx <= 0)
    key = std::abs(dy) < -dx ? KEY_RIGHT : (dy > 0 ? KEY_UP : KEY_DOWN);
  else
    key = std::abs(dy) < dx ? KEY_LEFT : (dy <= 0 ? KEY_DOWN : KEY_UP);
  reset_mouse_software();
  take_reference_position();
  return key;
}

int reset_mouse() {
  Console& c = console();
  if (!c.mouse.available) return 1;
  MousePosition.known = 0;
  if (c.mouse.reported) take_reference_position();
  hide_mouse_pointer();
  return 0;
}

// The terminal draws its own pointer; showing, hiding, ranges and speeds are its business.
void show_mouse_pointer() {}
void hide_mouse_pointer() {}
void set_mouse_range(int, int, int, int) {}
void set_mouse_text_pointer() {}
void hide_mouse_in_area(int, int, int, int) {}
void set_mouse_double_speed(int) {}

void get_mouse_state(int& buttons, int& x, int& y) {
  const MouseInput& m = console().mouse;
  buttons = m.buttons & 3;
  x = m.x;
  y = m.y;
}

void get_mouse_motion(int& dx, int& dy) {
  MouseInput& m = console().mouse;
  dx = m.motion_x;
  dy = m.motion_y;
  m.motion_x = m.motion_y = 0;
}

void reset_mouse_software() {
  MouseInput& m = console().mouse;
  m.motion_x = m.motion_y = 0;
}

}  // namespace qex
