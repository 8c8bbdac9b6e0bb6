#pragma once
// The canonical module's records, one instance each for the program's life:
// what the start panel chose and the counts of the last data pass
// (CanonicalSpec), the statistics of the selected variables (CanonicalData),
// and the two sets of the model (CanonicalModel).  Every step of the module
// reads them; the panel keeps the input kind and the missing-data treatment
// from one analysis to the next.
#include <array>
#include <cstdint>
#include <span>

#include "modules/reliability/reliability_spec.h"
#include "platform/fixed_text.h"
#include "services/data_file.h"

namespace qex {

inline constexpr int16_t MAX_CANONICAL_VARIABLES = 80;
inline constexpr int16_t MIN_CANONICAL_VARIABLES = 3;
// Above this many variables mean substitution is not offered.
inline constexpr int16_t MEANS_SUBSTITUTION_LIMIT = 50;
// Each set holds at most this many variables (the weight matrices' leading
// dimension); the list arrays have room for 50.
inline constexpr int16_t MAX_SET_VARIABLES = 40;
inline constexpr int16_t LIST_ROOM = 50;
inline constexpr int32_t MAX_CANONICAL_CELLS = MAX_CANONICAL_VARIABLES * (MAX_CANONICAL_VARIABLES + 1) / 2;

// The status word of the computation (the results menu reads it).
inline constexpr int16_t ANALYSIS_OK = 0;
inline constexpr int16_t ANALYSIS_ILL_CONDITIONED = 1;
inline constexpr int16_t ANALYSIS_NEGATIVE_EIGENVALUE = 2;
inline constexpr int16_t ANALYSIS_INTERRUPTED = 4;

struct CanonicalSpecRecord {
  int16_t selected_count = 0;       // variables in the list: 0 none, else 3 to 80
  int16_t file_variables = 0;       // variables of the opened input file
  int16_t available_variables = 0;  // the highest number the list may use
  int32_t file_cases = 0;           // the opened file's cases (a matrix: its N)
  int16_t missing_data = MISSING_CASEWISE;
  int16_t input_kind = INPUT_RAW_DATA;
  // Passes through the case loop of the last data pass, and those taken into
  // the sums (the N of the analysis); a replicated case counts once per pass.
  int64_t cases_read = 0;
  int64_t valid_cases = 0;
  int32_t file_cases_copy = 0;
  float file_cases_real = 0.0f;
  double distinct_cases_read = 0.0;
  double distinct_valid_cases = 0.0;  // the count "before weighting"
  float substituted_cases = 0.0f;     // cases with a value replaced by the mean
  uint8_t case_substituted = 0;
  // The matrix file of matrix input: its rows and its N.
  int16_t matrix_variables = 0;
  int32_t matrix_cases = 0;
};
extern CanonicalSpecRecord CanonicalSpec;

// The selected variables and what the data input computed for them, counted
// from 1 as the module counts (element 0 unused); p = CanonicalSpec.selected_count.
struct CanonicalDataRecord {
  std::array<int16_t, MAX_CANONICAL_VARIABLES + 1> variables{};  // variable numbers (file rows with matrix input)
  std::array<uint64_t, MAX_CANONICAL_VARIABLES + 1> missing{};   // each one's missing-data code as in the file
  std::array<FixedText<VARIABLE_NAME_SIZE>, MAX_CANONICAL_VARIABLES + 1> names{};
  std::array<double, MAX_CANONICAL_VARIABLES + 1> means{};
  std::array<double, MAX_CANONICAL_VARIABLES + 1> deviations{};  // divisor N
  // The packed correlations, element (a, b), b <= a, at a(a-1)/2 + b, with 1.0
  // on the diagonal and CORRELATION_MISSING where one could not be computed.
  std::array<double, MAX_CANONICAL_CELLS + 1> matrix{};
};
extern CanonicalDataRecord CanonicalData;

inline constexpr int16_t CANONICAL_PRINTING_INTERACTIVE = 1;
inline constexpr int16_t CANONICAL_PRINTING_BATCH = 2;

struct CanonicalModelRecord {
  int16_t left_count = 0;   // the first (left) list, 0 to 40
  int16_t right_count = 0;  // the second (right) list, 0 to 40
  int16_t scores_word = 1;  // read by the results menu
  int16_t printing_mode = CANONICAL_PRINTING_INTERACTIVE;
  // The lists, from element 0: variable numbers while they are defined; the
  // computation rewrites them to positions in the selected-variable list
  // and sets lists_hold_positions, which the model menu maps back on.
  std::array<int16_t, LIST_ROOM> left{};
  std::array<int16_t, LIST_ROOM> right{};
  bool lists_hold_positions = false;
};
extern CanonicalModelRecord CanonicalModel;

// The standard deviations of the review and the model menu: 1 divisor N - 1
// (the start value), 2 divisor N; the session's sd_divisor holds it.

// Every record back to its start value (start-up and tests).
void reset_canonical_records();

}  // namespace qex
