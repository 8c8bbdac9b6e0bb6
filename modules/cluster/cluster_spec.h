#pragma once
// The cluster module's two analysis records: what is analysed (ClusterSpec,
// filled by the start panel and by the data reading) and how (ClusterChoice,
// the options of the panel), with the display names of the distance measures
// and amalgamation rules.
#include <array>
#include <cstdint>
#include <string_view>

namespace qex {

inline constexpr int16_t MISSING_CASEWISE = 1;
inline constexpr int16_t MISSING_PAIRWISE = 2;
inline constexpr int16_t MISSING_MEANS = 3;

inline constexpr int16_t INPUT_RAW_DATA = 1;
inline constexpr int16_t INPUT_MATRIX = 2;

inline constexpr int16_t METHOD_KMEANS = 1;
inline constexpr int16_t METHOD_JOINING = 2;
inline constexpr int16_t METHOD_TWO_WAY = 3;

inline constexpr int16_t OBJECTS_VARIABLES = 1;
inline constexpr int16_t OBJECTS_CASES = 2;

inline constexpr int16_t PRINTING_INTERACTIVE = 1;
inline constexpr int16_t PRINTING_BATCH = 2;

inline constexpr int16_t MEASURE_SQUARED_EUCLIDEAN = 1;
inline constexpr int16_t MEASURE_EUCLIDEAN = 2;
inline constexpr int16_t MEASURE_CITY_BLOCK = 3;
inline constexpr int16_t MEASURE_CHEBYCHEV = 4;
inline constexpr int16_t MEASURE_POWER = 5;
inline constexpr int16_t MEASURE_DISAGREEMENT = 6;
inline constexpr int16_t MEASURE_ONE_MINUS_R = 7;
inline constexpr int16_t MEASURE_FROM_MATRIX = 8;

inline constexpr int16_t RULE_SINGLE = 1;
inline constexpr int16_t RULE_COMPLETE = 2;
inline constexpr int16_t RULE_UNWEIGHTED_AVERAGE = 3;
inline constexpr int16_t RULE_WEIGHTED_AVERAGE = 4;
inline constexpr int16_t RULE_UNWEIGHTED_CENTROID = 5;
inline constexpr int16_t RULE_MEDIAN = 6;
inline constexpr int16_t RULE_WARD = 7;

struct ClusterSpecRecord {
  int16_t selected_variable_count = 0;  // the variable list (matrix: variables chosen)
  int16_t input_variable_count = 0;     // the input file's (the matrix order)
  int16_t current_variable_count = 0;   // of the file the panel opened last
  int32_t input_case_count = 0;
  int16_t missing_data_mode = MISSING_CASEWISE;
  int16_t input_kind = INPUT_RAW_DATA;
  int16_t method = METHOD_JOINING;
  int32_t cases_read = 0;    // one per weighting pass
  int32_t object_count = 0;  // valid objects kept by the data reading
  int32_t input_case_count_copy = 0;
  float input_case_count_real = 0.0f;
  double cases_read_unweighted = 0.0;
  double valid_cases = 0.0;
};
extern ClusterSpecRecord ClusterSpec;

struct ClusterChoiceRecord {
  int16_t distance_measure = MEASURE_EUCLIDEAN;
  int16_t amalgamation_rule = RULE_SINGLE;
  int16_t objects = OBJECTS_VARIABLES;
  int16_t printing = PRINTING_INTERACTIVE;
  int16_t iterations = 10;
  int16_t clusters = 2;
  float threshold = -1.0f;  // negative: computed from the data (StDv/2)
};
extern ClusterChoiceRecord ClusterChoice;

// The panel's own state; the matrix type of the open matrix file is read by
// the joining.
struct ClusterPanelStateRecord {
  std::array<uint8_t, 5> redraw{1, 1, 1, 1, 1};  // variables, input, missing data, options, printing
  uint8_t input_changed = 0;
  int16_t list_limit = 0;
  int16_t matrix_type = 0;
  int16_t menu_cursor = 1;
  int16_t next_step = 1;
};
extern ClusterPanelStateRecord ClusterPanelState;

inline constexpr int MEASURE_NAME_LENGTH = 32;
inline constexpr int RULE_NAME_LENGTH = 38;
extern const std::array<std::string_view, 8> DistanceMeasureNames;
extern const std::array<std::string_view, 7> AmalgamationRuleNames;
// Code 1 to 8 (1 to 7); a code outside gives the first name.
std::string_view distance_measure_name(int16_t code);
std::string_view amalgamation_rule_name(int16_t code);

// ClusterSpec, ClusterChoice and the panel state back to their start values.
void reset_cluster_records();

}  // namespace qex
