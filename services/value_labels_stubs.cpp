// Stand-ins for the label reader until it is joined here: each lookup reads
// what it needs straight from the file, with no cache of blocks.
#include "frame/dos_primitives.h"
#include "frame/far_memory.h"
#include "platform/bytes.h"
#include "services/data_file.h"
#include "services/value_labels.h"

namespace qex {

// Shared by the calls below, so their order matters: open_labels fills in the handle and buffer,
// find_label_block loads one variable's entries, and get_label_entry then decodes them.
LabelAccessRecord LabelAccess;

namespace {

constexpr int ENTRY_BYTES = VALUE_LABEL_ENTRY_SIZE;
constexpr int LONG_LABEL_RECORD = 45;
constexpr int LONG_LABEL_LENGTH_AT = 4;

// A short read counts as failure, so a truncated file never passes for a full table.
bool read_at(int16_t handle, int32_t position, std::span<uint8_t> bytes) {
  return read_file_bytes(handle, position, bytes) == static_cast<int32_t>(bytes.size());
}

}  // namespace

// The two tables lie back to back: 2 bytes of count per variable, then 4 bytes of offset. With 10
// variables the counts take 20 bytes and the offsets start 20 bytes further on. The result is 0,
// or 1 when a span is too small or a read falls short.
int open_labels(int16_t handle, int16_t variables, std::span<uint8_t> counts, std::span<uint8_t> offsets,
                uint32_t buffer, int32_t buffer_size) {
  LabelAccess = LabelAccessRecord{};
  LabelAccess.handle = handle;
  LabelAccess.variables = variables;
  LabelAccess.buffer = buffer;
  LabelAccess.buffer_size = buffer_size;
  const auto v = static_cast<size_t>(std::max<int16_t>(variables, 0));
  if (counts.size() < 2 * v || offsets.size() < 4 * v) return 1;
  const int32_t at = DataFileLayout.label_tables_offset;
  if (!read_at(handle, at, counts.first(2 * v))) return 1;
  if (!read_at(handle, at + static_cast<int32_t>(2 * v), offsets.first(4 * v))) return 1;
  return 0;
}

int find_label_block(int16_t& variable, std::span<const uint8_t> counts, std::span<const uint8_t> offsets) {
  // A chain of shared labels never runs longer than the list of variables.
  for (int step = 0; step <= LabelAccess.variables; ++step) {
    if (variable < 1 || variable > LabelAccess.variables) return 1;
    const auto i = static_cast<size_t>(variable - 1);
    const int16_t k = get_i16(counts, 2 * i);
    if (k == 0) return 1;
    // A negative count points to the variable whose labels are shared: -3 moves the search to
    // variable 3. The caller sees the change, since variable is a reference.
    if (k < 0) {
      variable = static_cast<int16_t>(-k);
      continue;
    }
    const int32_t bytes = k * ENTRY_BYTES;
    // 2 tells the caller that labels exist but could not be loaded; 1 means there are none.
    if (bytes > LabelAccess.buffer_size) return 2;
    const int32_t position = DataFileLayout.value_label_start + get_i32(offsets, 4 * i);
    if (read_file_block(LabelAccess.handle, position, LabelAccess.buffer, bytes) != bytes) return 2;
    LabelAccess.first_cached = variable;
    LabelAccess.cached_count = 1;
    LabelAccess.current_block = LabelAccess.buffer;
    LabelAccess.current_count = k;
    return 0;
  }
  return 1;
}

// i counts from 1 and must lie within the block last loaded by find_label_block. An entry holds
// the code in bytes 0-3, the label in 4-11 and the long-label offset from 12.
int get_label_entry(int i, float& code, FixedText<8>& label, int16_t& label_length, int16_t& long_offset) {
  const std::span<uint8_t> entry = set_arg_to_linear(
      LabelAccess.current_block + static_cast<uint32_t>((i - 1) * ENTRY_BYTES), ENTRY_BYTES);
  if (entry.size() < ENTRY_BYTES) return 1;
  code = get_f32(entry, 0);
  label.assign(std::string_view(reinterpret_cast<const char*>(entry.data()) + 4, 8));
  label_length = static_cast<int16_t>(label.trimmed().size());
  long_offset = get_i16(entry, 12);
  return 0;
}

int find_long_label(int16_t handle, int32_t table_entry, int16_t long_offset, int16_t& length,
                    FixedText<40>& text) {
  text.assign("");
  length = 1;
  if (long_offset < 0) return 1;
  std::array<uint8_t, LONG_LABEL_RECORD> record{};
  const int32_t position = DataFileLayout.long_label_start + table_entry + long_offset;
  // The record may end at the end of the file: read what is there.
  const int32_t got = read_file_bytes(handle, position, record);
  if (got <= LONG_LABEL_LENGTH_AT) return 1;
  // The stored length is cut to 40 and to the bytes really read: with 20 bytes read, at most 15
  // characters follow the length byte.
  const int n = std::min<int>(record[LONG_LABEL_LENGTH_AT], std::min(40, got - LONG_LABEL_LENGTH_AT - 1));
  text.assign(std::string_view(reinterpret_cast<const char*>(record.data()) + LONG_LABEL_LENGTH_AT + 1,
                               static_cast<size_t>(std::max(n, 0))));
  // The length handed back is at least 1, even for an empty label.
  length = static_cast<int16_t>(std::max(n, 1));
  return 0;
}

}  // namespace qex
