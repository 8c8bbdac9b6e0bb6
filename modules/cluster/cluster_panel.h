#pragma once
// The start panel of the cluster module: the method, the input (a raw data
// file or a stored matrix on the matrix unit), the variables, the objects,
// the distance measure and amalgamation rule, the treatment of missing data
// and the method's options above, the data block (data file, weight, output,
// selection) below.  Enter starts the analysis, Esc leaves the program.
#include <cstdint>
#include <span>
#include <string_view>

#include "frame/data_spec_dialog.h"
#include "frame/module_frame.h"

namespace qex {

inline constexpr int PANEL_CURSOR_ROW = 16;
inline constexpr int PANEL_INDICATOR_COLUMN = 30;
inline constexpr int PANEL_HINT_ROW = 18;
inline constexpr int DATA_BLOCK_ROW = 20;
// The variable list is typed below the variables window, its frame on rows 20
// to 23.
inline constexpr int LIST_ENTRY_ROW = 21;
// Where a file's refusal and the matrix file's header line are shown.
inline constexpr int PANEL_FILE_LINE_ROW = 23;

// Redraw flags of ClusterPanelState, one per field.
inline constexpr int REDRAW_VARIABLES = 0;
inline constexpr int REDRAW_INPUT = 1;
inline constexpr int REDRAW_MISSING = 2;
inline constexpr int REDRAW_OPTIONS = 3;
inline constexpr int REDRAW_PRINTING = 4;

// The next-step indicator.
inline constexpr int16_t STEP_DEFINE_INPUT = 1;
inline constexpr int16_t STEP_SELECT_VARIABLES = 2;
inline constexpr int16_t STEP_CONTINUE = 3;

// The panel's refusals and notes, as shown.
inline constexpr std::string_view TEXT_FIRST_DEFINE_INPUT = " First define input files.";
inline constexpr std::string_view TEXT_AT_LEAST_TWO = " Select at least two variables.";
inline constexpr std::string_view TEXT_TOO_FEW_IN_FILE = " Too few variables in raw data file.";
inline constexpr std::string_view TEXT_MATRIX_NOT_FOR_METHOD =
    " Matrix input not allowed for this clustering method.";
inline constexpr std::string_view TEXT_MATRIX_PROMPT = "Enter file name of input matrix";
inline constexpr std::string_view TEXT_UNKNOWN_MATRIX = " Unknown type of matrix.";
inline constexpr std::string_view TEXT_CORRELATIONS_CONVERTED =
    " Correlations will be converted to distances computed as 1.0 minus Pearson r.";
inline constexpr std::string_view TEXT_NO_SIMILARITIES =
    " Cannot analyze similarity matrices with CLUSTER ANALYSIS.";
inline constexpr std::string_view TEXT_NO_SWITCH_FOR_MATRIX = " This switch not available for matrix input.";
inline constexpr std::string_view TEXT_MATRIX_NOT_FOR_TWO_WAY =
    " Matrix input not allowed for two-way joining method.";
inline constexpr std::string_view TEXT_DISTANCES_UP_TO_100 =
    " Distance matrix can only be calculated for up to 100 vars.";
inline constexpr std::string_view TEXT_TWO_WAY_UP_TO_49 =
    " Maximum number of variables for 2-way clustering is 49.";
inline constexpr std::string_view TEXT_MATRIX_VARIABLES_ONLY = " Matrix input; clustering of variables only.";
inline constexpr std::string_view TEXT_DISTANCES_FROM_MATRIX =
    " Distances are computed from input matrix; cannot be changed.";
inline constexpr std::string_view TEXT_NO_WEIGHT_FOR_MATRIX = "If matrix input data weighting not allowed";
inline constexpr std::string_view TEXT_THRESHOLD_MINIMUM = " min=0.0 ";
// "<=" is character 243 of the screen's code page.
inline constexpr std::string_view TEXT_CLUSTERS_RANGE = " 2 \xF3 N \xF3 50";
inline constexpr std::string_view TEXT_ITERATIONS_RANGE = " 2 \xF3 N \xF3 99";
inline constexpr std::string_view TEXT_EXPONENT_RANGE = "min=1,max=4";
inline constexpr std::string_view TEXT_PANEL_WAIT = " Wait ... ";

inline constexpr int16_t TWO_WAY_VARIABLE_LIMIT = 49;
inline constexpr int16_t JOINING_MATRIX_VARIABLE_LIMIT = 100;

// The module's tables for the header records of its input files, in far
// memory (the variable window and F10 read the names from there), and the
// data block's cursor.
struct ClusterPanelArraysRecord {
  // Records 1 to 5 of the raw data file in use.
  DataSpecArrays data;
  // Records 1 to 6 of the input matrix.
  std::span<uint8_t> matrix_info;
  std::span<uint8_t> matrix_header;
  std::span<uint8_t> matrix_names;
  std::span<uint8_t> matrix_formats;
  std::span<uint8_t> matrix_sources;
  std::span<uint8_t> matrix_means;
  // The case count and order of the matrix file opened last.
  int32_t matrix_cases = 0;
  int16_t matrix_order = 0;
  DataSpecCursor cursor;
};
extern ClusterPanelArraysRecord ClusterPanelArrays;

// Takes the tables (start-up, after the DOS memory is set up).  0 done, 1 no memory.
int init_cluster_panel();

// 0: start the analysis (the output channel open, the data unit rewound);
// 1: leave the program.
int16_t show_cluster_panel();


// ---- What the panel's items share ----

// One beep and the text on the bottom row until a key is pressed.
void refuse_on_panel(std::string_view text);
// The input kind of ClusterSpec, mirrored in the session for the data block.
void set_cluster_input_kind(int16_t kind);
// Back to raw data input: the matrix unit is closed.
void return_to_raw_input();
// Opens the named matrix file on the matrix unit at its data, its header
// records into the matrix tables.  0 done, 1 refused (the reason shown).
int open_matrix_file(std::string_view name);
// The open matrix becomes the input's: its name, header, type, names, means
// and counts.
void take_over_matrix_file(std::string_view name);
// Both.
int open_matrix_input(std::string_view name);
// Opens the raw data file named in the session on the data unit and takes its
// header records and counts.  0 done, 1 refused.
int reopen_raw_input();
// The counts and tables of the raw data file in use, after the data block
// opened or closed one.
void take_over_data_file();
int16_t next_step_indicator();
// The panel was overwritten (the variable list's window, a message across
// it): it is drawn again as a whole before the next key.
void mark_panel_lost();
void mark_all_fields();

// The item's action.
void run_panel_item(int item);
// The exponent p ('p') or r ('r') of the power distance.
void enter_power_exponent(char which);

}  // namespace qex
