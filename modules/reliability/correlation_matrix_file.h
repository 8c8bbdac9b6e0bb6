#pragma once
// The correlation matrix file of the items: a matrix file of type 1 whose
// packed triangle holds the correlations with the items' standard deviations
// (divisor N) in its diagonal positions, the items' source variables and means
// in its records 5 and 6, and N, the valid cases, in its header.  The review
// saves it; matrix input reads the items' submatrix from it.
#include <cstdint>
#include <span>

#include "platform/fixed_text.h"

namespace qex {

// What a saved matrix holds, n items; arrays counted from 0.
struct CorrelationMatrixContent {
  std::span<const int16_t> variables;  // the source variable of each row
  std::span<const uint8_t> names;      // 8 characters each
  std::span<const double> means;
  std::span<const double> deviations;
  std::span<const double> matrix;  // packed, n(n + 1)/2, 1.0 on the diagonal
  int64_t cases = 0;               // N
};

// Writes the file with 8-byte values under a temporary name beside the
// target, which takes its name only when the file is complete.  0 saved; 1
// not (an old file of the name is left whole; the failure has been shown
// where it happened).
int write_correlation_matrix(int unit, const FixedText<40>& name, const FixedText<80>& header,
                             const CorrelationMatrixContent& content);

// The review's save: the new-file dialog from the input file's name and
// header text (the matrix file's with matrix input), a refusal of the files
// the analysis reads from, the writing on the matrix unit and its ending
// message.  With output
// to a disk file or the printer a saved file is reported there too.
void save_correlation_matrix(const CorrelationMatrixContent& content, bool matrix_input);

// Reads the packed triangle of a matrix of file_variables rows from the
// unit's position (its data start) in one block, and builds the items' matrix
// from the rows the items name: element (i, j) of the items is the file's
// element (max(v_i, v_j), min(v_i, v_j)).  means_record is the file's record
// 6 (one value of the file's size per row).  The items' standard deviations
// are taken from the diagonal, which then holds 1.0.  The unit is closed
// afterwards.  0 read; 1 a read error (reported), also for sizes the file does
// not hold.
int read_correlation_matrix(int unit, int16_t file_variables, std::span<const int16_t> rows,
                            std::span<const uint8_t> means_record, std::span<double> means,
                            std::span<double> deviations, std::span<double> matrix);

}  // namespace qex
