#pragma once
// The nine numbered file units through which every file of the programs is
// read and written, each with its DOS handle and 32-bit position.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/fixed_text.h"

namespace qex {

inline constexpr int FILE_UNIT_COUNT = 9;
inline constexpr int UNIT_ARRAY_STORE = 2;
inline constexpr int UNIT_DATA = 3;
inline constexpr int UNIT_GRAPH_DATA = 4;
inline constexpr int UNIT_OUTPUT_FILE = 6;
inline constexpr int UNIT_PRINTER = 7;
inline constexpr int UNIT_SETTINGS = 8;
inline constexpr int UNIT_MACRO = 9;
inline constexpr int32_t UNIT_CHUNK_BYTES = 32000;

struct FileUnitsRecord {
  int32_t transfer_position = 0;
  int32_t byte_count = 0;
  // Handle 0 marks a unit that was never opened; -1 a closed one.
  std::array<int16_t, FILE_UNIT_COUNT> handles{};
  std::array<int32_t, FILE_UNIT_COUNT> positions{};
  std::array<int32_t, 4> data_starts{};

  int16_t& handle(int unit) { return handles[static_cast<size_t>(unit - 1)]; }
  int32_t& position(int unit) { return positions[static_cast<size_t>(unit - 1)]; }
};
extern FileUnitsRecord FileUnits;

// The 40-character names of the work files of units 1 to 5.
extern std::array<FixedText<40>, 5> WorkFileNames;

bool is_bad_unit(int unit);
void open_unit_file(int unit, std::string_view name);
void create_unit_file(int unit, std::string_view name);
// As create_unit_file, without following a symbolic link at the name.
void create_unit_file_nofollow(int unit, std::string_view name);
// For a file under a name the user chose, which may exist already: the file is
// written under a temporary name beside it and takes the name only when the
// unit is closed, so that a failure on the way leaves the old file whole.
void create_unit_file_replacing(int unit, std::string_view name);
// Gives up such a file: the temporary goes, the old file stays.  Other units
// are simply closed.
void abandon_unit(int unit);
// Ends such a file: when complete it is closed and takes its name (true when
// that worked), else it is abandoned (false).  DosError is left clear.
bool finish_replacing_unit(int unit, bool complete);
void close_unit(int unit);
int read_unit_block(int unit, std::span<uint8_t> buffer);
int write_unit_block(int unit, std::span<const uint8_t> buffer);
// The write of every header and report writer: a user break ends the output
// with "Terminated by user"; a failed write on the output units offers to
// redirect the output and then writes the block again where the output went.
int write_unit_checked(int unit, std::span<const uint8_t> buffer);
void rewind_data_unit();
// One transfer of count bytes between the file at a position and memory given
// by its linear address; the unit positions stay as they are.  0 done, 1
// failed (reported) or interrupted by the user (not reported).
int read_unit_at(int handle, int32_t position, uint32_t linear, int32_t count);
// The same into a buffer of the program's own (its whole size).
int read_unit_at(int handle, int32_t position, std::span<uint8_t> buffer);
int write_unit_at(int handle, int32_t position, uint32_t linear, int32_t count);
// (Re)creates the unit's work file "~qex." + digit with size + 1 bytes
// reserved.  0 ready, 1 failed (message 13 or 23 shown).
int create_work_file(int unit, int32_t size);
// The work file name of a unit (1..5) as create_work_file builds it.
FixedText<40> work_file_name(int unit);
int delete_scratch_files();
void report_read_error();
void report_write_error();
void warn_file_inaccessible(std::string_view name);

void reset_file_units();

}  // namespace qex
