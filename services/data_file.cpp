// Opening a package data file (checking its preamble, directory and header
// records) and creating one (writing its header).
#include "services/data_file.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/option_flags.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "platform/arena.h"
#include "platform/bytes.h"
#include "services/file_units.h"
#include "services/line_buffer.h"
#include "services/number_format.h"
#include "services/output_channel.h"

namespace qex {

namespace {

// Matrix, condition and transformation files: their values start after the
// header records, aligned as the directory gives.
DataFileLayoutRecord layout_of_other_kind(int16_t value_size, std::span<const int16_t> directory, int n) {
  // The fields not set here keep their defaults, so such a file has zero sizes and flags for the
  // long-name and label areas. double_precision is derived from the value size: 8 sets it, 4
  // leaves it 0.
  DataFileLayoutRecord layout{};
  layout.value_size = value_size;
  layout.double_precision = value_size == 8;
  layout.data_start = align_header_size(directory, n);
  return layout;
}

// Units 1 to 4 also have their data start remembered in FileUnits.data_starts, at index unit - 1:
// unit 3 uses entry 2. Both callers have passed the is_bad_unit test before they come here, which
// the index relies on.
void place_unit_at_data_start(int unit, const DataFileLayoutRecord& layout) {
  if (unit <= 4) FileUnits.data_starts[static_cast<size_t>(unit - 1)] = layout.data_start;
  FileUnits.position(unit) = layout.data_start;
}

// The reasons for turning a file away. The first four are put into words by show_refusal_text; for
// READ_ERROR and EMPTY it has no words.
enum class Refusal { NOT_FOUND, WRONG_KIND, NOT_STANDARD, TOO_MANY, READ_ERROR, EMPTY };

// Falls back to 25 rows while the session holds no positive row count.
int last_row() {
  return Session.screen_rows > 0 ? Session.screen_rows : 25;
}

// A row below 1 counts as row 1, and a row past the last one clears nothing.
void clear_rows_from(int row) {
  for (int r = std::max(row, 1); r <= last_row(); ++r) {
    set_text_pos(r, 1);
    fill_char_attr(80, ' ', ScreenAttributes.roles[ROLE_NORMAL]);
  }
}

// Cuts the name at its first NUL, then drops trailing blanks: "data.sys  " keeps 8 characters.
// Without a NUL, find gives a huge position that min brings back to the full size. The result
// points into the caller's characters, so it must not outlive them.
std::string_view trimmed_name(std::string_view name) {
  name = name.substr(0, std::min(name.find('\0'), name.size()));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

// The length of a transfer is kept in the shared FileUnits.byte_count as well as in the span.
// Setting it here before each read keeps the two equal; the callers take any nonzero result as a
// failure.
int read_bytes(int unit, std::span<uint8_t> buffer) {
  FileUnits.byte_count = static_cast<int32_t>(buffer.size());
  return read_unit_block(unit, buffer);
}

int write_bytes(int unit, std::span<const uint8_t> buffer) {
  FileUnits.byte_count = static_cast<int32_t>(buffer.size());
  return write_unit_checked(unit, buffer);
}

// A kind that is none of the four has no entry and prints nothing.
void put_kind_name(const DataFileKindName* kind) {
  if (kind != nullptr) put_text(kind->length, kind->text);
}

// Writes the highlighted name at (row, col) and the reason on the row below. name must already be
// trimmed, as its whole size is printed.
void show_refusal_text(Refusal why, int row, int col, std::string_view name, int32_t expected, int32_t kind,
                       int16_t variables, std::string_view too_many_text) {
  clear_rows_from(row);
  set_attr_highlight();
  write_text_at(row, col, 5, "File ");
  put_text(static_cast<int>(name.size()), name);
  set_attr_normal();
  set_text_pos(row + 1, col);
  auto put = [](std::string_view s) { put_text(static_cast<int>(s.size()), s); };
  switch (why) {
    case Refusal::NOT_FOUND:
      put("was not found on specified disk.");
      break;
    case Refusal::WRONG_KIND:
    case Refusal::NOT_STANDARD:
      put("is not a ");
      put_kind_name(data_file_kind_name(expected));
      put(" file; ");
      // A file with the right signature but an unknown kind number also gets the "not a standard"
      // wording, since there is no name to print for it.
      if (why == Refusal::WRONG_KIND && data_file_kind_name(kind) != nullptr) {
        put("it is a   ");
        put_kind_name(data_file_kind_name(kind));
      } else {
        put("it is not a standard QEX");
      }
      put("  file.");
      break;
    case Refusal::TOO_MANY: {
      // The caller's text replaces the whole sentence, the count included.
      if (!too_many_text.empty()) {
        put(too_many_text);
        break;
      }
      put("has too many variables - ");
      int16_t length = 0, column = 1;
      emit_long_field(variables, 7, length, column, FMT_SCREEN);
      break;
    }
    case Refusal::READ_ERROR:
    case Refusal::EMPTY:
      break;
  }
}

// The common way out of every refusal in open_data_file: it shows the reason where one is still
// due, beeps, closes the unit, waits for a key and clears the message. The result is 2, which
// open_data_file passes on unchanged.
int refuse(Refusal why, int row, int col, int unit, std::string_view name, int32_t expected, int32_t kind,
           int16_t variables, std::string_view too_many_text) {
  // A read error has been reported by the unit reader, an empty file by its message.
  if (why != Refusal::READ_ERROR && why != Refusal::EMPTY)
    show_refusal_text(why, row, col, name, expected, kind, variables, too_many_text);
  beep_times(1);
  close_unit(unit);
  // The message takes row and row + 1. From row 24 it reaches row 25, so the key is awaited at
  // column 67 of that row; from a row beyond 24 there is no wait at all.
  if (row <= 23)
    wait_key_at_bottom();
  else if (row == 24)
    wait_key_at(25, 67);
  clear_rows_from(row);
  return 2;
}

// The directory entry counts a kind allows.
bool record_count_fits_kind(int32_t kind, int32_t n) {
  // The largest count allowed is 8, equal to MAX_HEADER_RECORDS, so a count that passes also fits
  // the fixed directory buffers of open_data_file.
  switch (kind) {
    case KIND_RAW_DATA:
      return n == 5 || n == 7 || n == 8;
    case KIND_MATRIX:
      return n == 6;
    case KIND_SELECTION:
    case KIND_TRANSFORMATION:
      return n == 2;
    default:
      return false;
  }
}

// Whether the info record of a raw-data file holds sizes that can be laid out:
// no negative area, a case name of at most 20 characters, and areas that end
// where a 32-bit file position still reaches.
bool info_sizes_valid(std::span<const uint8_t> info, int16_t variables, int16_t value_size) {
  // The sizes go into a scratch layout, so a refused file changes no layout in use. The long-name
  // size is checked after narrowing to the 16 bits of its field: a stored 40000 becomes -25536 and
  // is refused.
  DataFileLayoutRecord sizes;
  sizes.value_size = value_size;
  sizes.long_name_size = static_cast<int16_t>(get_i32(info, INFO_LONG_NAME_SIZE));
  sizes.value_label_size = get_i32(info, INFO_VALUE_LABEL_SIZE);
  sizes.long_label_size = get_i32(info, INFO_LONG_LABEL_SIZE);
  const int16_t case_name = static_cast<int16_t>(get_i32(info, INFO_CASE_NAME_LENGTH));
  return sizes.long_name_size >= 0 && sizes.value_label_size >= 0 && sizes.long_label_size >= 0 &&
         case_name >= 0 && case_name <= MAX_CASE_NAME_LENGTH &&
         raw_data_start(sizes, variables) <= std::numeric_limits<int32_t>::max();
}

// Reads one header record into the caller's buffer, or steps over it when the
// caller does not want it; a buffer shorter than the record takes its head.
int read_record(int unit, int16_t length, std::span<uint8_t> buffer) {
  // With a record of 100 bytes and a buffer of 80, 80 bytes are read and the position then moves
  // on by the other 20; with an empty buffer it moves by all 100. This counts on the read itself
  // having advanced the position. length must be positive, which the caller checks.
  const size_t taken = std::min(buffer.size(), static_cast<size_t>(length));
  if (taken > 0 && read_bytes(unit, buffer.first(taken)) != 0) return 1;
  FileUnits.position(unit) += length - static_cast<int32_t>(taken);
  return 0;
}

}  // namespace

// Works through the file in its stored order and leaves through fail at the first thing that does
// not fit. cases, variables, extension_pos and directory may already be overwritten when a file is
// refused, but unit_layout and DataFileLayout are touched only after the last check has passed.
int open_data_file(uint8_t header_only, int row, int col, int unit, int32_t expected_kind, int32_t& cases,
                   int16_t& variables, std::string_view name, int16_t& extension_pos, int16_t& record_count,
                   std::span<int16_t> directory, const HeaderRecordBuffers& records, int16_t max_variables,
                   std::string_view too_many_text) {
  const std::string_view shown = trimmed_name(name);
  // The position, counted from 1, of the third character from the end: for "data.sys", 8 - 2 = 6,
  // the first letter of the extension. A shorter name gives at least 1.
  extension_pos = static_cast<int16_t>(std::max<int>(static_cast<int>(shown.size()) - 2, 1));
  // Captured by reference in fail, so a refusal after the preamble has been read names the kind
  // found in the file.
  int32_t kind = 0;
  auto fail = [&](Refusal why) {
    return refuse(why, row, col, unit, shown, expected_kind, kind, variables, too_many_text);
  };

  if (is_bad_unit(unit)) return fail(Refusal::NOT_FOUND);
  // A DOS error left from an earlier call would fail the reads below.
  DosError.code = 0;
  open_unit_file(unit, name);
  if (FileUnits.handle(unit) <= 0) return fail(Refusal::NOT_FOUND);

  std::array<uint8_t, PREAMBLE_SIZE> preamble{};
  if (read_bytes(unit, preamble) != 0) return fail(Refusal::READ_ERROR);
  if (get_u32(preamble, PREAMBLE_SIGNATURE) != DATA_FILE_SIGNATURE) return fail(Refusal::NOT_STANDARD);
  kind = get_i32(preamble, PREAMBLE_KIND);
  if (kind != expected_kind) return fail(Refusal::WRONG_KIND);
  cases = get_i32(preamble, PREAMBLE_CASES);
  variables = static_cast<int16_t>(get_i32(preamble, PREAMBLE_VARIABLES));
  // The caller's limit can lower the 300 of MAX_FILE_VARIABLES but not raise it.
  if (variables > std::min<int16_t>(max_variables, MAX_FILE_VARIABLES)) return fail(Refusal::TOO_MANY);

  // The lengths of the header records come from the file and the records go
  // into fixed buffers: the directory must be exactly the one this kind, this
  // number of variables and this value size give, or the file is refused.
  const int32_t stored_size = get_i32(preamble, PREAMBLE_VALUE_SIZE);
  // A stored size below 5 counts as 4, so a file holding 0 there is read as one with 4-byte
  // values. Sizes such as 6 pass this line unchanged and are refused by the test below.
  const int16_t value_size = static_cast<int16_t>(stored_size < 5 ? 4 : stored_size);
  const int32_t n = get_i32(preamble, PREAMBLE_RECORD_COUNT);
  if (variables < 0 || (value_size != 4 && value_size != 8) || !record_count_fits_kind(kind, n) ||
      n > static_cast<int32_t>(directory.size()))
    return fail(Refusal::NOT_STANDARD);

  std::array<uint8_t, 2 * MAX_HEADER_RECORDS> directory_bytes{};
  if (read_bytes(unit, std::span(directory_bytes).first(static_cast<size_t>(2 * n))) != 0)
    return fail(Refusal::READ_ERROR);
  for (int i = 0; i < n; ++i)
    directory[static_cast<size_t>(i)] = get_i16(directory_bytes, static_cast<size_t>(2 * i));
  // An incoming 0 stands for all records. With 2 asked for and 6 in the file, 2 are read; the
  // directory is still checked in full.
  if (record_count == 0) record_count = static_cast<int16_t>(n);
  const int to_read = header_only ? 2 : std::min<int>(record_count, n);

  // Record 1 is read at a fixed 20 bytes, so its directory entry must agree or the records behind
  // it would be read from the wrong place.
  if (directory[0] != INFO_RECORD_SIZE) return fail(Refusal::NOT_STANDARD);
  std::array<uint8_t, INFO_RECORD_SIZE> info{};
  if (read_bytes(unit, info) != 0) return fail(Refusal::READ_ERROR);
  // The record is read into a local copy because the checks below need it even when the caller
  // gives no buffer. The caller gets as much of it as its buffer holds.
  if (to_read >= 1) std::copy_n(info.begin(), std::min(info.size(), records[0].size()), records[0].begin());

  DataFileLayoutRecord layout;
  layout.value_size = value_size;
  if (kind == KIND_RAW_DATA) {
    // Must come before layout_from_info, which turns these sizes into file offsets.
    if (!info_sizes_valid(info, variables, value_size)) return fail(Refusal::NOT_STANDARD);
    layout_from_info(layout, info, variables);
  }
  std::array<int16_t, MAX_HEADER_RECORDS> expected{};
  int16_t expected_count = 0;
  // For raw data the layout's label flags decide between 5, 7 and 8 records, which is why the
  // layout has to be filled first.
  list_header_records(layout, kind, variables, value_size, expected_count, expected);
  if (expected_count != n || !std::equal(expected.begin(), expected.begin() + n, directory.begin()))
    return fail(Refusal::NOT_STANDARD);

  // Starts at 2, as record 1 has been read above. Entries without a length take no room in the
  // file and are passed over.
  for (int i = 2; i <= to_read; ++i) {
    const int16_t length = directory[static_cast<size_t>(i - 1)];
    if (length <= 0 || i > HEADER_RECORD_BUFFERS) continue;
    if (read_record(unit, length, records[static_cast<size_t>(i - 1)]) != 0) return fail(Refusal::READ_ERROR);
  }

  // At least one variable is needed in any case. A file without cases is still accepted when a
  // matrix is expected or when the matrix type in its info record is 3 or more.
  const bool has_content =
      variables >= 1 && (cases >= 1 || expected_kind == KIND_MATRIX || get_i16(info, INFO_MATRIX_TYPE) >= 3);
  if (!has_content) {
    show_numbered_message(4);
    return fail(Refusal::EMPTY);
  }

  DataFileLayoutRecord& own = unit_layout(unit);
  // A header-only open ends here: of the unit's layout only the value size is set, and the unit
  // stays open behind record 2 instead of at the data start.
  own.value_size = value_size;
  if (header_only) return 0;

  record_count = static_cast<int16_t>(n);
  if (kind == KIND_RAW_DATA) {
    own = layout;
    if (unit <= 4) {
      DataFileLayout = layout;
      // F10 lists the names of the file in use; the table must be one the
      // variable window can reach (memory of the arena).
      const std::span<uint8_t> names = records[2];
      OptionFlags.variable_names = arena().linear_of(names.data(), static_cast<uint32_t>(names.size()));
      enable_review_key();
    }
  } else {
    own = layout_of_other_kind(value_size, directory, n);
  }
  place_unit_at_data_start(unit, own);
  return 0;
}

// With a length of 20, " saved in: " fills columns 21 to 31 and the name starts at 32, which is
// length + 12. The description is put first, so whatever of it runs past length is overwritten.
void report_saved_file(std::string_view description, int16_t length, std::string_view name,
                       std::span<const uint8_t> header_text) {
  LineBuffer.blank();
  LineBuffer.put(1, description.substr(0, std::min<size_t>(description.size(), 41)));
  LineBuffer.put(length + 1, " saved in: ");
  LineBuffer.put(length + 12, name.substr(0, std::min<size_t>(name.size(), 40)));
  print_line();
  const size_t shown = std::min<size_t>(header_text.size(), HEADER_TEXT_SHOWN);
  LineBuffer.put(1, std::string_view(reinterpret_cast<const char*>(header_text.data()), shown));
  print_line();
  skip_print_lines(1);
}

// Everything that can be settled without touching the disk comes first, then the test for an
// existing file, then the writing. After the file is created, each failure goes through failed,
// which drops the new file; the unit's layout is set only when the whole header is written.
int create_data_file(int unit, int32_t kind, int32_t cases, int16_t variables, std::string_view name,
                     std::string_view description, int16_t description_length, int16_t value_size,
                     int16_t& record_count, std::span<int16_t> directory, const HeaderRecordBuffers& records,
                     int16_t& status) {
  if (is_bad_unit(unit)) {
    status = 3;
    return 1;
  }
  // A count of 0 has the directory filled in here; any other count means the caller has filled it
  // already.
  if (record_count == 0) list_header_records(kind, variables, value_size, record_count, directory);
  const int n = std::clamp<int>(record_count, 0, static_cast<int>(directory.size()));
  if (kind == KIND_RAW_DATA) {
    // The offsets must follow the value size the file is written with.
    DataFileLayout.value_size = value_size;
    // Given room for a whole info record, the layout's sizes are stored in the caller's buffer,
    // which the loop below then writes as record 1. Otherwise only the layout's offsets are worked
    // out.
    if (records[0].size() >= INFO_RECORD_SIZE)
      layout_to_info(variables, records[0]);
    else
      compute_header_layout(variables);
  }

  DosError.code = 0;
  // Existence is tested by opening the file. If that succeeds, it is closed again untouched and
  // status 1 lets the caller ask before trying again with OVERWRITE_EXISTING.
  if (status != OVERWRITE_EXISTING) {
    open_unit_file(unit, name);
    if (FileUnits.handle(unit) > 0) {
      status = 1;
      close_unit(unit);
      return 1;
    }
    // For a new name the open is expected to fail, and the error it leaves must not be taken for
    // one of the create that follows.
    DosError.code = 0;
  }

  // Tells failed whether there is a partly written file to drop or only a unit to close.
  bool created = false;
  auto failed = [&]() {
    status = 3;
    if (created) {
      // Nothing half-written takes the file's name; an old file of that name stays.
      abandon_unit(unit);
      DosError.code = 0;
    } else {
      close_unit(unit);
      // A failed write has been reported by the unit writer; a failed create not yet.
      beep_times(1);
      show_numbered_message(6);
    }
    return 1;
  };

  create_unit_file_replacing(unit, name);
  if (FileUnits.handle(unit) <= 0) return failed();
  created = true;

  std::array<uint8_t, PREAMBLE_SIZE> preamble{};
  set_u32(preamble, PREAMBLE_SIGNATURE, DATA_FILE_SIGNATURE);
  set_i32(preamble, PREAMBLE_KIND, kind);
  set_i32(preamble, PREAMBLE_CASES, cases);
  set_i32(preamble, PREAMBLE_VARIABLES, variables);
  set_i32(preamble, PREAMBLE_VALUE_SIZE, value_size);
  // The clamped count is stored, the same number of entries that is written next.
  set_i32(preamble, PREAMBLE_RECORD_COUNT, n);
  if (write_bytes(unit, preamble) != 0) return failed();

  std::vector<uint8_t> directory_bytes(static_cast<size_t>(2 * n));
  for (int i = 0; i < n; ++i)
    set_i16(directory_bytes.data(), static_cast<size_t>(2 * i), directory[static_cast<size_t>(i)]);
  if (write_bytes(unit, directory_bytes) != 0) return failed();

  for (int i = 1; i <= n; ++i) {
    const int16_t length = directory[static_cast<size_t>(i - 1)];
    if (length <= 0) continue;
    const std::span<uint8_t> given =
        i <= HEADER_RECORD_BUFFERS ? records[static_cast<size_t>(i - 1)] : std::span<uint8_t>{};
    if (given.empty()) {
      // The caller writes this record itself; keep its room.
      FileUnits.position(unit) += length;
      continue;
    }
    // The record takes exactly its directory length: 60 bytes given for an 80-byte record are
    // followed by 20 zeros, and a longer buffer is cut. That keeps the records behind it where the
    // directory puts them.
    std::vector<uint8_t> record(static_cast<size_t>(length), 0);
    std::copy_n(given.begin(), std::min(given.size(), record.size()), record.begin());
    if (write_bytes(unit, record) != 0) return failed();
  }

  DataFileLayoutRecord& own = unit_layout(unit);
  own = kind == KIND_RAW_DATA ? DataFileLayout : layout_of_other_kind(value_size, directory, n);
  place_unit_at_data_start(unit, own);
  status = 0;

  // records[1] is the file header text, printed under the line that names the file.
  if (description_length > 0 && Session.report_style > 1 && is_output_open())
    report_saved_file(description, description_length, name, records[1]);
  return 0;
}

}  // namespace qex
