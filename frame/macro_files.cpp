#include "frame/macro_files.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/key_reader.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/settings_file.h"
#include "frame/video.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "services/file_units.h"

namespace qex {

namespace {

constexpr std::string_view QCL_ERROR_LINE =
    " QCL: an error has occurred in QEX module          press any key to continue... ";
static_assert(QCL_ERROR_LINE.size() == 80);
constexpr std::string_view RECORD_OPEN_FAILED = " File qexterm.maccan not be opend ";
constexpr std::string_view MACRO_NOT_SAVED = " Macro NOT saved ";
constexpr std::string_view OVERWRITE_QUESTION = " OVERWRITE? (y/n) ";

int screen_rows() {
  return Session.screen_rows > 0 ? Session.screen_rows : 25;
}

bool command_file_replayed() {
  return MacroState.replaying && (Session.command_file_flags & 1) != 0;
}

// The command file cannot be carried on: the module goes on with live keys
// and tells the user on the top row.
void stop_replay_with_error_line() {
  MacroState.replaying = 0;
  close_unit(UNIT_MACRO);
  set_attr_message();
  write_text_at(1, 1, static_cast<int>(QCL_ERROR_LINE.size()), QCL_ERROR_LINE);
  set_attr_normal();
}

// While a recorded macro waits to be saved the key reader gives no keys, so
// the key that clears a message comes straight from the keyboard.
void show_waiting_message(std::string_view text) {
  show_message_with_prompt(static_cast<int>(text.size()), text, 0);
}

void delete_recording() {
  close_unit(UNIT_MACRO);
  DosError.code = 0;
  delete_dos_file(MACRO_RECORD_FILE);
  DosError.code = 0;
}

void fail_recording() {
  MacroState.recording = 0;
  MacroState.comment_entry = 0;
  show_numbered_message(6);
  delete_recording();
}

}  // namespace

std::string macro_digits(int number) {
  number = std::clamp(number, 0, 99);
  return {static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10)};
}

std::string macro_file_name(int number, std::string_view extension) {
  return "qexAlt" + macro_digits(number) + std::string(extension);
}

int read_block_at(int handle, std::span<uint8_t> buffer, int32_t position) {
  if (buffer.empty()) return 0;
  return read_file_bytes(handle, position, buffer) == static_cast<int32_t>(buffer.size()) ? 0 : 1;
}

int write_block_at(int handle, std::span<const uint8_t> buffer, int32_t position) {
  // DOS moved at most 32766 bytes in one call of this kind; a count of 0 cuts
  // the file at the position.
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

int write_macro_byte(uint8_t byte) {
  const int handle = FileUnits.handle(UNIT_MACRO);
  if (handle <= 0) return 1;
  const std::array<uint8_t, 1> b{byte};
  if (write_block_at(handle, b, FileUnits.position(UNIT_MACRO)) != 0) {
    DosError.code = 0;
    return 1;
  }
  ++FileUnits.position(UNIT_MACRO);
  return 0;
}

int read_macro_byte(uint8_t& byte) {
  FileUnits.byte_count = 1;
  return read_unit_bytes(UNIT_MACRO, std::span(&byte, 1));
}

int start_macro_recording() {
  // A recording left by an earlier run (neither saved nor abandoned) is
  // emptied: the new macro must not end in the old one's tail.
  DosError.code = 0;
  create_unit_file_nofollow(UNIT_MACRO, MACRO_RECORD_FILE);
  if (DosError.code != 0 || FileUnits.handle(UNIT_MACRO) <= 0) {
    DosError.code = 0;
    FileUnits.handle(UNIT_MACRO) = -1;
    set_attr_message();
    write_text_at(25, 1, static_cast<int>(RECORD_OPEN_FAILED.size()), RECORD_OPEN_FAILED);
    set_attr_normal();
    beep_times(1);
    return 1;
  }
  MacroState.recording = 1;
  MacroState.comment_entry = 0;
  MacroState.comment_count = 0;
  MacroState.file_name.assign(MACRO_RECORD_FILE);
  return 0;
}

void end_macro_recording() {
  MacroState.recording = 0;
  MacroState.comment_entry = 0;
  MacroState.awaiting_save = 1;
  // An erased comment character can leave a blank behind the last byte
  // recorded: the macro ends where the recording ended.
  const int handle = FileUnits.handle(UNIT_MACRO);
  if (handle > 0) write_block_at(handle, {}, FileUnits.position(UNIT_MACRO));
  DosError.code = 0;
}

int record_macro_byte(uint8_t byte) {
  if (!MacroState.recording) return 0;
  if (write_macro_byte(byte) == 0) return 0;
  fail_recording();
  return 1;
}

int overwrite_macro_byte(uint8_t byte) {
  const int handle = FileUnits.handle(UNIT_MACRO);
  const std::array<uint8_t, 1> b{byte};
  if (handle > 0 && write_block_at(handle, b, FileUnits.position(UNIT_MACRO)) == 0) return 0;
  DosError.code = 0;
  fail_recording();
  return 1;
}

void abandon_recorded_macro() {
  delete_recording();
  MacroState.awaiting_save = 0;
}

int save_recorded_macro(int number) {
  const std::string name = macro_file_name(number, ".mac");
  if (dos_file_exists(name)) {
    if (ask_yes_no_line(static_cast<int>(OVERWRITE_QUESTION.size()), OVERWRITE_QUESTION, 0) != 1) return 1;
    DosError.code = 0;
    delete_dos_file(macro_file_name(number, ".~ac"));
    DosError.code = 0;
    rename_dos_file(name, macro_file_name(number, ".~ac"));
    if (DosError.code != 0) {
      DosError.code = 0;
      show_waiting_message(MACRO_NOT_SAVED);
      return 1;
    }
  }
  close_unit(UNIT_MACRO);
  DosError.code = 0;
  rename_dos_file(MACRO_RECORD_FILE, name);
  if (DosError.code != 0) {
    DosError.code = 0;
    show_waiting_message(MACRO_NOT_SAVED);
    return 1;
  }
  MacroState.awaiting_save = 0;
  const std::string saved = " Macro AltF" + macro_digits(number) + " saved ";
  show_message_text(static_cast<int>(saved.size()), saved);
  return 0;
}

int start_macro_replay(int number) {
  const std::string name = macro_file_name(number, ".mac");
  DosError.code = 0;
  open_unit_file(UNIT_MACRO, name);
  if (DosError.code != 0 || FileUnits.handle(UNIT_MACRO) <= 0) {
    DosError.code = 0;
    FileUnits.handle(UNIT_MACRO) = -1;
    const std::string text = " Macro " + name + " not found ";
    show_message_text(static_cast<int>(text.size()), text);
    return 1;
  }
  MacroState.replaying = 1;
  MacroState.comment_entry = 0;
  MacroState.prefix_pending = 0;
  MacroState.comment_count = 0;
  MacroState.macro_number.assign(macro_digits(number));
  MacroState.file_name.assign(name);
  // A saved macro is no command file: a warning while it plays must not mark
  // it as a failed command file (left over from a command-file run).
  Session.command_file_flags = static_cast<int16_t>(Session.command_file_flags & ~1);
  return 0;
}

void read_macro_job_record() {
  if (!command_file_replayed()) return;
  const int handle = FileUnits.handle(UNIT_MACRO);
  if (handle <= 0) return;
  const int32_t pos = FileUnits.position(UNIT_MACRO);
  std::array<uint8_t, 2> head{};
  if (read_block_at(handle, head, pos) != 0 || head[0] != MACRO_START_MARK) {
    DosError.code = 0;
    return;
  }
  const int length = head[1];
  std::array<uint8_t, MACRO_START_RECORD_MAX> record{};
  // A record longer than its area, or a job header longer than the record
  // holds, is as unreadable as a short one.
  if (length > MACRO_START_RECORD_MAX ||
      read_block_at(handle, std::span(record).first(length), pos + 2) != 0 ||
      (length >= 2 && record[1] > length - 2)) {
    DosError.code = 0;
    stop_replay_with_error_line();
    return;
  }
  if (length >= 1 && record[0] != 0) Session.report_style = record[0];
  if (length >= 2 && record[1] != 0) {
    std::string_view text(reinterpret_cast<const char*>(record.data()) + 2, record[1]);
    Session.job_header_line().assign(text);
  }
  FileUnits.position(UNIT_MACRO) = pos + 2 + length;
}

int save_screen_file() {
  std::vector<uint8_t> screen(static_cast<size_t>(screen_rows() * SCREEN_COLUMNS * 2));
  console().cells.read_bytes(0, screen);
  uint16_t err = 0;
  const int handle = dos_create_private(SCREEN_SAVE_FILE, err);
  if (handle < 0) return 1;
  const int result = write_block_at(handle, screen, 0);
  dos_close(handle, err);
  DosError.code = 0;
  // A screen file cut short would only mislead.
  if (result != 0) dos_delete(SCREEN_SAVE_FILE, err);
  return result;
}

void report_macro_error() {
  if (!command_file_replayed()) return;
  Session.command_file_flags = static_cast<int16_t>(Session.command_file_flags | 2);
  const int handle = FileUnits.handle(UNIT_MACRO);
  bool done = save_screen_file() == 0;
  // Only a file is cut: a device or a pipe named as the command file is left alone.
  if (done) done = handle > 0 && dos_handle_is_regular(handle);
  if (done) {
    const std::array<uint8_t, 1> mark{BATCH_ERROR_MARK};
    done = write_block_at(handle, mark, 0) == 0 && write_block_at(handle, {}, 1) == 0;
  }
  DosError.code = 0;
  if (done) exit_program(RETURN_WORD_MACRO_FAILED);
  stop_replay_with_error_line();
}

}  // namespace qex
