#pragma once
// Long variable names and value labels of the open raw-data file.  The
// long-name area is searched record by record; the value-label blocks of
// consecutive variables are cached in a far buffer; codes and labels are
// translated both ways; long labels are fetched one at a time.  Every read goes
// to the file at an explicit position, so the data unit's position is never
// disturbed.
//
// A negative label count -j says that the variable uses the labels of variable
// j.  Only that one reference is followed, and only to a variable 1..v that
// has labels of its own; anything else (a reference to itself, to another
// reference, outside the file, to a variable without labels) counts as no
// labels.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/fixed_text.h"

namespace qex {

inline constexpr int LONG_NAME_RECORD_SIZE = 43;   // variable, length byte, 40 characters
inline constexpr int LONG_LABEL_RECORD_SIZE = 45;  // 4 bytes, length byte, 40 characters
inline constexpr int MAX_LONG_TEXT_LENGTH = 40;
inline constexpr int LABEL_TEXT_SIZE = 8;
inline constexpr int32_t FAR_CHUNK_BYTES = 32767;
// Byte positions inside a ValueLabelEntry: 32-bit real code, 8-character
// label, 16-bit offset of its long label in the variable's long-label block.
inline constexpr size_t ENTRY_CODE = 0;
inline constexpr size_t ENTRY_LABEL = 4;
inline constexpr size_t ENTRY_LONG_OFFSET = 12;

struct LabelAccessRecord {
  int16_t handle = -1;       // the data file being read
  int16_t first_cached = 1;  // first variable whose label block is in the buffer
  int16_t cached_count = 0;  // labelled variables loaded from the first cached one on
  int16_t variables = 0;
  uint32_t buffer = 0;  // linear address of the far buffer for label blocks
  int32_t buffer_size = 0;
  int32_t cached_bytes = 0;     // bytes of the stretch in the buffer
  int32_t base_adjustment = 0;  // buffer address minus the block offset of the first cached variable
  uint32_t current_block = 0;   // linear address of the current variable's block
  int16_t current_count = 0;
  // One record read from the file: a value-label entry, a long-name record or a
  // long-label record.
  std::array<uint8_t, LONG_LABEL_RECORD_SIZE> record{};
};
extern LabelAccessRecord LabelAccess;

void reset_label_access();

// 0 found: the text blank-padded to 40, length the stored length (at most 40);
// 1 not found or read error: text blank, length 1.
int find_long_name(int handle, int16_t variable, int16_t& length, FixedText<MAX_LONG_TEXT_LENGTH>& text);

// Reads the label count table (v entries) and the label offset table (v entries)
// of the file into the caller's tables and loads the blocks from variable 1 on.
// 0 ready, 1 read error.
int open_labels(int handle, int16_t variables, std::span<int16_t> counts, std::span<int32_t> offsets,
                uint32_t buffer, int32_t buffer_size);
// Loads the blocks of as many labelled variables from `first` on as the buffer
// holds.  0 loaded, 1 read error, 2 no memory (the first labelled variable's
// block alone is larger than the buffer; nothing is cached then).
int load_label_blocks(std::span<const int16_t> counts, std::span<const int32_t> offsets, int16_t first);
// Makes the variable's block current, loading it when it is not in the buffer.
// A shared reference makes the variable looked up the one referred to (the
// argument is changed to it).  0 block current, 1 no labels, 2 read error or no
// memory.
int find_label_block(int16_t& variable, std::span<const int16_t> counts, std::span<const int32_t> offsets);
// Entry i (from 1) of the current block; the label length is the trimmed length.
// 0 done, 1 no such entry.
int get_label_entry(int i, float& code, FixedText<LABEL_TEXT_SIZE>& label, int16_t& label_length,
                    int16_t& long_offset);
// The long label at long_offset inside the variable's long-label block, which
// begins table_entry bytes into the long-label area.  0 found; 1 none (negative
// offset, no long labels in the file) or read error: text blank, length 1.
int find_long_label(int handle, int32_t table_entry, int16_t long_offset, int16_t& length,
                    FixedText<MAX_LONG_TEXT_LENGTH>& text);
// With direction set the 8-character label is translated into its code, else
// the code into its label (the first entry that matches, labels exactly as
// stored, codes by single-precision equality).  0 found, 1 not found or no
// labels, 2 read error or no memory.
inline constexpr uint8_t LABEL_TO_CODE = 1;
inline constexpr uint8_t CODE_TO_LABEL = 0;
int find_value_label(float& code, FixedText<LABEL_TEXT_SIZE>& label, int16_t variable, uint8_t direction);
// Reads count bytes at the position into far memory in pieces of at most
// 32767 bytes.  0 read, 1 read error.
int read_far_chunks(int handle, uint32_t linear, int32_t position, int32_t count);

// The variable's entries of the three label tables, read from the file of the
// DataFileLayout (variables: the file's number of variables).  0 read, 1 read
// error.  Without long labels in the file the long-label entry is -1.
int read_label_count(int handle, int16_t variable, int16_t& count);
int read_label_offset(int handle, int16_t variable, int16_t variables, int32_t& offset);
int read_long_label_entry(int handle, int16_t variable, int16_t variables, int32_t& entry);

// The offsets of the label tables come from the file.  Whether bytes at an
// offset lie inside the value-label area of the file in use (a block anywhere
// else is damage, read as a failed read):
bool in_value_label_area(int32_t offset, int64_t bytes);
// How many bytes of the long-label record at long_offset in the block that
// begins table_entry bytes into the long-label area lie inside that area (at
// most the 45 of a record; 0 for a negative offset).
int64_t long_label_record_length(int32_t table_entry, int16_t long_offset);

// A length byte from the file, as far as the 40-character text goes.
inline int16_t clamp_long_length(uint8_t stored) {
  return static_cast<int16_t>(stored > MAX_LONG_TEXT_LENGTH ? MAX_LONG_TEXT_LENGTH : stored);
}

}  // namespace qex
