#include "frame/key_reader.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "frame/dos_primitives.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/settings_file.h"
#include "frame/video.h"
#include "platform/console.h"
#include "services/file_units.h"
#include "services/output_channel.h"

namespace qex {

MouseStateRecord MouseState;
MousePositionRecord MousePosition;
InterruptGuardRecord InterruptGuard;
WarningGivenRecord WarningGiven;
MacroStateRecord MacroState;

namespace {

bool is_break_key(uint16_t w) { return w == KEY_CTRL_BREAK || w == KEY_CTRL_C; }

// How long an idle key wait sleeps between looks at the mouse.
constexpr int IDLE_WAIT_MS = 20;

}  // namespace

void reset_key_reader_records() {
  MouseState = MouseStateRecord{};
  MousePosition = MousePositionRecord{};
  InterruptGuard = InterruptGuardRecord{};
  WarningGiven = WarningGivenRecord{};
  MacroState = MacroStateRecord{};
}

int reset_mouse() { return console().mouse.available ? 0 : 1; }
void set_mouse_text_pointer() {}

uint16_t poll_mouse_as_key() { return 0; }

int read_key_raw(uint16_t& key) {
  MouseState.from_mouse = 0;
  Console& c = console();
  for (;;) {
    int32_t w = peek_bios_key();
    if (w < 0) {
      if (MouseState.present) {
        uint16_t m = poll_mouse_as_key();
        if (m != 0) {
          key = m;
          MouseState.from_mouse = 1;
          return 0;
        }
      }
      c.wait_input(MouseState.present ? IDLE_WAIT_MS : -1);
      continue;
    }
    if (is_break_key(static_cast<uint16_t>(w)) && InterruptGuard.on == 0) {
      key = read_bios_key();
      return 1;
    }
    key = read_bios_key();
    if (is_break_key(key)) {
      confirm_interrupt();
      continue;
    }
    return 0;
  }
}

uint8_t read_key_with_macros() {
  if (WarningGiven.on == 1) {
    WarningGiven.on = 0;
    report_macro_error();
  }
  OutputStop.on = 0;
  if (MacroState.new_key == 0) {
    MacroState.new_key = 1;
    return static_cast<uint8_t>(MacroState.last_key >> 8);
  }
  Session.scroll_lock = test_bit(get_shift_flags(), 4) ? 1 : 0;
  uint16_t key = 0;
  if (read_key_raw(key) == 1) {
    MacroState.last_key = key;
    return static_cast<uint8_t>(key & 0xFF);
  }
  MacroState.last_key = key;
  uint8_t ch = static_cast<uint8_t>(key & 0xFF);
  if (ch == 0) MacroState.new_key = 0;
  return ch;
}

int read_key_code(int16_t& code) {
  const uint8_t ch = read_key_with_macros();
  if (ch == 0) {
    code = read_key_with_macros();
    return 1;
  }
  code = ch;
  return ch == 27 ? 2 : 0;
}

void wait_for_key() {
  if (read_key_with_macros() == 0) read_key_with_macros();
}

void confirm_interrupt() {
  beep_times(1);
  if (ask_yes_no_line(57, " INTERRUPT the program and return to QEX main menu? (Y/N)", 0) == 1)
    exit_program(RETURN_WORD_ABORTED);
}

int check_user_break() {
  Console& c = console();
  c.peek_key();  // brings waiting terminal input into the queue
  // A break key anywhere in the queue counts; the keys typed before it stay.
  if (!c.keys.contains(is_break_key)) return 0;
  c.keys.find_and_remove(is_break_key);
  beep_times(1);
  if (ask_numbered_question(5) != 1) return 0;
  InterruptGuard.on = 1;
  return 1;
}

void report_macro_error() {}

int read_unit_bytes(int unit, std::span<uint8_t> buffer) {
  if (is_bad_unit(unit) || FileUnits.handle(unit) <= 0) return 1;
  const size_t n = std::min<size_t>(static_cast<size_t>(std::abs(FileUnits.byte_count)), buffer.size());
  if (read_block_at(FileUnits.handle(unit), buffer.first(n), FileUnits.position(unit)) != 0) {
    DosError.code = 0;
    return 1;
  }
  FileUnits.position(unit) += static_cast<int32_t>(n);
  return 0;
}

int read_block_at(int handle, std::span<uint8_t> buffer, int32_t position) {
  if (buffer.empty()) return 0;
  return read_file_bytes(handle, position, buffer) == static_cast<int32_t>(buffer.size()) ? 0 : 1;
}

int write_block_at(int handle, std::span<const uint8_t> buffer, int32_t position) {
  // DOS moved at most 32766 bytes in one call of this kind.
  size_t done = 0;
  do {
    size_t n = std::min<size_t>(buffer.size() - done, 32766);
    if (write_file_bytes(handle, position + static_cast<int32_t>(done), buffer.subspan(done, n)) !=
        static_cast<int32_t>(n))
      return 1;
    done += n;
  } while (done < buffer.size());
  return 0;
}

void read_macro_job_record() {
  const int handle = FileUnits.handles[UNIT_MACRO - 1];
  if (handle < 0) return;
  int32_t pos = FileUnits.positions[UNIT_MACRO - 1];
  std::array<uint8_t, 2> head{};
  if (read_block_at(handle, head, pos) != 0 || head[0] != 0xFF) return;
  const int length = head[1];
  std::array<uint8_t, MACRO_START_RECORD_MAX> record{};
  // A record longer than its area is as unreadable as a short one.
  if (length > MACRO_START_RECORD_MAX || read_block_at(handle, std::span(record).first(length), pos + 2) != 0 ||
      (length >= 2 && record[1] > length - 2)) {
    MacroState.replaying = 0;
    set_attr_message();
    write_text_at(1, 1, 80,
                  " QCL: an error has occurred in QEX module          press any key to continue... ");
    set_attr_normal();
    return;
  }
  if (length >= 1 && record[0] != 0) Session.report_style = record[0];
  if (length >= 2 && record[1] != 0) {
    std::string_view text(reinterpret_cast<const char*>(record.data()) + 2, record[1]);
    Session.job_header_line().assign(text);
  }
  FileUnits.positions[UNIT_MACRO - 1] = pos + 2 + length;
}

}  // namespace qex
