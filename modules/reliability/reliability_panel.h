#pragma once
// The start panel of the reliability module: the items (variables of a raw
// data file or rows of a stored correlation matrix), the split-half lists,
// the input, the treatment of missing data, the kind of correlation matrix,
// the codes of dichotomized items, multiple regression and printing, with the
// data block (data file, weight, output, selection) below.  Enter starts the
// analysis, Esc leaves the program.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "frame/data_spec_dialog.h"

namespace qex {

inline constexpr int RELIABILITY_CURSOR_ROW = 15;
inline constexpr int RELIABILITY_DATA_ROW = 20;
inline constexpr int RELIABILITY_MATRIX_UNIT = 4;

// The panel's refusals and notes, as shown.
inline constexpr std::string_view TEXT_FIRST_DEFINE_DATA = " First define data file.";
inline constexpr std::string_view TEXT_AT_LEAST_3 = " Select at least 3 variables ";
inline constexpr std::string_view TEXT_TOO_FEW_IN_RAW = " Too few variables in raw data file ";
inline constexpr std::string_view TEXT_ITEM_TWICE = " Variable selected twice ";
inline constexpr std::string_view TEXT_MATRIX_UP_TO_100 =
    " With matrix input select at most 100 variables (items).";
inline constexpr std::string_view TEXT_AT_LEAST_TWO_ITEMS = "Select at least two variables (items)";
inline constexpr std::string_view TEXT_TWO_IN_EACH_HALF =
    "Select at least two variables for each half of the test ";
inline constexpr std::string_view TEXT_HALVES_NOTE_1 =
    "NOTE:  The two halves of the test do not contain all the items that were";
inline constexpr std::string_view TEXT_HALVES_NOTE_2 = "       originally selected.";
inline constexpr std::string_view TEXT_TETRACHORIC_NOTE =
    "NOTE:  Tetrachoric correlations are not recommended for standard analysis.";
inline constexpr std::string_view TEXT_COSPI_NOTE = "Consult manual for details.";
inline constexpr std::string_view TEXT_ITERATIVE_NOTE =
    "Iterative procedure takes UP TO 20 TIMES LONGER than Cos p formula.";
inline constexpr std::string_view TEXT_NOT_FOR_MATRIX = " This option not applicable to matrix input.";
inline constexpr std::string_view TEXT_ONLY_CASEWISE =
    " Only casewise deletion available for tetrachoric corrs.";
inline constexpr std::string_view TEXT_MATRIX_WILL_BE_READ = " A correlation matrix will be read for input.";
inline constexpr std::string_view TEXT_MATRIX_UP_TO_100_VARS =
    " A corr. matrix can only be computed for up to 100 vars.";
inline constexpr std::string_view TEXT_NO_WEIGHT_WITH_MATRIX = " If matrix input data weighting not allowed.";
inline constexpr std::string_view TEXT_CORRELATION_PROMPT = "Enter file name of input correlation matrix";
inline constexpr std::string_view TEXT_NOT_CORRELATION = " is NOT a CORRELATION matrix ";
inline constexpr std::string_view TEXT_CASES_BELOW_2 = " N.of cases < 2 ";
inline constexpr std::string_view TEXT_ONLY_CORRELATIONS_1 =
    "You can only read correlation matrices with QEX: RELIABILITY ANALYSIS ";
inline constexpr std::string_view TEXT_ONLY_CORRELATIONS_2 =
    "This is not a correlation matrix file.   Press any key to continue ...";
inline constexpr std::string_view TEXT_CONTINUE = " <cr> - continue to next menu ";
inline constexpr std::string_view TEXT_DEFINE_FILES = " define FILES and VARIABLES ";
inline constexpr std::string_view TEXT_COMPUTING = " Computing ... ";
inline constexpr std::string_view TEXT_RELIABILITY_WAIT = " Wait ... ";

// The redraw marks of the panel's fields.
inline constexpr int RELIABILITY_FIELD_ITEMS = 0;
inline constexpr int RELIABILITY_FIELD_SPLIT = 1;
inline constexpr int RELIABILITY_FIELD_INPUT = 2;
inline constexpr int RELIABILITY_FIELD_MISSING = 3;
inline constexpr int RELIABILITY_FIELD_KIND = 4;
inline constexpr int RELIABILITY_FIELD_CODES = 5;
inline constexpr int RELIABILITY_FIELD_REGRESSION = 6;
inline constexpr int RELIABILITY_FIELD_PRINTING = 7;
inline constexpr int RELIABILITY_FIELD_COUNT = 8;

// The panel's own state and the header records of its input files, in far
// memory (the data block and F10 read the names from there).
struct ReliabilityPanelRecord {
  std::array<uint8_t, RELIABILITY_FIELD_COUNT> redraw{};
  int16_t menu_cursor = 1;  // the current item, 1 to 10
  bool lost = true;         // drawn as a whole before the next key
  DataSpecArrays data;
  std::span<uint8_t> matrix_info;
  std::span<uint8_t> matrix_header;
  std::span<uint8_t> matrix_names;
  std::span<uint8_t> matrix_formats;
  std::span<uint8_t> matrix_sources;
  std::span<uint8_t> matrix_means;
  DataSpecCursor cursor;
};
extern ReliabilityPanelRecord ReliabilityPanel;

// Takes the tables (start-up, after the DOS memory is set up) and registers
// the item list with the frame.  0 done, 1 no memory.
int init_reliability_panel();

// 0: run the analysis now (the output channel is open); 1: leave the program.
int16_t show_reliability_panel();

// The consistency rules of the fields, as applied whenever they are drawn:
// the list, the split half, the missing-data treatment and the weight.
void apply_panel_rules();
// The items chosen: at least two, and either a raw data file open or a
// matrix as the input.
bool panel_ready();

// The matrix file named in the session on the matrix unit at its data, its
// records into the panel's tables.  0 opened, else refused (the reason shown).
int reopen_correlation_matrix();

}  // namespace qex
