#pragma once
// The package's data file: one header structure for raw data, stored matrices,
// stored case-selection conditions and stored transformations.
//
// In file order: a 24-byte preamble, a directory of 16-bit record lengths, the
// header records, for raw data the long-name, value-label and long-label
// areas, filler up to a multiple of 512 bytes, and the data area.  Every field
// is little-endian and read or written one by one.
//
// Each open file has its own layout (unit_layout).  DataFileLayout is the view
// of the raw-data file in use: a full open of a raw-data file on units 1 to 4
// sets it; opening a matrix, a condition or a transformation file, or reading
// only the head of a file, leaves it alone, so the value size of the data in use
// never changes behind the caller's back.  Whoever needs the value size of such
// a file takes it from unit_layout of its unit.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace qex {

// The kinds of the package's data file, at byte 4 of its preamble.
inline constexpr int32_t KIND_RAW_DATA = -9876;
inline constexpr int32_t KIND_MATRIX = -9875;
inline constexpr int32_t KIND_SELECTION = -9874;
inline constexpr int32_t KIND_TRANSFORMATION = -9873;

inline constexpr int MAX_FILE_VARIABLES = 300;
inline constexpr int HEADER_ALIGN = 512;
inline constexpr int MAX_CASE_NAME_LENGTH = 20;
inline constexpr int MAX_LONG_NAME_LENGTH = 40;
// No kind has more directory entries; records past the ninth are never stored.
inline constexpr int MAX_HEADER_RECORDS = 8;
inline constexpr int HEADER_RECORD_BUFFERS = 9;

// "QEX " read as one 32-bit number.
inline constexpr uint32_t DATA_FILE_SIGNATURE = 0x20584551;

// DataFilePreamble: six 32-bit fields.
inline constexpr int PREAMBLE_SIZE = 24;
inline constexpr int PREAMBLE_SIGNATURE = 0;
inline constexpr int PREAMBLE_KIND = 4;
inline constexpr int PREAMBLE_CASES = 8;
inline constexpr int PREAMBLE_VARIABLES = 12;
inline constexpr int PREAMBLE_VALUE_SIZE = 16;
inline constexpr int PREAMBLE_RECORD_COUNT = 20;

// DataInfoRecord (header record 1).
inline constexpr int INFO_RECORD_SIZE = 20;
inline constexpr int INFO_LONG_NAME_SIZE = 0;
inline constexpr int INFO_VALUE_LABEL_SIZE = 4;
inline constexpr int INFO_LONG_LABEL_SIZE = 8;
inline constexpr int INFO_CASE_NAME_LENGTH = 12;
inline constexpr int INFO_RESERVED = 16;
inline constexpr int INFO_MATRIX_TYPE = 18;

// FileHeaderText (header record 2); shown and printed as its first 79 characters.
inline constexpr int HEADER_TEXT_SIZE = 80;
inline constexpr int HEADER_TEXT_SHOWN = 79;

inline constexpr int VARIABLE_NAME_SIZE = 8;
// A ValueLabelEntry: 32-bit real code, 8-character label, 16-bit long-label offset.
inline constexpr int VALUE_LABEL_ENTRY_SIZE = 14;
// The preamble, a five-entry directory and records 1 and 2.
inline constexpr int FIXED_HEADER_BYTES = 134;

// The display name of a kind, indexed by kind + 9877 (1 to 4), with its display length.
struct DataFileKindName {
  std::string_view text;  // 12 characters
  int length;
};
extern const std::array<DataFileKindName, 4> DataFileKindNames;
// The kind's name, or nullptr for a kind that is none of the four.
const DataFileKindName* data_file_kind_name(int32_t kind);

struct DataFileLayoutRecord {
  uint8_t has_long_names = 0;
  uint8_t has_value_labels = 0;
  uint8_t has_long_labels = 0;
  uint8_t has_case_names = 0;
  uint8_t double_precision = 0;
  int16_t label_tables_offset = 0;  // file offset of the ValueLabelCountTable
  int16_t long_name_start = 0;      // the end of the header records
  int32_t value_label_start = 0;
  int32_t long_label_start = 0;
  int32_t data_start = 0;
  int16_t long_name_size = 0;
  int32_t value_label_size = 0;
  int32_t long_label_size = 0;
  int16_t case_name_length = 0;
  int16_t value_size = 4;
  // Scratch room for one value, used by the case and label readers.
  std::array<uint8_t, 8> value_slot{};
};
extern DataFileLayoutRecord DataFileLayout;

// The layout of the file open on a unit (1 to 9); an invalid unit gives a
// scratch record that nothing else reads.
DataFileLayoutRecord& unit_layout(int unit);

// Every layout back to its start value.
void reset_data_file_layouts();

// The four sizes of a DataInfoRecord into the layout, then its offsets.
void layout_from_info(std::span<const uint8_t> info, int16_t variables);
void layout_from_info(DataFileLayoutRecord& layout, std::span<const uint8_t> info, int16_t variables);
// The layout's four sizes into bytes 0-15 of a DataInfoRecord (bytes 16-19 are
// left as they are), then its offsets.
void layout_to_info(int16_t variables, std::span<uint8_t> info);
void layout_to_info(DataFileLayoutRecord& layout, int16_t variables, std::span<uint8_t> info);
// The five flags and five offsets from the sizes and the value size.
void compute_header_layout(int16_t variables);
void compute_header_layout(DataFileLayoutRecord& layout, int16_t variables);
// The data start that the layout's sizes give, computed in 64 bits: a file's
// areas are laid out only when it fits a 32-bit file position.
int64_t raw_data_start(const DataFileLayoutRecord& layout, int16_t variables);

// The directory of a new file of the kind: raw data by the layout's label
// flags (5, 7 or 8 records), matrix 6, condition and transformation 2; for any
// other kind the first four entries, the count left as it is.
void list_header_records(int32_t kind, int16_t variables, int16_t value_size, int16_t& count,
                         std::span<int16_t> directory);
void list_header_records(const DataFileLayoutRecord& layout, int32_t kind, int16_t variables,
                         int16_t value_size, int16_t& count, std::span<int16_t> directory);

// The data start of a file without label areas: preamble, directory and the
// records present, rounded up to a multiple of 512.
int32_t align_header_size(std::span<const int16_t> directory, int n);

// True when reports go to a disk file or the printer and its unit is open.
bool is_output_open();

// Where case k (from 1) of a raw-data file begins, and how long its record is.
int32_t case_record_length(const DataFileLayoutRecord& layout, int16_t variables);
int32_t case_record_position(const DataFileLayoutRecord& layout, int16_t variables, int32_t case_number);

// Reads the case name of the case at the unit's position (the case-name length
// of the unit's layout) into the print line at the running print column, and
// moves the unit past it, so that the case's values are read next.  0 done
// (also without case names), 1 read error or break.
int read_case_name_field(int unit);

// The caller's buffers for header records 1 to 9; an empty span is a record
// the caller does not want (opening) or does not give (creating).
using HeaderRecordBuffers = std::array<std::span<uint8_t>, HEADER_RECORD_BUFFERS>;

// Opens a package file of the expected kind on the unit and reads its header.
// header_only: read only records 1 and 2 and stop before the layout.
// record_count in: records to read (0 all); out: the file's directory count.
// 0 accepted (the unit open at the data start), 2 refused (the reason shown
// from (row, col), the unit closed).  A file of more than max_variables
// variables is refused; too_many_text, when given, is the refusal's own text
// after the file's name (else "has too many variables - " and the count).
int open_data_file(uint8_t header_only, int row, int col, int unit, int32_t expected_kind, int32_t& cases,
                   int16_t& variables, std::string_view name, int16_t& extension_pos, int16_t& record_count,
                   std::span<int16_t> directory, const HeaderRecordBuffers& records,
                   int16_t max_variables = MAX_FILE_VARIABLES, std::string_view too_many_text = {});

// Creates a package file on the unit and writes its header.  For raw data the
// layout must already hold the new file's sizes (compute_header_layout); it
// then describes the new file.  status in: 999 writes over an existing file;
// out: 0 written, 1 the file exists (nothing done), 3 create or write failed.
// 0 written (the unit open at the data start), 1 not written.
int create_data_file(int unit, int32_t kind, int32_t cases, int16_t variables, std::string_view name,
                     std::string_view description, int16_t description_length, int16_t value_size,
                     int16_t& record_count, std::span<int16_t> directory, const HeaderRecordBuffers& records,
                     int16_t& status);

inline constexpr int16_t OVERWRITE_EXISTING = 999;

// The report lines of a saved file: the description (its first `length`
// columns), " saved in: " and the name, then the header text and an empty
// line.  create_data_file prints them when given a description; a writer whose
// body may still fail prints them itself once the file is complete.
void report_saved_file(std::string_view description, int16_t length, std::string_view name,
                       std::span<const uint8_t> header_text);

}  // namespace qex
