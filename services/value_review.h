#pragma once
// The value review: the distinct values of one variable over all (selected)
// cases, sorted ascending, as a pick list with their value labels.
//
// The caller gives a far buffer by its linear address: a value area of the
// size it names, then room for one case vector (REVIEW_CASE_VECTOR_BYTES
// suffice).  Values are kept in the area as 32-bit reals; once read, the
// distinct values lie at its start and, with labels, a 10-byte slot per value
// follows them (8-character label, 16-bit long-label offset).
//
// After a choice the print line holds the value's label in columns 1-8 (blanks
// without one), the value as a 32-bit real in 9-12, the long label's length in
// 13 (0 without one) and its text in 14-53.
#include <cstdint>
#include <span>
#include <string_view>

namespace qex {

inline constexpr int32_t REVIEW_CASE_VECTOR_BYTES = 8 + 300 * 8;
inline constexpr int32_t REVIEW_VALUE_BYTES = 4;
inline constexpr int32_t REVIEW_SLOT_BYTES = 10;
// Reading goes on behind the distinct values while more than this stays free.
inline constexpr int32_t REVIEW_RESUME_ROOM = 100;
inline constexpr int REVIEW_LIST_WIDTH = 25;
inline constexpr int REVIEW_PROGRESS_ROW = 15;

// Result keys.
inline constexpr uint8_t REVIEW_NO_VALUES = 254;  // -2: no value, a read error or an interruption
inline constexpr uint8_t REVIEW_ESCAPED = 255;    // -1: Esc, or a read error in the list
inline constexpr uint8_t REVIEW_CHOSEN = 1;
inline constexpr uint8_t REVIEW_HAS_LABEL = 2;
inline constexpr uint8_t REVIEW_HAS_LONG_LABEL = 4;

inline constexpr std::string_view REVIEW_MEMORY_TEXT =
    "  Insufficient DOS work space to review ALL values of variable";

// What a review leaves for the next one with the keep flag.
struct ValueReviewRecord {
  int32_t count = 0;     // distinct values in the buffer
  uint8_t labelled = 0;  // their label slots follow them
  int16_t variable = 0;
  uint32_t buffer = 0;
  int32_t area_size = 0;
  int32_t long_table_entry = -1;  // the variable's long-label block, -1 none
  int32_t current = 1;            // the current value (from 1)
  int32_t scrolled = 0;           // values above the first visible row
  uint8_t memory_shown = 0;       // the memory message was shown in this review
};
extern ValueReviewRecord ValueReview;

void reset_value_review();

void review_variable_values(uint8_t selectable, uint8_t keep, int16_t variable, std::string_view name,
                            uint32_t buffer, int32_t area_size, int top_row, int left_col, int max_height,
                            uint8_t& result_key);

// Its steps, over the values of the area (n of them).
void shell_sort_values(std::span<uint8_t> area, int32_t n);
// Keeps the first of each run of equal values; the new count.
int32_t remove_duplicate_values(std::span<uint8_t> area, int32_t n);
// The index (from 1) of the code among the n sorted values, 0 when absent.
int32_t find_value_index(std::span<const uint8_t> area, int32_t n, float code);
void report_review_memory_short(std::string_view name);
uint8_t show_value_pick_list(uint8_t selectable, uint8_t keep, int16_t variable, std::string_view name,
                             std::span<uint8_t> area, int top_row, int left_col, int max_height);

// The order of the review: numbers as 32-bit reals; values that are no number
// (the missing-data marker among them) after every number, by their bits, and
// equal only to the same bits.
bool review_value_less(float a, float b);
bool review_values_equal(float a, float b);

}  // namespace qex
