#pragma once
// The tables of the joining results shown in the results viewer: the
// distance matrix (one table up to 50 objects, segments of rows above) and
// the objects' means and standard deviations; and the labels the objects go
// by in them.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/fixed_text.h"

namespace qex {

inline constexpr int32_t DISTANCE_TABLE_OBJECTS = 50;
inline constexpr int32_t SEGMENT_ROWS_MAX = 25;
inline constexpr int32_t STATISTICS_ROWS = 300;
inline constexpr int32_t STATISTICS_COLUMNS = 8;

// The rows of one segment of the distance matrix of n objects.
int32_t distance_segment_rows(int32_t n);

// D(first_row + r - 1, q) for r = 1 .. row_count and q = 1 .. column_count
// into a table of 32-bit reals stored column after column with
// allocated_rows as leading dimension; D is the n x n distance matrix.
void copy_distance_block(int32_t first_row, int32_t row_count, std::span<uint8_t> table, int32_t n,
                         int32_t allocated_rows, int32_t column_count);

// A prefix and a case number written left-justified from column 3: "C:17"
// and blanks to 8 characters.
FixedText<8> case_number_label(std::string_view prefix, int32_t case_number);
// How object i is labelled in the tables: its name (variables), its case's
// name (cases, with case names: 20 characters) or "C:" and its case number.
std::string object_label(int32_t i);

// Between two blocks of a long table: the last row blanked, then (unless in
// a batch pass) "MORE? " and the answer; 1 when the user stops (N or Esc).
int ask_for_next_block(bool batch);

}  // namespace qex
