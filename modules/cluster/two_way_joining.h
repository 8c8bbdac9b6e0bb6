#pragma once
// Two-way joining (block clustering): the cases and the variables of a data
// matrix are clustered at the same time.  The joining looks for rectangular
// blocks (neighbouring cases crossed with neighbouring variables) whose values
// lie within a threshold of each other, and orders cases and variables so
// that every block is contiguous.  The driver reads the data, prepares the
// working matrix and its statistics, joins, reorders and hands the results to
// the two-way results browser.
#include <cstdint>
#include <string_view>

#include "modules/cluster/work_array.h"

namespace qex {

inline constexpr int32_t MAX_TWO_WAY_CASES = 99;
inline constexpr int32_t MAX_TWO_WAY_CELLS = 2500;
inline constexpr int32_t MAX_TWO_WAY_BLOCKS = TWO_WAY_BLOCK_SLOTS;
// At this many blocks the joining gives up (room is kept for the whole-matrix block).
inline constexpr int32_t TWO_WAY_BLOCK_LIMIT = 2498;
// The threshold of the panel that asks for half the overall standard deviation.
inline constexpr float TWO_WAY_THRESHOLD_FROM_DATA = -1.0f;
// The distance of "no partner" and the range of an absent third object.  It
// must lie above every distance and range the data can give (values up to
// 1E15 in magnitude are data): with a smaller mark, a threshold as large as
// the mark would leave pairs unjoined and the orders incomplete.
inline constexpr float TWO_WAY_NO_JOIN = 1.0E30f;

// Analysis status words of the two-way driver.
inline constexpr int16_t STATUS_TWO_WAY_TOO_MANY_CASES = 5;
inline constexpr int16_t STATUS_TWO_WAY_TOO_MANY_CELLS = 6;
inline constexpr int16_t STATUS_TWO_WAY_ENDED = 99;

inline constexpr std::string_view TEXT_TWO_WAY_FEW_CASES =
    " ERROR:  at least one variable has less than 2 valid cases.";
inline constexpr std::string_view TEXT_TWO_WAY_TOO_MANY_CASES = " ERROR:  Too many cases.";
inline constexpr std::string_view TEXT_TWO_WAY_TOO_MANY_CELLS = " Too many rows*columns (max=2500).";
inline constexpr std::string_view TEXT_TOO_MANY_BLOCKS = "Too many blocks, increase threshold  ";
inline constexpr std::string_view TEXT_NO_BLOCKS = "No blocks were created; decrease threshold  ";

// Positions of the overall statistics in WA_TWO_WAY_STATISTICS.
inline constexpr int TWO_WAY_MEAN = 1;
inline constexpr int TWO_WAY_DEVIATION = 2;
inline constexpr int TWO_WAY_COUNT = 3;
inline constexpr int TWO_WAY_MAXIMUM = 4;
inline constexpr int TWO_WAY_MINIMUM = 5;

// A block: first and last case, first and last variable.  While the joining
// runs they are indices in X; at its end, positions in the final order
// (2 = first, the label row and column being 1).
struct TwoWayBlock {
  int32_t first_case = 0;
  int32_t last_case = 0;
  int32_t first_variable = 0;
  int32_t last_variable = 0;
  friend bool operator==(const TwoWayBlock&, const TwoWayBlock&) = default;
};
TwoWayBlock get_two_way_block(int32_t k);
void put_two_way_block(int32_t k, const TwoWayBlock& block);

// X[r][q] of the working matrix (r = 1 .. v + 1, q = 1 .. n + 1).
float get_two_way_cell(int32_t r, int32_t q);
void put_two_way_cell(int32_t r, int32_t q, float value);

// The threshold the joining uses: the panel's, or half the overall standard
// deviation when the panel's is exactly -1.0.  The penalty of a range above
// it is the threshold itself, or 1.0 when the threshold is 0.0.
float two_way_threshold();
float two_way_penalty(float threshold);

// The driver: every outcome ends on the screen.
void run_two_way_joining();
// The working matrix with its labels, the statistics of the cases, the
// variables and the whole matrix, and the copy of the data.  0.
int16_t prepare_two_way_data();
// 0 done (the matrix reordered, blocks in positions); 1 ended (status 99,
// the message already shown).
int16_t join_two_way_blocks(int16_t& block_count);
// The joining itself over the matrix of n + 1 columns and v + 1 rows.  0
// done; 1 ended (a break, too many blocks, no block).
int16_t form_two_way_blocks(int32_t case_slots, int32_t variable_slots, int32_t max_blocks,
                            int32_t& block_count, float threshold, int status_row);
// The nearest active case of case s (or variable), without giving up a
// candidate before it has lost; partner 2 and TWO_WAY_NO_JOIN when none.
void find_nearest_case(int32_t case_slots, int32_t variable_slots, int32_t s, int16_t& partner,
                       float& distance, int32_t active_variables, float threshold);
void find_nearest_variable(int32_t case_slots, int32_t variable_slots, int32_t s, int16_t& partner,
                           float& distance, int32_t active_cases, float threshold);
// X rebuilt from the data copy in the final orders, then moved up and left by
// one row and column (the ordered v x n matrix starts where the labels were).
void reorder_two_way_matrix(int32_t case_slots, int32_t variable_slots);
// "..." and three blanks by turns at column 34 of the status row.
void blink_busy_marker();

// After the joining: the case (its position among the cases read, from 1) at
// row position i, and the variable (its position in the variable list) at
// column position j.
int32_t two_way_row_case(int32_t i);
int32_t two_way_column_variable(int32_t j);
// The reordered value at row position i and column position j.
float two_way_ordered_value(int32_t i, int32_t j);

}  // namespace qex
