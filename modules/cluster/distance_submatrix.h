#pragma once
// The distance matrix of the joining from a stored matrix file: the packed
// triangle of the m x m matrix is read whole, the rows and columns of the
// chosen variables are taken out of it, and correlations become 1 - r.
#include <cstdint>
#include <span>

namespace qex {

// The means of a matrix file's variables (its per-variable value record, one
// value of the file's precision each) into the table the reader takes the
// objects' means from.
void take_matrix_means(std::span<const uint8_t> record, int variables, int value_size);

// Reads from the current position of the unit, where the matrix data begin;
// the matrix type is the panel's.  The sizes are checked against the file
// before anything is read.  0 done, 1 failed (status 6 on a zero diagonal;
// read errors are reported where they happen).
int read_distance_submatrix(int unit, int32_t m, int32_t v, int16_t& status);

}  // namespace qex
