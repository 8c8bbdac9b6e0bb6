#pragma once
// The results file of an analysis: a new raw-data file whose variables are
// input variables the user chose, carried over with their names, formats,
// missing-data codes, long names, value labels and long labels, followed by
// the analysis's new variables (cluster identifiers, scores).  The modules
// write the cases themselves behind the header written here.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "services/data_file.h"

namespace qex {

// The tables of create_results_file, one entry per variable position (1 to
// 300) of the new file.
struct ResultsFileTables {
  // Names (8 characters), missing-data codes (one value of the file's value
  // size each, entry p at (p - 1) x size) and formats (width, decimals).  On
  // entry the last t entries (301 - t to 300) hold the new variables; the
  // writer moves them behind the chosen ones.
  std::array<uint8_t, VARIABLE_NAME_SIZE * MAX_FILE_VARIABLES> names{};
  std::array<uint8_t, 8 * MAX_FILE_VARIABLES> missing{};
  std::array<uint8_t, 2 * MAX_FILE_VARIABLES> formats{};
  // The input's label tables as read from its file, by input variable.
  std::array<int16_t, MAX_FILE_VARIABLES> input_label_counts{};
  std::array<int32_t, MAX_FILE_VARIABLES> input_label_offsets{};
  std::array<int32_t, MAX_FILE_VARIABLES + 1> input_long_offsets{};
  // The new file's label tables, by position.
  std::array<int16_t, MAX_FILE_VARIABLES> label_counts{};
  std::array<int32_t, MAX_FILE_VARIABLES> label_offsets{};
  std::array<int32_t, MAX_FILE_VARIABLES + 1> long_offsets{};
};

// Puts a new variable at position p (1 to 300) of the tables: its name, its
// format and its missing-data code (already in the file's precision).
void set_results_variable(ResultsFileTables& tables, int p, std::string_view name, uint8_t width,
                          uint8_t decimals, std::span<const uint8_t> missing_code);

// Writes the header of a new raw-data file on the output unit: the k chosen
// variables of the input file open on the input unit (chosen: their numbers,
// each taken in its list position), then the t new variables.
//
// The caller leaves in DataFileLayout the flags the new file is to have: the
// long-name, value-label and long-label flags cleared when no labels are to be
// carried over, the case-name flag and length of the new file.  The input's
// own offsets are those of the input unit's layout, which such changes do not
// touch.  On return DataFileLayout describes the new file; a caller that
// changed it saves the input's layout before (save_restore_layout) and
// restores it after the cases are written.
//
// A chosen variable whose labels are those of another variable (a negative
// count) gets a copy of that variable's labels as its own, so that the new
// file's tables never refer to a numbering it does not have.
//
// input_variables receives the input's variable count (SessionSettings holds
// k + t while the new file is written; the caller sets it back).  status: 0
// written (the unit open, its position at the data start, the file still
// under its temporary name until the unit is closed); -1 failed (messages
// shown, nothing left under the name, an existing file of the name whole).
void create_results_file(int input_unit, int16_t k, std::span<const int16_t> chosen,
                         std::span<const uint8_t> input_names, std::span<const uint8_t> input_missing,
                         std::span<const uint8_t> input_formats, int16_t& input_variables, int output_unit,
                         std::string_view file_name, int16_t t, ResultsFileTables& tables, int16_t& status,
                         std::span<const uint8_t> header_text, int32_t cases);

// The 32-bit real in the precision of the open data file: 4 or 8 bytes into
// out (a missing-data pattern keeps its display code when widened).
void convert_to_file_precision(float value, std::span<uint8_t> out);

// flag 0: the DataFileLayout of the open file goes into a save area; any
// other flag puts the saved layout back.
void save_restore_layout(int flag);

}  // namespace qex
