#pragma once
// The session records that live from start-up to exit: what the settings file
// carries from one module program to the next, and the running program's
// identity.
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/fixed_text.h"

namespace qex {

// Module numbers: positions in the package's module program table.
inline constexpr int16_t MODULE_LAG = 10;
inline constexpr int16_t MODULE_FACTOR = 11;
inline constexpr int16_t MODULE_CLUSTER = 12;
inline constexpr int16_t MODULE_CANONICAL = 13;
inline constexpr int16_t MODULE_SCALING = 14;
inline constexpr int16_t MODULE_RELIABILITY = 15;

inline constexpr int MODULE_EXIT_CODE = 211;
inline constexpr int16_t RETURN_WORD_ABORTED = 0;
inline constexpr int16_t RETURN_WORD_MACRO_FAILED = 1;
inline constexpr int16_t DEFAULT_TIMING_CODE = 555;

inline constexpr int MODULE_PROGRAM_COUNT = 35;
inline constexpr int MODULE_PROGRAM_NAME_LENGTH = 7;

// Its first word is the module number of the running program.
struct CurrentModuleRecord {
  int16_t number = 0;
};
extern CurrentModuleRecord CurrentModule;

// The package's module program names, 7 characters each, indexed by module number (1-based).
extern const std::array<FixedText<MODULE_PROGRAM_NAME_LENGTH>, MODULE_PROGRAM_COUNT> ModuleProgramNames;

// The input-file states (word 3 of settings line 5) and the condition-file
// states (word 4).
inline constexpr int16_t INPUT_NONE = 1;
inline constexpr int16_t INPUT_NAMED = 2;
inline constexpr int16_t INPUT_OPEN = 3;
inline constexpr int16_t CONDITION_NONE = 1;
inline constexpr int16_t CONDITION_NAMED = 2;
inline constexpr int16_t CONDITION_IN_USE = 3;

// The request word's value that asks the data block for a matrix file.
inline constexpr int16_t MATRIX_REQUEST_MARK = 2;

// SdDivisor: standard deviations shown with the divisor n - 1 or n.
inline constexpr int16_t SD_DIVISOR_N_MINUS_1 = 1;
inline constexpr int16_t SD_DIVISOR_N = 2;

// The progress box's left frame column unless a module sets its own.
inline constexpr int16_t PROGRESS_BOX_START_COLUMN = 13;

struct SessionSettings {
  FixedText<10> work_directory;

  // The 14 setting words of settings line 5, in their order.
  int16_t work_file_location = 0;
  int16_t output_mode = 0;           // 1 off, 2 disk file, 3 printer
  int16_t input_file_state = 0;      // 1 none, 2 named, 3 open
  int16_t condition_file_state = 0;  // 1 none, 2 named, 3 in use
  int16_t weight_variable = 0;
  int16_t report_style = 0;
  int16_t replay_break_check = 0;
  int16_t command_file_flags = 0;    // bit 0 command file, bit 1 its run failed
  int16_t page_heading_options = 0;
  int16_t keep_screen = 0;
  int16_t timing_code = 0;
  uint8_t screen_rows = 0;           // word 12, low byte: the current text rows
  uint8_t long_screen_rows = 0;      // word 12, high byte: the rows the results viewer restores
  int16_t return_word = 0;
  int16_t macro_word = 0;            // 0 none, 1 replaying, 2 recording

  // The open data file.
  int16_t data_unit = 3;
  // The request word: MATRIX_REQUEST_MARK asks the data block for a stored
  // matrix in place of a raw data file (the module's panel sets it from its
  // input kind).
  int16_t request_word = 0;
  int16_t variable_count = 0;
  int32_t case_count = 0;

  FixedText<50> page_heading;
  int16_t page_heading_length = 0;
  FixedText<50> screen_title;
  int16_t screen_title_length = 0;
  FixedText<40> input_file_name;
  FixedText<40> last_saved_file_name;
  FixedText<40> condition_file_name;
  FixedText<80> default_job_header;
  // The last of the three holds the 79 characters of settings line 1.
  std::array<FixedText<80>, 3> job_headers;

  // The module title block: lower-case title, upper-case title (characters
  // 9-16 of each are the module name).
  FixedText<24> lower_title;
  FixedText<24> upper_title;
  // The words that head the row labels of result tables: the first or the
  // second above the third ("standard", "crossprd", "mode" until a module
  // sets its own).
  std::array<FixedText<64>, 3> matrix_type_texts;
  // Nonzero: the first of those texts heads a printed table, 0: the second.
  uint8_t heading_text_choice = 0;

  // Set by the menu cursor from the Scroll Lock state.
  uint8_t scroll_lock = 0;
  // The row of the panel's cursor: its choice field is highlighted, status
  // texts and the progress box go there.
  int16_t panel_cursor_row = 0;
  // The cluster module's analysis status word.
  int16_t analysis_status = 0;
  // Set while a case-selection condition is in force: the case reader then
  // writes the case number into the vector and applies the condition.
  uint8_t selection_active = 0;
  // The header text of the condition file in use (set when it is loaded).
  FixedText<80> condition_file_header;
  // The data file in use and, with matrix input, the matrix file: the header
  // texts are shown and printed as their first 79 characters.
  FixedText<80> data_file_header;
  FixedText<40> matrix_file_name;
  FixedText<80> matrix_file_header;
  // The divisor of the standard deviations that are shown and printed.
  int16_t sd_divisor = SD_DIVISOR_N;

  // Set by a module's results routine when its variable list is kept for a
  // later analysis of a subset; its panel and driver clear it.
  uint8_t keep_list = 0;
  // Nonzero: moments about the means (standard mode), else cross-products.
  uint8_t standard_mode = 1;
  // Nonzero: the module computes in double precision.
  uint8_t double_precision = 0;
  // The column of the progress box's left frame.
  int16_t progress_column = PROGRESS_BOX_START_COLUMN;
  // Where the input file name's extension begins (its trimmed length - 2).
  int16_t extension_position = 0;
  // The trimmed length of the second file name (matrix_file_name).
  int16_t second_file_name_length = 0;
  // The status word that the factor module's correlation routines set.
  int16_t factor_status = 0;
  // The two report-header flags that the print services read.
  std::array<uint8_t, 2> report_header_flags{};
  // The three 8-character words of a module's printed headings.
  std::array<FixedText<8>, 3> title_words;

  FixedText<80>& job_header_line() { return job_headers[2]; }
};
extern SessionSettings Session;

// Reports go to a disk file or the printer (output mode 2 or 3).
inline bool output_on() {
  return Session.output_mode == 2 || Session.output_mode == 3;
}

struct DataPathsRecord {
  FixedText<31> data_directory;  // 30 characters are read and written
  FixedText<41> database_file;
};
extern DataPathsRecord DataPaths;

struct ConsoleStateRecord {
  int cursor_start = 0;
  int cursor_end = 0;
  int break_state = 0;
};
extern ConsoleStateRecord ConsoleState;

// The warning-sound level 0..1; 0 silences it.
extern float SoundSetting;

inline constexpr int16_t MEMORY_MODE_AUTO = 0;
inline constexpr int16_t MEMORY_MODE_LOW = 1;
inline constexpr int16_t MEMORY_MODE_HIGH = 2;

struct SystemOptionsRecord {
  int16_t printer_number = 0;
  int16_t memory_mode = MEMORY_MODE_AUTO;
  int16_t third_value = 0;
};
extern SystemOptionsRecord SystemOptions;

struct ModuleMenuRecord {
  uint8_t entry_count = 8;
  std::array<uint8_t, 10> entries{1, 3, 4, 5, 7, 16, 24, 2, 0, 0};
};
extern ModuleMenuRecord ModuleMenu;

// What a program sets before start-up: its number and its titles.
struct ModuleIdentity {
  int16_t number;
  std::string_view lower_title;   // e.g. "qex/3:  cluster analysis"
  std::string_view upper_title;   // e.g. "QEX/3:  CLUSTER ANALYSIS"
  std::string_view page_heading;  // e.g. "QEX/3:  CLUSTER ANALYSIS"
  std::string_view screen_title;  // e.g. "[qex/3: cluster analysis]"
};
void set_module_identity(const ModuleIdentity& id);

// The lower-case and upper-case module names (characters 9 to 16 of the titles).
std::string_view lower_module_name();
std::string_view upper_module_name();

// Every session record back to its start value (start-up and tests).
void reset_session_records();

}  // namespace qex
