#pragma once
// The canonical scores saved as a new raw-data file: for every usable case
// of the input data file the values of the variables the user lists, then
// the case's scores on the canonical variables of the left set (l_fac1 ..)
// and of the right set (r_fac1 ..).
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/fixed_text.h"

namespace qex {

inline constexpr int CANONICAL_SCORES_UNIT = 4;
inline constexpr float CANONICAL_SCORE_MISSING = -9999.0f;
inline constexpr std::string_view TEXT_SCORES_NAME_PROMPT = "Enter file name: ";
inline constexpr std::string_view TEXT_SCORES_LIST_PROMPT = " Enter variables to be saved with canonical scores ";
inline constexpr std::string_view TEXT_SCORES_SAVED = "Predicted/residual scores saved in file: ";
inline constexpr std::string_view TEXT_SCORES_ERROR_1 = "An ERROR occurred while reading or writing files; ";
inline constexpr std::string_view TEXT_SCORES_ERROR_2 = "check your data files";

// "l_fac" or "r_fac" and the root number, right-aligned in 8 characters.
FixedText<8> score_variable_name(bool left, int root);

// The scores of one case on the roots 1 .. roots: z holds the standardized
// values of the analysed variables by position (from 1), the lists their
// positions.  left_first: the left set is the larger one, whose weights are
// the larger set's of the results.  A score whose weights were not computed
// (a root of 0) is NaN.
void canonical_case_scores(std::span<const double> z, bool left_first, int roots, std::span<double> left_scores,
                           std::span<double> right_scores);

// The standardized values (divisor N) of the analysed variables of the case
// in the vector, by position (from 1): a missing value is the variable's mean
// with mean substitution; false when the case is dropped (casewise deletion).
bool canonical_standardized_values(std::span<const uint8_t> vector, std::span<double> z);

// Menu item "s" of the results (raw data input only).  1 after Esc at any
// step or a failure; 0 saved.
int16_t save_canonical_scores(uint8_t left_first, int16_t larger_count, int16_t roots);

}  // namespace qex
