#pragma once
// The k-means classification saved as a new raw-data file: one case per
// clustered object with its case (or variable) number, its cluster and its
// distance from the cluster centre, and, when cases were clustered, the values
// of input variables the user chooses, with their labels.
#include <cstdint>
#include <span>
#include <string_view>

#include "services/variable_list.h"

namespace qex {

// At most this many input variables go with the three result variables.
inline constexpr int16_t MAX_SAVED_INPUT_VARIABLES = 295;
// The missing-data code of the result variables.
inline constexpr float SAVED_MISSING_CODE = -9999.0f;
// The unit the results file is written on.
inline constexpr int SAVED_MEMBERS_UNIT = 4;

inline constexpr std::string_view SAVE_NAME_PROMPT = " Enter file name: ";
inline constexpr std::string_view SAVE_LIST_PROMPT = " Enter variables to be saved with cluster identifiers ";
inline constexpr std::string_view SAVE_ONCE_ONLY_TEXT = LIST_ONCE_ONLY_TEXT;
inline constexpr std::string_view SAVE_DONE_TEXT = "Cluster identifiers & distances saved in: ";

// Item s of the k-means results.  0 saved, 1 not saved (Esc, or a failure
// already reported).
int16_t save_cluster_members();

// Sorts the first n entries of the three arrays by case number (Shell's
// method; equal numbers are never exchanged).
void sort_saved_members(int32_t n, std::span<int32_t> case_numbers, std::span<int16_t> clusters,
                        std::span<float> distances);

}  // namespace qex
