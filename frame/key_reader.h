#pragma once
// The key reader every wait for a key goes through: the keyboard and the
// mouse as one stream of key bytes, keystroke macros (recorded, saved,
// replayed), command files prepared by the package's menu program, the
// global keys, and the break keys.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/console.h"
#include "platform/fixed_text.h"

namespace qex {

inline constexpr uint16_t KEY_CTRL_BREAK = 0x0000;
inline constexpr uint16_t KEY_CTRL_C = 0x2E03;

inline constexpr std::string_view MACRO_RECORD_FILE = "qexterm.mac";
inline constexpr std::string_view SCREEN_SAVE_FILE = "~qex.scr";
inline constexpr uint8_t BATCH_ERROR_MARK = '4';
inline constexpr uint8_t MACRO_START_MARK = 0xFF;
inline constexpr int MACRO_START_RECORD_MAX = 44;
inline constexpr int MACRO_COMMENT_MAX = 80;
// The byte the line editor ignores: delivered when a global key placed nothing.
inline constexpr uint8_t KEY_IGNORED = 255;

struct MouseStateRecord {
  uint8_t present = 0;
  uint8_t present_copy = 0;           // switched by the results table viewer
  uint8_t from_mouse = 0;             // the last key came from the mouse
  int16_t double_press_limit = 5000;  // poll rounds of 0.1 ms
  int16_t motion_scale_x = 5;
  int16_t motion_scale_y = 5;
};
extern MouseStateRecord MouseState;

// The reference pointer position that mouse motion is measured from.
struct MousePositionRecord {
  int16_t x = 0;
  int16_t y = 0;
  uint8_t known = 0;  // a reference was taken (a terminal reports no position before the first event)
};
extern MousePositionRecord MousePosition;

// 1: a break key at a key request asks the interrupt question; 0: it comes back as a key.
struct InterruptGuardRecord {
  uint8_t on = 1;
};
extern InterruptGuardRecord InterruptGuard;

// Set by every warning sound; the next key wait of a command-file run ends the run.
struct WarningGivenRecord {
  int16_t on = 0;
};
extern WarningGivenRecord WarningGiven;

struct MacroStateRecord {
  uint8_t new_key = 1;  // 0: the scan code of the last extended key is still to come
  uint8_t banner = 0;   // a state banner is on the screen
  uint8_t recording = 0;
  uint8_t awaiting_save = 0;   // recording ended, waiting for Alt+F1..F10 or Esc
  uint8_t replaying = 0;       // a macro or command file replaces the keyboard
  uint8_t comment_entry = 0;   // a comment is being typed while recording
  uint8_t prefix_pending = 0;  // replay: the last byte was 0, a scan code follows
  uint16_t last_key = 0;       // character low, scan code high
  FixedText<2> macro_number;
  int16_t loop_word = 0;
  int16_t second_word = 0;
  int16_t window_selection = 0;
  int16_t window_height = 0;
  int16_t window_top = 0;
  int16_t comment_count = 0;  // characters typed (recording) or comments met (replay)
  FixedText<41> file_name;    // 40 characters and a blank
};
extern MacroStateRecord MacroState;

// The code of the last key read by the menus and panels: the character, or
// the scan code of an extended key.
struct LastKeyRecord {
  int16_t code = 0;
};
extern LastKeyRecord LastKey;

// One byte of the key stream: a character, or 0 and then a scan code.
uint8_t read_key_with_macros();
// 0 for a character (code = the character), 1 for an extended key (code = its
// scan code), 2 for Esc (code 27).
int read_key_code(int16_t& code);
// Reads one key and, when it is extended, its scan code; the key is not kept.
void wait_for_key();
// 1 when a break key is delivered as a key (interrupt guard 0), else 0.
int read_key_raw(uint16_t& key);
void confirm_interrupt();
// 1 when the user asked to break the current action.
int check_user_break();
// The break keys among the keys waiting in the console's queue: 1 when the
// user asks to break the current action.  An empty keyboard, the usual case,
// is answered without looking through the queue.
int answer_break(Console& c);
// check_user_break for loops that ask at every element they compute: keys
// already typed are seen at once, the terminal itself is looked at every few
// milliseconds of the loop's work (Console::peek_key_paced).
inline int check_element_break() {
  Console& c = console();
  c.peek_key_paced();
  return c.keys.empty() ? 0 : answer_break(c);
}
// A BIOS key word made from the mouse, or 0.
uint16_t poll_mouse_as_key();
// Ends a failed command-file run; does nothing unless one is being replayed.
void report_macro_error();
void read_macro_job_record();
// 0 when "~qex.scr" was written.
int save_screen_file();
// 1 on failure.
int write_macro_byte(uint8_t byte);
void show_two_line_text(int n, std::string_view text);

// Mouse driver services.
int reset_mouse();
void show_mouse_pointer();
void hide_mouse_pointer();
void get_mouse_state(int& buttons, int& x, int& y);
void get_mouse_motion(int& dx, int& dy);
void set_mouse_range(int min_x, int max_x, int min_y, int max_y);
void set_mouse_text_pointer();
void hide_mouse_in_area(int left, int top, int right, int bottom);
void set_mouse_double_speed(int speed);
void reset_mouse_software();

// Reads FileUnits.byte_count bytes at the unit's position and advances it;
// 1 at end of file or on failure (nothing is reported).
int read_unit_bytes(int unit, std::span<uint8_t> buffer);
// Whole-block transfers at a file position: 0 when all n bytes moved.
int read_block_at(int handle, std::span<uint8_t> buffer, int32_t position);
int write_block_at(int handle, std::span<const uint8_t> buffer, int32_t position);

void reset_key_reader_records();

}  // namespace qex
