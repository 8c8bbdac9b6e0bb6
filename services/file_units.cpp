#include "services/file_units.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "frame/dos_primitives.h"
#include "frame/key_reader.h"
#include "frame/prompts.h"
#include "frame/session.h"
#include "platform/dos_files.h"
#include "services/line_buffer.h"
#include "services/output_channel.h"

namespace qex {

FileUnitsRecord FileUnits;
std::array<FixedText<40>, 5> WorkFileNames;

namespace {

// Units whose file is being written under a temporary name (see
// create_unit_file_replacing).
struct ReplacedFile {
  std::string temp;
  std::string target;
};
std::array<ReplacedFile, FILE_UNIT_COUNT> g_replacing;

}  // namespace

void reset_file_units() {
  for (int unit = 1; unit <= FILE_UNIT_COUNT; ++unit)
    if (!g_replacing[static_cast<size_t>(unit - 1)].temp.empty()) abandon_unit(unit);
  FileUnits = FileUnitsRecord{};
  for (auto& n : WorkFileNames) n.assign("");
}

bool is_bad_unit(int unit) {
  return unit < 1 || unit > FILE_UNIT_COUNT;
}

namespace {

void attach(int unit, int handle) {
  FileUnits.handle(unit) = static_cast<int16_t>(handle < 0 ? -1 : handle);
  FileUnits.position(unit) = 0;
}

}  // namespace

void open_unit_file(int unit, std::string_view name) {
  if (is_bad_unit(unit)) return;
  close_unit(unit);
  attach(unit, open_dos_file(name));
}

void create_unit_file(int unit, std::string_view name) {
  if (is_bad_unit(unit)) return;
  close_unit(unit);
  attach(unit, create_dos_file(name));
}

void create_unit_file_replacing(int unit, std::string_view name) {
  if (is_bad_unit(unit)) return;
  close_unit(unit);
  std::string temp;
  uint16_t err = 0;
  const int handle = dos_begin_replace(name, temp, err);
  if (handle < 0) {
    DosError.code = err;
    attach(unit, -1);
    return;
  }
  g_replacing[static_cast<size_t>(unit - 1)] = {std::move(temp), std::string(name)};
  attach(unit, handle);
}

void abandon_unit(int unit) {
  if (is_bad_unit(unit)) return;
  ReplacedFile& r = g_replacing[static_cast<size_t>(unit - 1)];
  int16_t& h = FileUnits.handle(unit);
  if (r.temp.empty()) {
    close_unit(unit);
    return;
  }
  if (h > 0) dos_abandon_replace(h, r.temp);
  r = ReplacedFile{};
  h = -1;
}

bool finish_replacing_unit(int unit, bool complete) {
  if (!complete) {
    abandon_unit(unit);
    DosError.code = 0;
    return false;
  }
  DosError.code = 0;
  close_unit(unit);
  const bool named = DosError.code == 0;
  DosError.code = 0;
  return named;
}

void create_unit_file_nofollow(int unit, std::string_view name) {
  if (is_bad_unit(unit)) return;
  close_unit(unit);
  attach(unit, create_dos_file_nofollow(name));
}

void close_unit(int unit) {
  if (is_bad_unit(unit)) return;
  int16_t& h = FileUnits.handle(unit);
  if (h <= 0) return;  // closed (-1) or never opened (0)
  ReplacedFile& r = g_replacing[static_cast<size_t>(unit - 1)];
  if (!r.temp.empty()) {
    // The complete file takes the place of the old one only now.
    uint16_t err = 0;
    const bool committed = dos_commit_replace(h, r.temp, r.target, err);
    r = ReplacedFile{};
    h = -1;
    DosError.code = committed ? 0 : err;
    return;
  }
  close_dos_file(h);
  h = -1;
  DosError.code = 0;
}

namespace {

// Reading polls for the user's break between chunks; writing does not.
int transfer_unit_block(int unit, std::span<uint8_t> in, std::span<const uint8_t> out, bool reading) {
  if (is_bad_unit(unit)) return 1;
  // Handle 0 is a unit that was never opened, not the standard input.
  const int handle = FileUnits.handle(unit) > 0 ? FileUnits.handle(unit) : -1;
  FileUnits.transfer_position = FileUnits.position(unit);
  // A negative count moves its absolute value: the position only ever grows.
  const int32_t wanted = FileUnits.byte_count == INT32_MIN ? INT32_MAX : std::abs(FileUnits.byte_count);
  const size_t size = reading ? in.size() : out.size();
  const int32_t total = static_cast<int32_t>(std::min<int64_t>(wanted, static_cast<int64_t>(size)));
  int32_t remaining = total;
  size_t offset = 0;
  do {
    const int32_t chunk = std::min(remaining, UNIT_CHUNK_BYTES);
    if (reading && check_user_break()) return 1;
    int32_t moved = reading ? read_file_bytes(handle, FileUnits.transfer_position,
                                              in.subspan(offset, static_cast<size_t>(chunk)))
                            : write_file_bytes(handle, FileUnits.transfer_position,
                                               out.subspan(offset, static_cast<size_t>(chunk)));
    if (moved != chunk || DosError.code != 0) {
      DosError.code = 0;
      if (reading)
        report_read_error();
      else if (unit != UNIT_PRINTER)
        report_write_error();  // the printer has its own recovery
      return 1;
    }
    offset += static_cast<size_t>(chunk);
    FileUnits.transfer_position += chunk;
    remaining -= chunk;
  } while (remaining > 0);
  FileUnits.position(unit) += total;
  return 0;
}

bool is_output_unit(int unit) {
  return unit == UNIT_OUTPUT_FILE || unit == UNIT_PRINTER;
}

// The mark a user break leaves in the output: a line end and "Terminated by user".
void mark_output_stopped(int unit) {
  static constexpr uint8_t crlf[] = {13, 10};
  static constexpr std::string_view stopped = "Terminated by user";
  const int32_t saved = FileUnits.byte_count;
  FileUnits.byte_count = 2;
  bool ok = write_unit_block(unit, crlf) == 0;
  if (ok) {
    OutputStop.on = 1;
    FileUnits.byte_count = static_cast<int32_t>(stopped.size());
    ok = write_unit_block(unit,
                          std::span(reinterpret_cast<const uint8_t*>(stopped.data()), stopped.size())) == 0;
  }
  FileUnits.byte_count = saved;
  if (!ok) close_output_unit(unit);
}

// The directory part of a work file name: the field's prefix up to and
// including its last separator (or a "..").
std::string_view directory_prefix(std::string_view field) {
  for (size_t i = field.size(); i-- > 0;) {
    const char c = field[i];
    if (c == '\\' || c == ':' || c == '/') return field.substr(0, i + 1);
    if (c == '.' && i > 0 && field[i - 1] == '.') return field.substr(0, i + 1);
  }
  return {};
}

}  // namespace

int read_unit_block(int unit, std::span<uint8_t> buffer) {
  return transfer_unit_block(unit, buffer, {}, true);
}

int write_unit_block(int unit, std::span<const uint8_t> buffer) {
  return transfer_unit_block(unit, {}, buffer, false);
}

int write_unit_checked(int unit, std::span<const uint8_t> buffer) {
  if (check_user_break()) {
    if (is_output_unit(unit)) mark_output_stopped(unit);
    return 1;
  }
  int target = unit;
  for (;;) {
    if (write_unit_block(target, buffer) == 0) return 0;
    if (!is_output_unit(target)) return 1;
    const int32_t count = FileUnits.byte_count;
    const int recovered = recover_output_error(target);
    FileUnits.byte_count = count;
    if (recovered == 1) {
      close_output_unit(target);
      return 1;
    }
    // The output may have moved (from the printer to a disk file): the block
    // goes where the output now is.
    target = PrintLayout.output_unit;
    if (!is_output_unit(target)) return 1;
  }
}

namespace {

int finish_read_at(int32_t moved, int32_t count) {
  if (moved == count && DosError.code == 0) return 0;
  DosError.code = 0;
  report_read_error();
  return 1;
}

}  // namespace

int read_unit_at(int handle, int32_t position, std::span<uint8_t> buffer) {
  const int32_t count = static_cast<int32_t>(buffer.size());
  if (count < 1) return 0;
  if (check_user_break()) return 1;
  return finish_read_at(read_file_bytes(handle > 0 ? handle : -1, position, buffer), count);
}

void rewind_data_unit() {
  const int unit = Session.data_unit;
  if (unit >= 1 && unit <= 4) FileUnits.position(unit) = FileUnits.data_starts[static_cast<size_t>(unit - 1)];
}

int read_unit_at(int handle, int32_t position, uint32_t linear, int32_t count) {
  if (count < 1) return 0;
  if (check_user_break()) return 1;
  return finish_read_at(read_file_block(handle > 0 ? handle : -1, position, linear, count), count);
}

int write_unit_at(int handle, int32_t position, uint32_t linear, int32_t count) {
  if (count < 1) return 0;
  if (check_user_break()) return 1;
  const int32_t moved = write_file_block(handle > 0 ? handle : -1, position, linear, count);
  if (moved != count || DosError.code != 0) {
    DosError.code = 0;
    report_write_error();
    return 1;
  }
  return 0;
}

FixedText<40> work_file_name(int unit) {
  std::string_view prefix;
  if (Session.work_file_location == 1)
    prefix = directory_prefix(Session.input_file_name.view());
  else if (Session.work_file_location == 2)
    prefix = directory_prefix(Session.work_directory.view());
  std::string name(prefix);
  name += "~qex.";
  name += static_cast<char>('0' + unit);
  return FixedText<40>(name);
}

int create_work_file(int unit, int32_t size) {
  if (unit < 1 || unit > static_cast<int>(WorkFileNames.size())) return 1;
  auto& remembered = WorkFileNames[static_cast<size_t>(unit - 1)];
  if (FileUnits.handle(unit) > 0) {
    close_unit(unit);
    if (!remembered.blank()) delete_dos_file(remembered.view());
    DosError.code = 0;
    FileUnits.handle(unit) = -1;
  }
  remembered = work_file_name(unit);

  // Made new and private, never through a link or over a file of someone
  // else's; a stale work file of this user is replaced.
  DosError.code = 0;
  const int handle = dos_create_private(remembered.view(), DosError.code);
  if (handle < 0) {
    DosError.code = 0;
    FileUnits.handle(unit) = -1;
    beep_times(1);
    show_numbered_message(13);
    return 1;
  }
  FileUnits.handle(unit) = static_cast<int16_t>(handle);
  FileUnits.position(unit) = 0;

  // The space is taken now, so that a full disk shows here and not halfway
  // through the work that fills the file.
  if (!dos_reserve(handle, static_cast<int64_t>(size) + 1, DosError.code)) {
    // What was taken before the disk ran full is given back.
    dos_write_at(handle, 0, {}, DosError.code);
    DosError.code = 0;
    report_write_error();
    beep_times(1);
    show_numbered_message(23);
    return 1;
  }
  FileUnits.position(unit) = 0;
  return 0;
}

int delete_scratch_files() {
  for (int unit : {UNIT_ARRAY_STORE, UNIT_GRAPH_DATA}) {
    close_unit(unit);
    // A work file outlives a close of its unit; it goes here at the latest.
    auto& name = WorkFileNames[static_cast<size_t>(unit - 1)];
    if (!name.blank()) delete_dos_file(name.view());
    name.assign("");
  }
  DosError.code = 0;
  return 0;
}

void report_read_error() {
  beep_times(1);
  show_numbered_message(5);
}

void report_write_error() {
  beep_times(1);
  show_numbered_message(6);
}

void warn_file_inaccessible(std::string_view name) {
  static constexpr std::string_view head = "WARNING: file ";
  static constexpr std::string_view tail = " can no longer be accessed";
  name = name.substr(0, std::min<size_t>(name.size(), 41));
  size_t trimmed = name.size();
  while (trimmed > 0 && (name[trimmed - 1] == ' ' || name[trimmed - 1] == '\0')) --trimmed;
  clear_print_line();
  put_print_text(1, static_cast<int>(head.size()), head);
  put_print_text(15, static_cast<int>(name.size()), name);
  const int end = 15 + static_cast<int>(trimmed);
  put_print_text(end, static_cast<int>(tail.size()), tail);
  const int length = end - 1 + static_cast<int>(tail.size());
  show_message_text(length, LineBuffer.text(1, length));
  clear_print_line();
}

}  // namespace qex
