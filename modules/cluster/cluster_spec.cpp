/*
 * Holds the module's shared analysis records and turns measure and rule codes into display names.
 * The records are plain globals, and reset_cluster_records puts all three back together.
 */
#include "modules/cluster/cluster_spec.h"

namespace qex {

ClusterSpecRecord ClusterSpec;
ClusterChoiceRecord ClusterChoice;
ClusterPanelStateRecord ClusterPanelState;

// The order follows the MEASURE_ codes, code 1 at index 0, and each name is padded to
// MEASURE_NAME_LENGTH.
const std::array<std::string_view, 8> DistanceMeasureNames = {
    "Squared Euclidean distances     ", "Euclidean distances             ",
    "City-block (Manhattan) distances", "Chebychev distance metric       ",
    "Power: SUM(ABS(x-y)**p)**1/r    ", "Percent disagreement            ",
    "1-Pearson r                     ", "Dissimilarities from matrix     ",
};

// Ward's name is written with a back-quote where the apostrophe stands.
const std::array<std::string_view, 7> AmalgamationRuleNames = {
    "Single Linkage                        ", "Complete Linkage                      ",
    "Unweighted pair-group average         ", "Weighted pair-group average           ",
    "Unweighted pair-group centroid        ", "Weighted pair-group centroid (median) ",
    "Ward`s method                         ",
};

std::string_view distance_measure_name(int16_t code) {
  // The range is tested before the subtraction, so code 0 gives the squared Euclidean name and
  // never indexes below the table.
  return code >= 1 && code <= 8 ? DistanceMeasureNames[static_cast<size_t>(code - 1)]
                                : DistanceMeasureNames[0];
}

std::string_view amalgamation_rule_name(int16_t code) {
  return code >= 1 && code <= 7 ? AmalgamationRuleNames[static_cast<size_t>(code - 1)]
                                : AmalgamationRuleNames[0];
}

void reset_cluster_records() {
  // Fresh records bring back the member defaults, which are not all zero: joining, Euclidean
  // distances, 10 iterations, and all redraw flags set.
  ClusterSpec = ClusterSpecRecord{};
  ClusterChoice = ClusterChoiceRecord{};
  ClusterPanelState = ClusterPanelStateRecord{};
}

}  // namespace qex
