#pragma once
// The head of every analysis report: the input files with their counts and
// header texts, the case selection and the case weight in force, and the list
// of the analysed variables with their missing-data codes, in a layout that
// depends on the report style.
#include <cstdint>
#include <span>

namespace qex {

// The module's input kind, as its analysis record holds it.
inline constexpr int16_t INPUT_KIND_RAW_DATA = 1;
inline constexpr int16_t INPUT_KIND_MATRIX = 2;

inline constexpr int VAR_GRID_ENTRY_WIDTH = 26;
inline constexpr int VAR_BOX_TOP = 1;
inline constexpr int VAR_BOX_BOTTOM = 2;
inline constexpr int VAR_GRID_TOP = 7;
inline constexpr int VAR_GRID_BOTTOM = 8;

// The data file in use (when a raw data file is open) or the job header,
// then the matrix file when the module's input is one.
void print_input_files(int16_t input_kind, int32_t matrix_cases, int16_t matrix_variables);
// A new page with the data file's name, counts and header text.
void print_data_file_info();
// The selection condition (when a selection is active) and the weight
// variable (when weighting is on).
void print_selection_and_weight();
// The same, then the formula of the standard deviations.
void print_selection_weight_sd();

// The list of the count variables whose numbers are given, in the layout of
// the report style, then one empty line.  names is the file's table of
// 8-character names and missing its table of missing-data codes (in the value
// size of the data in use), both in variable order.  No variables print
// nothing.
void print_variable_list(int16_t count, std::span<const int16_t> numbers, std::span<const uint8_t> names,
                         std::span<const uint8_t> missing);
// The one-variable-a-line layout with the variables' value labels and long
// labels.  1 when reading the labels failed (the list is abandoned), else 0.
int print_variable_labels(int16_t count, std::span<const int16_t> numbers, std::span<const uint8_t> names,
                          std::span<const uint8_t> missing);

// A 79-column rule with the top (VAR_BOX_TOP) or bottom corners.
void print_var_box_rule(int kind);
// A rule over entries x entry_width + 1 columns with a tee after each entry:
// VAR_GRID_TOP or VAR_GRID_BOTTOM.
void print_var_grid_rule(int kind, int entry_width, int entries);

}  // namespace qex
