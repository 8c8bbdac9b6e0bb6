#pragma once
// The reliability module's settings records, one instance each for the
// program's life: what the start panel chose (ReliabilitySpec), the options of
// the analysis (ReliabilityOptions), the two split-half lists and the codes of
// dichotomized items (HalfListsAndCodes), and the item arrays that every step
// of the module reads.  The panel keeps them from one analysis to the next.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "platform/fixed_text.h"
#include "services/data_file.h"
#include "services/show_graph.h"

namespace qex {

// The missing-data treatment and the input kind.
inline constexpr int16_t MISSING_CASEWISE = 1;
inline constexpr int16_t MISSING_MEANS = 2;
inline constexpr int16_t INPUT_RAW_DATA = 1;
inline constexpr int16_t INPUT_MATRIX = 2;

// The kinds of correlation matrix.
inline constexpr int16_t CORR_PEARSON = 1;
inline constexpr int16_t CORR_NO_MATRIX = 2;
inline constexpr int16_t CORR_TETRACHORIC_COSPI = 3;
inline constexpr int16_t CORR_TETRACHORIC_ITERATIVE = 4;

// Lists of items.
inline constexpr int16_t MAX_ITEMS = 300;
inline constexpr int16_t MAX_CORRELATION_ITEMS = 100;
inline constexpr int16_t MIN_ITEMS = 3;
// Above this many items mean substitution is not offered.
inline constexpr int16_t MAX_MEAN_SUBSTITUTION_ITEMS = 50;
// The packed item matrix of at most MAX_CORRELATION_ITEMS items.
inline constexpr int32_t MAX_PACKED_CELLS = MAX_CORRELATION_ITEMS * (MAX_CORRELATION_ITEMS + 1) / 2;

// ReliabilityOptions words.
inline constexpr int16_t OPTION_NO = 1;
inline constexpr int16_t OPTION_YES = 2;
inline constexpr int16_t REUSE_NONE = 1;
inline constexpr int16_t REUSE_LAST_PASS = 2;
inline constexpr int16_t PRINTING_INTERACTIVE = 1;
inline constexpr int16_t PRINTING_BATCH = 2;

struct ReliabilitySpecRecord {
  int16_t item_count = 0;        // 0: no list
  int16_t matrix_variables = 0;  // rows of the open correlation matrix file
  int16_t file_variables = 0;    // variables of the input file (0 each time the panel opens)
  int32_t matrix_cases = 0;      // N stored in the open matrix file
  int16_t panel_state = 1;
  int16_t missing_data = MISSING_CASEWISE;
  int16_t input_kind = INPUT_RAW_DATA;
  int16_t correlation_kind = CORR_PEARSON;
  // Passes over cases read, weighted; after an analysis with mean
  // substitution, the cases whose missing data were substituted.  Counted in
  // 64 bits: a large weight replays a case many times.
  int64_t cases_read = 0;
  int64_t valid_cases = 0;  // valid passes, weighted: the N of the analysis
  int32_t file_cases = 0;   // raw data: the file's case count; matrix: its N
  float file_cases_real = 0.0f;
  double distinct_cases_read = 0.0;   // cases read, each counted once
  double distinct_valid_cases = 0.0;  // valid cases, each counted once
  int16_t kept_item_count = 0;        // the length of the kept item list
  uint8_t case_had_missing = 0;       // during a data pass
};
extern ReliabilitySpecRecord ReliabilitySpec;

struct ReliabilityOptionsRecord {
  int16_t reuse_flag = REUSE_NONE;
  int16_t multiple_regression = OPTION_NO;
  int16_t split_half = OPTION_NO;
  int16_t printing_mode = PRINTING_INTERACTIVE;
};
extern ReliabilityOptionsRecord ReliabilityOptions;

struct HalfListsAndCodesRecord {
  // The two values of a dichotomized item for the tetrachoric kinds.
  int16_t code_1 = 1;
  int16_t code_2 = 0;
  int16_t first_half_count = 0;
  int16_t second_half_count = 0;
  // Display copies of the item means and standard deviations.
  std::array<double, MAX_CORRELATION_ITEMS> display_means{};
  std::array<double, MAX_CORRELATION_ITEMS> display_deviations{};
};
extern HalfListsAndCodesRecord HalfListsAndCodes;

// The item arrays, all counted from 1 as the module counts (element 0 unused).
struct ReliabilityArraysRecord {
  std::array<int16_t, MAX_ITEMS + 1> items{};  // variable numbers of the item list
  std::array<uint64_t, MAX_ITEMS + 1>
      missing{};                               // each item's code as it lies in the file (low 4 bytes for 4)
  std::array<int16_t, MAX_ITEMS + 1> pool{};   // the items offered to the split-half dialog
  std::array<int16_t, MAX_ITEMS + 1> half1{};  // the two half lists (variable numbers)
  std::array<int16_t, MAX_ITEMS + 1> half2{};
  std::array<int16_t, MAX_ITEMS + 1> kept_items{};  // the list of the last data pass
  // The statistics of the last analysis: means and standard deviations
  // (divisor N), and the packed correlation matrix with 1.0 on its diagonal.
  std::array<double, MAX_ITEMS + 1> means{};
  std::array<double, MAX_ITEMS + 1> deviations{};
  std::array<double, MAX_PACKED_CELLS + 1> matrix{};
  // The same of the kept list, for a later analysis of a subset.
  std::array<double, MAX_ITEMS + 1> kept_means{};
  std::array<double, MAX_ITEMS + 1> kept_deviations{};
  std::array<double, MAX_PACKED_CELLS + 1> kept_matrix{};
};
extern ReliabilityArraysRecord ReliabilityArrays;

// The names of the item list and of the split-half pool, 8 characters each,
// from 1: they lie in the module's WorkArray, where the variable review reads
// them.  Empty before the WorkArray is set up.
std::span<uint8_t> item_name_table();
std::span<uint8_t> pool_name_table();
FixedText<VARIABLE_NAME_SIZE> item_name(int i);
void set_item_name(int i, std::span<const uint8_t> name);

// The bytes of the module's WorkArray below the window pool: the name tables
// at its start, and room for the graph data area that its start is lent as
// while a graph of the results sheets is shown.
inline constexpr uint32_t RELIABILITY_WORK_BYTES =
    std::max<uint32_t>(2u * VARIABLE_NAME_SIZE * MAX_ITEMS, GRAPH_DATA_AREA_SIZE);

// Every record back to its start value (start-up and tests).
void reset_reliability_records();

}  // namespace qex
