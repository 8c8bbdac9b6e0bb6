#pragma once
// Value labels of the open data file: 8-character labels for the codes of a
// variable, each with an optional long label.
#include <array>
#include <cstdint>
#include <span>

#include "platform/fixed_text.h"

namespace qex {

inline constexpr int LABEL_TO_CODE = 1;
inline constexpr int CODE_TO_LABEL = 0;

// With LABEL_TO_CODE the 8-character label is translated into its code, with
// CODE_TO_LABEL the code into its label (variables that share another's labels
// are looked up there).  0 found, 1 not found or no labels, 2 read error or no
// memory.
int find_value_label(float& code, FixedText<8>& label, int16_t variable, int direction);

// The state of the label reader: the data file being read and the label
// blocks of consecutive variables held in a far buffer.
struct LabelAccessRecord {
  int16_t handle = 0;
  int16_t first_cached = 0;
  int16_t cached_count = 0;
  int16_t variables = 0;
  uint32_t buffer = 0;
  int32_t buffer_size = 0;
  int32_t base_adjustment = 0;
  uint32_t current_block = 0;
  int16_t current_count = 0;
  uint32_t record_buffer = 0;
  std::array<uint8_t, 45> record{};
};
extern LabelAccessRecord LabelAccess;

// Reads the label count table (2 bytes per variable) and the label offset
// table (4 bytes per variable) of the file into the buffers, as they lie in
// the file, and loads the label blocks from variable 1 on into the far buffer.
// 0 ready, 1 read error.
int open_labels(int16_t handle, int16_t variables, std::span<uint8_t> counts, std::span<uint8_t> offsets,
                uint32_t buffer, int32_t buffer_size);
// Makes the variable's label block current.  A variable that uses another's
// labels is changed to that variable.  0 block current, 1 no labels, 2 read
// error.
int find_label_block(int16_t& variable, std::span<const uint8_t> counts, std::span<const uint8_t> offsets);
// Entry i (from 1) of the current block; the label length is the trimmed
// length, at most 8.
int get_label_entry(int i, float& code, FixedText<8>& label, int16_t& label_length, int16_t& long_offset);
// The long label at the offset inside the variable's long-label block (its
// LongLabelOffsetTable entry).  0 found, 1 none (negative offset) or read
// error (text blank, length 1).
int find_long_label(int16_t handle, int32_t table_entry, int16_t long_offset, int16_t& length,
                    FixedText<40>& text);

}  // namespace qex
