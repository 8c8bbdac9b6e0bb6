#include "services/file_units.h"

#include <algorithm>
#include <cstdlib>

#include "frame/dos_primitives.h"
#include "frame/key_reader.h"
#include "frame/prompts.h"
#include "frame/session.h"
#include "services/output_channel.h"

namespace qex {

FileUnitsRecord FileUnits;
std::array<FixedText<40>, 5> WorkFileNames;

void reset_file_units() {
  FileUnits = FileUnitsRecord{};
  for (auto& n : WorkFileNames) n.assign("");
}

bool is_bad_unit(int unit) { return unit < 1 || unit > FILE_UNIT_COUNT; }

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

void create_unit_file_nofollow(int unit, std::string_view name) {
  if (is_bad_unit(unit)) return;
  close_unit(unit);
  attach(unit, create_dos_file_nofollow(name));
}

void close_unit(int unit) {
  if (is_bad_unit(unit)) return;
  int16_t& h = FileUnits.handle(unit);
  if (h <= 0) return;  // closed (-1) or never opened (0)
  close_dos_file(h);
  h = -1;
  DosError.code = 0;
}

namespace {

// Reading polls for the user's break between chunks; writing does not.
int transfer_unit_block(int unit, std::span<uint8_t> in, std::span<const uint8_t> out, bool reading) {
  if (is_bad_unit(unit)) return 1;
  const int handle = FileUnits.handle(unit);
  FileUnits.transfer_position = FileUnits.position(unit);
  const int32_t total = std::abs(FileUnits.byte_count);
  const size_t size = reading ? in.size() : out.size();
  int32_t remaining = std::min<int32_t>(total, static_cast<int32_t>(size));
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
      if (reading) report_read_error();
      else if (unit != UNIT_PRINTER) report_write_error();
      return 1;
    }
    offset += static_cast<size_t>(chunk);
    FileUnits.transfer_position += chunk;
    remaining -= chunk;
  } while (remaining > 0);
  FileUnits.position(unit) += total;
  return 0;
}

}  // namespace

int read_unit_block(int unit, std::span<uint8_t> buffer) { return transfer_unit_block(unit, buffer, {}, true); }

int write_unit_block(int unit, std::span<const uint8_t> buffer) {
  return transfer_unit_block(unit, {}, buffer, false);
}

int write_unit_checked(int unit, std::span<const uint8_t> buffer) {
  const bool output_unit = unit == UNIT_OUTPUT_FILE || unit == UNIT_PRINTER;
  if (check_user_break()) {
    if (output_unit) {
      static constexpr uint8_t crlf[] = {13, 10};
      static constexpr std::string_view stopped = "Terminated by user";
      const int32_t saved = FileUnits.byte_count;
      FileUnits.byte_count = 2;
      bool ok = write_unit_block(unit, crlf) == 0;
      if (ok) {
        OutputStop.on = 1;
        FileUnits.byte_count = static_cast<int32_t>(stopped.size());
        ok = write_unit_block(unit, std::span(reinterpret_cast<const uint8_t*>(stopped.data()), stopped.size())) == 0;
      }
      FileUnits.byte_count = saved;
      if (!ok) close_output_unit();
    }
    return 1;
  }
  for (;;) {
    if (write_unit_block(unit, buffer) == 0) return 0;
    if (!output_unit) return 1;
    if (recover_output_error() == 1) {
      close_output_unit();
      return 1;
    }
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

int read_unit_at(int handle, int32_t position, uint32_t linear, int32_t count) {
  if (count < 1) return 0;
  if (check_user_break()) return 1;
  return finish_read_at(read_file_block(handle, position, linear, count), count);
}

int read_unit_at(int handle, int32_t position, std::span<uint8_t> buffer) {
  const int32_t count = static_cast<int32_t>(buffer.size());
  if (count < 1) return 0;
  if (check_user_break()) return 1;
  return finish_read_at(read_file_bytes(handle, position, buffer), count);
}

void rewind_data_unit() {
  const int unit = Session.data_unit;
  if (unit >= 1 && unit <= 4) FileUnits.position(unit) = FileUnits.data_starts[static_cast<size_t>(unit - 1)];
}

int delete_scratch_files() {
  for (int unit : {UNIT_ARRAY_STORE, UNIT_GRAPH_DATA}) {
    if (FileUnits.handle(unit) > 0) {
      close_unit(unit);
      const auto& name = WorkFileNames[static_cast<size_t>(unit - 1)];
      if (!name.blank()) delete_dos_file(name.view());
    }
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

}  // namespace qex
