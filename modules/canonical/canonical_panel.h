#pragma once
// The start panel of the canonical module: the variables (of a raw data file
// or rows of a stored correlation matrix), the input and the treatment of
// missing data, with the data block (data file, weight, output, selection)
// below.  Enter starts the data input, Esc leaves the program.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "frame/data_spec_dialog.h"

namespace qex {

inline constexpr int CANONICAL_CURSOR_ROW = 11;
inline constexpr int CANONICAL_DATA_ROW = 16;
inline constexpr int CANONICAL_MATRIX_UNIT = 4;

inline constexpr std::string_view TEXT_FIRST_DEFINE_INPUT = " First define input file.";
inline constexpr std::string_view TEXT_SELECT_AT_LEAST_3 = " Select at least 3 variables.";
inline constexpr std::string_view TEXT_CAN_NOT_FOR_MATRIX = " This option not available for matrix input.";
inline constexpr std::string_view TEXT_NO_WEIGHTING_MATRIX = " Weighting not allowd for matrix input.";
inline constexpr std::string_view TEXT_CAN_CORRELATION_PROMPT = "Enter file name of input correlation matrix ";
inline constexpr std::string_view TEXT_CAN_NOT_CORRELATION = " is NOT a CORRELATION matrix";
inline constexpr std::string_view TEXT_CAN_CASES_BELOW_2 = " N.of cases < 2 ";
inline constexpr std::string_view TEXT_CAN_ONLY_CORRELATIONS =
    " Not a corr. matrix; only corr. matrices allowed for input. ";
inline constexpr std::string_view TEXT_CAN_DEFINE_FILE = " define DATA or MATRIX FILE ";
inline constexpr std::string_view TEXT_CAN_SELECT = " select VARIABLES ";
inline constexpr std::string_view TEXT_CAN_CONTINUE = " <cr> - continue to next menu ";
inline constexpr std::string_view TEXT_CAN_WAIT = " Wait ... ";

// The redraw marks of the panel's fields.
inline constexpr int CANONICAL_FIELD_ALL = 0;
inline constexpr int CANONICAL_FIELD_VARIABLES = 1;
inline constexpr int CANONICAL_FIELD_INPUT = 2;
inline constexpr int CANONICAL_FIELD_DELETION = 3;
inline constexpr int CANONICAL_FIELD_COUNT = 10;

// The panel's state (PanelRedrawFlags) and the header records of its input
// files, in far memory where the data block and F10 read the names.
struct CanonicalPanelRecord {
  std::array<uint8_t, CANONICAL_FIELD_COUNT> redraw{};
  int16_t list_maximum = 80;
  int16_t menu_cursor = 1;
  bool lost = true;
  DataSpecArrays data;
  std::span<uint8_t> matrix_info;
  std::span<uint8_t> matrix_header;
  std::span<uint8_t> matrix_names;
  std::span<uint8_t> matrix_formats;
  std::span<uint8_t> matrix_sources;
  std::span<uint8_t> matrix_means;
  DataSpecCursor cursor;
};
extern CanonicalPanelRecord CanonicalPanel;

// Takes the tables (start-up) and registers the variable list with the
// frame.  0 done, 1 no memory.
int init_canonical_panel();

// 1: leave the program; 0: continue to the data input (output channel open).
int16_t show_canonical_panel();

// The settings block of the report.
void print_canonical_settings();

// The next-step hint the panel shows for its state.
std::string_view canonical_panel_hint();

// The input file opened again at its data (the panel's item v does so):
// its names and, for raw data, missing-data codes in the panel's tables.  0
// opened; 1 not.
int reopen_canonical_input(std::span<const uint8_t>& names, std::span<const uint8_t>& codes);

// The matrix file proposed for matrix input: the data file's name with the
// marker "m" as its extension, when a data file is named (data_named), else
// the previous matrix file's name ("noname" proposes nothing).
std::string propose_matrix_name(std::string_view data_name, bool data_named, std::string_view previous);

// The matrix file named in the session opened on the matrix unit at its
// data, its records into the panel's tables; quiet: no refusal shown.  0
// taken, else refused.
int take_canonical_matrix(std::string_view name, bool quiet);

}  // namespace qex
