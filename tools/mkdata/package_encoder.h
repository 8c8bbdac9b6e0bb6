#pragma once
// A small encoder of the package's data files, written apart from the
// system's own writer so that each can be checked against the other.
#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

inline constexpr int32_t KIND_RAW = -9876;
inline constexpr int32_t KIND_MATRIX = -9875;
inline constexpr int32_t KIND_SELECTION = -9874;
inline constexpr int32_t KIND_TRANSFORMATION = -9873;

// A double whose bits are all set: written as the all-ones marker in either
// value size (never converted, which would not give the 4-byte marker).
double all_ones_marker();
bool is_all_ones_marker(double v);

struct ValueLabel {
  float code = 0;
  std::string label;       // 8 characters
  std::string long_label;  // up to 40; empty for none
};

struct RawSpec {
  // Short names of at most 8 characters, and long names (empty for none).
  std::vector<std::string> names;
  std::vector<std::string> long_names;
  int value_size = 4;
  int case_name_length = 0;  // 0: no case names
  std::vector<std::string> case_names;
  // One row per case; an empty cell holds the variable's missing code already,
  // and ALL_ONES_MARKER stands for the all-bits-set missing-data marker.
  std::vector<std::vector<double>> cases;
  std::vector<double> missing_codes;
  std::vector<std::pair<int, int>> formats;  // width, decimals
  std::string header;
  std::vector<std::vector<ValueLabel>> labels;  // per variable
  std::vector<int> uses_labels_of;  // per variable: 0, or the variable (from 1) whose labels it uses
};

struct MatrixSpec {
  std::vector<std::string> names;
  int value_size = 8;
  int16_t type = 1;
  int32_t cases = 0;
  std::string header;
  std::vector<double> packed;    // m(m + 1)/2 values, row by row
  std::vector<int16_t> sources;  // per variable
  std::vector<double> means;     // per variable
};

struct ConditionSpec {
  int32_t cases = 0;
  int32_t variables = 0;
  int value_size = 4;
  bool include = true;
  std::string text;  // up to 152 characters
  std::string header;
};

// Each throws std::runtime_error when the description cannot be a package file.
std::vector<uint8_t> encode_raw_file(const RawSpec& spec);
std::vector<uint8_t> encode_matrix_file(const MatrixSpec& spec);
std::vector<uint8_t> encode_condition_file(const ConditionSpec& spec);

}  // namespace mkdata
