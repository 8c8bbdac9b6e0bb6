#pragma once
// The key reader every wait for a key goes through, the break keys, the mouse
// driver state and the macro state carried between programs.
#include <cstdint>
#include <span>

#include "platform/fixed_text.h"

namespace qex {

inline constexpr uint16_t KEY_CTRL_BREAK = 0x0000;
inline constexpr uint16_t KEY_CTRL_C = 0x2E03;

struct MouseStateRecord {
  uint8_t present = 0;
  uint8_t present_copy = 0;  // switched by the results table viewer
  uint8_t from_mouse = 0;    // the last key came from the mouse
  int16_t double_press_limit = 5000;
  int16_t motion_scale_x = 5;
  int16_t motion_scale_y = 5;
};
extern MouseStateRecord MouseState;

struct MousePositionRecord {
  int16_t x = 0;
  int16_t y = 0;
};
extern MousePositionRecord MousePosition;

struct InterruptGuardRecord {
  uint8_t on = 1;
};
extern InterruptGuardRecord InterruptGuard;

struct WarningGivenRecord {
  int16_t on = 0;
};
extern WarningGivenRecord WarningGiven;

struct MacroStateRecord {
  uint8_t new_key = 1;
  uint8_t banner = 0;
  uint8_t recording = 0;
  uint8_t awaiting_save = 0;
  uint8_t replaying = 0;
  uint8_t comment_entry = 0;
  uint8_t prefix_pending = 0;
  uint16_t last_key = 0;
  FixedText<2> macro_number;
  int16_t comment_count = 0;
  FixedText<41> file_name;  // 40 characters and a blank
};
extern MacroStateRecord MacroState;

inline constexpr int MACRO_START_RECORD_MAX = 44;

// One byte of the key stream: a character, or 0 and then a scan code.
uint8_t read_key_with_macros();
// The next whole key: 0 a character (code = the character), 1 an extended key
// (code = its scan code), 2 Esc (code 27).
int read_key_code(int16_t& code);
// 1 when a break key is delivered as a key (interrupt guard 0), else 0.
int read_key_raw(uint16_t& key);
void wait_for_key();
void confirm_interrupt();
int check_user_break();
uint16_t poll_mouse_as_key();
void report_macro_error();
void read_macro_job_record();

// Mouse driver services.
int reset_mouse();
void set_mouse_text_pointer();

// Reads FileUnits.byte_count bytes at the unit's position and advances it;
// 1 at end of file or on failure (nothing is reported).
int read_unit_bytes(int unit, std::span<uint8_t> buffer);
// Whole-block transfers at a file position: 0 when all n bytes moved.
int read_block_at(int handle, std::span<uint8_t> buffer, int32_t position);
int write_block_at(int handle, std::span<const uint8_t> buffer, int32_t position);

void reset_key_reader_records();

}  // namespace qex
