#pragma once
#include <array>
#include <cstdint>

namespace qex {

// The kinds of the package's data file, at byte 4 of its preamble.
inline constexpr int32_t KIND_RAW_DATA = -9876;
inline constexpr int32_t KIND_MATRIX = -9875;
inline constexpr int32_t KIND_SELECTION = -9874;
inline constexpr int32_t KIND_TRANSFORMATION = -9873;

// The header layout of the open raw-data file: which optional areas it has,
// where they start, and the size of one value (4 or 8 bytes).
struct DataFileLayoutRecord {
  uint8_t has_long_names = 0;
  uint8_t has_value_labels = 0;
  uint8_t has_long_labels = 0;
  uint8_t has_case_names = 0;
  uint8_t double_precision = 0;
  int16_t label_tables_offset = 0;
  int16_t long_name_area_start = 0;
  int32_t value_label_area_start = 0;
  int32_t long_label_area_start = 0;
  int32_t data_start = 0;
  int16_t long_name_area_size = 0;
  int32_t value_label_area_size = 0;
  int32_t long_label_area_size = 0;
  int16_t case_name_length = 0;
  int16_t value_size = 4;
  std::array<uint8_t, 8> value_slot{};
};
extern DataFileLayoutRecord DataFileLayout;

}  // namespace qex
