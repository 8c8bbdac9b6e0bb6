/*
 * Turns a description of test data into a package file and opens it for the cluster module. A spec
 * becomes a byte string in memory, write_bytes puts the string on disk, and use_raw_data or
 * use_matrix opens the file and fills the shared records the analysis reads. The put helpers only
 * append, so the order of the calls is the file layout. A failed ASSERT in the two use functions
 * returns from that helper alone, before ClusterSpec is filled.
 */
#pragma once
// Package files for the cluster tests, assembled field by field from the
// byte tables of the format, and opened as the start panel leaves them: a
// raw-data file on the data unit, a matrix file on the matrix unit, the
// analysis tables filled from their header records.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/session.h"
#include "modules/cluster/cluster_data.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/distance_submatrix.h"
#include "modules/cluster/joining_driver.h"
#include "modules/cluster/work_array.h"
#include "services/data_file.h"
#include "tests/support/raw_data_in_use.h"
#include "services/file_units.h"
#include "services/matrix_file.h"

namespace qex::test {

// Copies the value's memory as it stands, so the byte order in the file is that of the machine
// running the test.
inline void put_bytes(std::string& f, const void* p, size_t n) {
  f.append(static_cast<const char*>(p), n);
}
inline void put32(std::string& f, int32_t v) {
  put_bytes(f, &v, 4);
}
inline void put16(std::string& f, int16_t v) {
  put_bytes(f, &v, 2);
}
// A value size other than 8 writes a 4-byte float, so a test must compare against the value
// rounded to single precision.
inline void put_value(std::string& f, double v, int value_size) {
  if (value_size == 8) {
    put_bytes(f, &v, 8);
  } else {
    const float x = static_cast<float>(v);
    put_bytes(f, &x, 4);
  }
}
inline std::string text_field(const std::string& s, size_t n) {
  std::string out = s.substr(0, std::min(s.size(), n));
  out.resize(n, ' ');
  return out;
}
// Rounds the length of the whole string up to a multiple of n: 162 bytes become 512, and 512 stay
// 512.
inline void align_to(std::string& f, size_t n) {
  f.resize((f.size() + n - 1) / n * n, '\0');
}

// Each case needs as many values as the first one, which sets the variable count. Names are
// written only when case_name_length is above 0.
struct RawDataSpec {
  int value_size = 4;
  std::vector<std::vector<double>> cases;  // cases x variables
  std::vector<std::string> case_names;     // empty: none
  int case_name_length = 0;
  double missing_code = -9999.0;
};

// A raw-data file: variables V1, V2, ...; every variable has the missing code.
inline std::string raw_data_file(const RawDataSpec& spec) {
  const int32_t n = static_cast<int32_t>(spec.cases.size());
  const int16_t v = n > 0 ? static_cast<int16_t>(spec.cases[0].size()) : 0;
  const int s = spec.value_size;
  std::string f = "QEX ";
  put32(f, KIND_RAW_DATA);
  put32(f, n);
  put32(f, v);
  put32(f, s);
  put32(f, 5);
  // The lengths of the five records announced just above, in file order. Three single-precision
  // variables give 20, 80, 24, 6 and 12.
  for (int16_t len : {int16_t{20}, int16_t{80}, static_cast<int16_t>(8 * v), static_cast<int16_t>(2 * v),
                      static_cast<int16_t>(s * v)})
    put16(f, len);
  // Five 4-byte values fill the 20 bytes declared for the first record.
  for (int32_t x : {0, 0, 0, spec.case_name_length, 0}) put32(f, x);
  f += text_field("Cluster test data", 80);
  for (int i = 1; i <= v; ++i) f += text_field("V" + std::to_string(i), 8);
  for (int i = 1; i <= v; ++i) f += std::string("\x06\x03", 2);
  for (int i = 1; i <= v; ++i) put_value(f, spec.missing_code, s);
  // The cases start on a 512-byte boundary. With 2 single-precision variables the header takes 162
  // bytes and the data begin at 512.
  align_to(f, 512);
  for (size_t c = 0; c < spec.cases.size(); ++c) {
    // A case without a name of its own gets blanks, which keeps the cases equal in length.
    if (spec.case_name_length > 0)
      f += text_field(c < spec.case_names.size() ? spec.case_names[c] : "",
                      static_cast<size_t>(spec.case_name_length));
    for (double x : spec.cases[c]) put_value(f, x, s);
  }
  return f;
}

// The matrix must be square. The case count goes into the header as given and is not derived from
// the matrix.
struct MatrixSpec {
  int value_size = 4;
  int16_t type = MATRIX_DISSIMILARITY;
  int32_t cases = 20;
  std::vector<std::vector<double>> matrix;  // m x m; the lower triangle is written
  std::vector<double> means;                // empty: 0
};

inline std::string matrix_file(const MatrixSpec& spec) {
  const int16_t m = static_cast<int16_t>(spec.matrix.size());
  const int s = spec.value_size;
  std::string f = "QEX ";
  put32(f, KIND_MATRIX);
  put32(f, spec.cases);
  put32(f, m);
  put32(f, s);
  put32(f, 6);
  for (int16_t len : {int16_t{20}, int16_t{80}, static_cast<int16_t>(8 * m), static_cast<int16_t>(2 * m),
                      static_cast<int16_t>(2 * m), static_cast<int16_t>(s * m)})
    put16(f, len);
  // Four 4-byte zeros and two 2-byte values make up the 20 bytes of the first record; the matrix
  // type is its last field.
  for (int32_t x : {0, 0, 0, 0}) put32(f, x);
  put16(f, 0);
  put16(f, spec.type);
  f += text_field("Cluster test matrix", 80);
  for (int i = 1; i <= m; ++i) f += text_field("M" + std::to_string(i), 8);
  for (int i = 1; i <= m; ++i) f += std::string("\x06\x03", 2);
  for (int i = 1; i <= m; ++i) put16(f, static_cast<int16_t>(i));
  for (int i = 1; i <= m; ++i)
    put_value(f, i <= static_cast<int>(spec.means.size()) ? spec.means[i - 1] : 0.0, s);
  align_to(f, 512);
  // Row i gives i + 1 values, the diagonal included, so a 3 x 3 matrix is stored as 6 values.
  for (int i = 0; i < m; ++i)
    for (int j = 0; j <= i; ++j) put_value(f, spec.matrix[i][j], s);
  return f;
}

// The stream closes on return, so the file can be opened straight afterwards.
inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Header buffers for open_data_file.
struct HeaderBuffers {
  std::array<std::vector<uint8_t>, HEADER_RECORD_BUFFERS> buffers;
  HeaderRecordBuffers records;
  HeaderBuffers() {
    for (size_t i = 0; i < buffers.size(); ++i) {
      // Room for 8 bytes per variable at the file maximum, plus 80, which covers the longest
      // records built above.
      buffers[i].assign(8 * MAX_FILE_VARIABLES + 80, 0);
      records[i] = buffers[i];
    }
  }
};

// Opens the raw-data file as the data in use, rewound, its tables taken in;
// the variable list is variables 1 to `selected` (all when 0).
inline void use_raw_data(const std::string& name, int selected = 0) {
  HeaderRecordStore h;
  ASSERT_EQ(open_raw_data_in_use(name, h), 0);
  const int16_t variables = Session.variable_count;
  const int32_t cases = Session.case_count;
  // Records are indexed from 0: entry 2 holds the variable names and entry 4 the missing codes.
  take_variable_tables(h.bytes[2], h.bytes[4], variables, DataFileLayout.value_size);
  ClusterSpec.input_kind = INPUT_RAW_DATA;
  ClusterSpec.input_variable_count = variables;
  ClusterSpec.input_case_count = cases;
  // `selected` must not exceed the number of variables in the file.
  const int v = selected > 0 ? selected : variables;
  ClusterSpec.selected_variable_count = static_cast<int16_t>(v);
  for (int i = 1; i <= v; ++i) WA_SELECTED_VARIABLES.set(i, static_cast<int16_t>(i));
}

// Opens the matrix file on the matrix unit, at its data; the chosen variables
// are given by number.
inline void use_matrix(const std::string& name, const std::vector<int16_t>& chosen) {
  HeaderBuffers h;
  std::array<int16_t, 10> directory{};
  int32_t cases = 0;
  int16_t variables = 0, extension_pos = 0, record_count = 0;
  // The name is blank-padded to 41 characters, and a longer path would be cut.
  std::string padded = text_field(name, 41);
  ASSERT_EQ(open_data_file(0, 20, 2, MATRIX_INPUT_UNIT, KIND_MATRIX, cases, variables, padded, extension_pos,
                           record_count, directory, h.records),
            0);
  const int s = unit_layout(MATRIX_INPUT_UNIT).value_size;
  ClusterPanelState.matrix_type = matrix_type_of(h.records[0]);
  // The matrix files built here have no record of missing codes, hence the empty argument; the
  // means are in entry 5.
  take_variable_tables(h.records[2], {}, variables, s);
  take_matrix_means(h.records[5], variables, s);
  ClusterSpec.input_kind = INPUT_MATRIX;
  ClusterSpec.input_variable_count = variables;
  ClusterSpec.input_case_count = cases;
  ClusterChoice.objects = OBJECTS_VARIABLES;
  // Needs the matrix type read above. Types other than dissimilarity are taken as one minus r.
  ClusterChoice.distance_measure =
      ClusterPanelState.matrix_type == MATRIX_DISSIMILARITY ? MEASURE_FROM_MATRIX : MEASURE_ONE_MINUS_R;
  ClusterSpec.selected_variable_count = static_cast<int16_t>(chosen.size());
  // The list counts from 1 and keeps the caller's order: {4, 2} puts 4 in entry 1 and 2 in entry
  // 2.
  for (size_t i = 0; i < chosen.size(); ++i)
    WA_SELECTED_VARIABLES.set(static_cast<int32_t>(i + 1), chosen[i]);
}

}  // namespace qex::test
