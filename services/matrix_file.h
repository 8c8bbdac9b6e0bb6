#pragma once
// The matrix form of the package's data file: six header records (the info
// record with the matrix type word at its bytes 18-19, the header text, the
// names, the formats, one 16-bit word per variable - the source variable of
// each row - and one value per variable in the file's value size - the
// variables' means), and from the data start the packed lower triangle of the
// m x m matrix with its diagonal, row by row.  In a correlation or
// cross-product matrix the diagonal positions hold the standard deviations.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/bytes.h"
#include "services/data_file.h"

namespace qex {

inline constexpr int16_t MATRIX_CORRELATION = 1;
inline constexpr int16_t MATRIX_CROSSPRODUCT = 2;
inline constexpr int16_t MATRIX_SIMILARITY = 3;
inline constexpr int16_t MATRIX_DISSIMILARITY = 4;

inline constexpr int MATRIX_RECORD_COUNT = 6;
inline constexpr int MATRIX_SOURCE_RECORD = 5;  // 2 bytes per variable
inline constexpr int MATRIX_MEANS_RECORD = 6;   // value size bytes per variable

// The type word of a matrix file's DataInfoRecord; types outside 1 to 4 are no
// matrix the modules accept.
inline int16_t matrix_type_of(std::span<const uint8_t> info) {
  return get_i16(info, INFO_MATRIX_TYPE);
}
inline bool is_known_matrix_type(int16_t type) {
  return type >= MATRIX_CORRELATION && type <= MATRIX_DISSIMILARITY;
}

// Values in the packed triangle of an order-m matrix: m(m + 1)/2.
inline int32_t matrix_value_count(int32_t m) {
  return m * (m + 1) / 2;
}
// The value number (from 1) of element (i, j), j <= i: i(i - 1)/2 + j.
inline int32_t packed_element_number(int32_t i, int32_t j) {
  return i * (i - 1) / 2 + j;
}
// The same for any (i, j): the element is symmetric.
inline int32_t symmetric_element_number(int32_t i, int32_t j) {
  return i >= j ? packed_element_number(i, j) : packed_element_number(j, i);
}
// The file position of element (i, j), j <= i, in a matrix file.
inline int32_t matrix_element_position(const DataFileLayoutRecord& layout, int32_t i, int32_t j) {
  return layout.data_start + (packed_element_number(i, j) - 1) * layout.value_size;
}

// Creates a matrix file of 8-byte values on the unit under a temporary name
// (see create_data_file), writing over an existing file of the name (the
// caller's dialog has asked), and writes its header: the info record with the
// matrix type, the 80-byte header text, the n names (8 characters each), the
// default formats, the source variable and the mean of each row.  The caller
// writes the packed triangle behind it and closes the unit, which gives the
// file its name, or abandons it.  0 created (the unit at the data start); 1
// not (reported).
int create_matrix_file(int unit, std::string_view name, int16_t type, int32_t cases, std::span<const uint8_t> header,
                       std::span<const uint8_t> names, std::span<const int16_t> sources,
                       std::span<const double> means);

}  // namespace qex
