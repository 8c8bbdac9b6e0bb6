/*
 * Reads long names and value labels from a data file whose layout is in DataFileLayout. There are
 * two ways to a value label. For repeated lookups, open_labels fills the caller's count and offset
 * tables and the far buffer, find_label_block then makes one variable's block current, and
 * get_label_entry reads entries out of it; these steps share LabelAccess and must run in that
 * order. For a single translation, find_value_label reads the tables and the block afresh and
 * leaves that cache alone. Offsets and lengths found in the file are checked against its areas
 * before text or blocks are read.
 */
#include "services/value_labels.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/far_memory.h"
#include "frame/session.h"
#include "platform/bytes.h"
#include "services/data_file.h"
#include "services/file_units.h"

namespace qex {

// One record for the whole program, so just one file at a time can have its labels cached. The
// long-name and long-label searches also use its record buffer.
LabelAccessRecord LabelAccess;

// With variables back at 0, find_label_block answers "no labels" until open_labels has run again.
// The far buffer itself is not released here.
void reset_label_access() {
  LabelAccess = LabelAccessRecord{};
}

namespace {

// Byte positions inside a long-label record.
constexpr size_t LONG_LABEL_LENGTH = 4;
constexpr size_t LONG_LABEL_TEXT = 5;

// On a failed read the output keeps its earlier value, so callers must look at the result first.
int read_i16_at(int handle, int32_t position, int16_t& out) {
  std::array<uint8_t, 2> b{};
  if (read_unit_at(handle, position, b) != 0) return 1;
  out = get_i16(b.data(), 0);
  return 0;
}

int read_i32_at(int handle, int32_t position, int32_t& out) {
  std::array<uint8_t, 4> b{};
  if (read_unit_at(handle, position, b) != 0) return 1;
  out = get_i32(b.data(), 0);
  return 0;
}

// The text of a long name or long label: the clamped length's characters, the
// rest blank.
void take_long_text(std::span<const uint8_t> bytes, int16_t length, FixedText<MAX_LONG_TEXT_LENGTH>& text) {
  // The text also ends where the bytes do: a stored length of 40 with 12 bytes left in the area
  // gives 12 characters and 28 blanks.
  text.assign("");
  for (int i = 0; i < length && static_cast<size_t>(i) < bytes.size(); ++i)
    text[static_cast<size_t>(i)] = static_cast<char>(bytes[static_cast<size_t>(i)]);
}

bool in_file(int16_t v, int16_t variables) {
  return v >= 1 && v <= variables;
}

// A variable outside the table counts as having no labels.
int16_t count_of(std::span<const int16_t> counts, int16_t v) {
  return v >= 1 && static_cast<size_t>(v) <= counts.size() ? counts[static_cast<size_t>(v - 1)] : 0;
}

int32_t offset_of(std::span<const int32_t> offsets, int16_t v) {
  return v >= 1 && static_cast<size_t>(v) <= offsets.size() ? offsets[static_cast<size_t>(v - 1)] : 0;
}

// The variable whose own labels v uses, with their count; 0 when there are none.
int16_t labelled_variable(std::span<const int16_t> counts, int16_t variables, int16_t v, int16_t& k) {
  // With counts 3, -1, -2, variable 2 leads to variable 1 and k = 3, while variable 3 leads to
  // variable 2, whose own count is negative, and so to 0. In that case k stays negative, so
  // callers must go by the returned variable and not by k.
  k = in_file(v, variables) ? count_of(counts, v) : 0;
  if (k > 0) return v;
  if (k == 0) return 0;
  const int16_t j = static_cast<int16_t>(-k);
  k = in_file(j, variables) ? count_of(counts, j) : 0;
  return k > 0 ? j : 0;
}

// A block outside the value-label area cannot be read as labels: it is
// reported as a failed read.
bool label_block_readable(int32_t offset, int64_t bytes) {
  if (in_value_label_area(offset, bytes)) return true;
  report_read_error();
  return false;
}

int data_handle() {
  const int unit = Session.data_unit;
  return is_bad_unit(unit) ? -1 : FileUnits.handle(unit);
}

}  // namespace

// The sum is made in 64 bits, so a damaged offset near the 32-bit limit cannot wrap round and
// pass.
bool in_value_label_area(int32_t offset, int64_t bytes) {
  return offset >= 0 && bytes >= 0 && int64_t{offset} + bytes <= DataFileLayout.value_label_size;
}

// In an area of 100 bytes, a record at 10 has its full 45 bytes, one at 80 has 20 and one at 120
// has 0. The -1 that stands for a missing table entry gives 0 too.
int64_t long_label_record_length(int32_t table_entry, int16_t long_offset) {
  if (table_entry < 0 || long_offset < 0) return 0;
  const int64_t at = int64_t{table_entry} + long_offset;
  return std::clamp<int64_t>(DataFileLayout.long_label_size - at, 0, LONG_LABEL_RECORD_SIZE);
}

// Three tables follow each other from label_tables_offset: 2-byte counts, 4-byte block offsets and
// 4-byte long-label entries. In a file of 10 variables, variable 3 has its count at 4, its offset
// at 20 + 8 = 28 and its long-label entry at 60 + 8 = 68.
int read_label_count(int handle, int16_t variable, int16_t& count) {
  const DataFileLayoutRecord& l = DataFileLayout;
  return read_i16_at(handle, l.label_tables_offset + 2 * (variable - 1), count);
}

int read_label_offset(int handle, int16_t variable, int16_t variables, int32_t& offset) {
  const DataFileLayoutRecord& l = DataFileLayout;
  return read_i32_at(handle, l.label_tables_offset + 2 * variables + 4 * (variable - 1), offset);
}

int read_long_label_entry(int handle, int16_t variable, int16_t variables, int32_t& entry) {
  const DataFileLayoutRecord& l = DataFileLayout;
  // Set before the test, so that a file without long labels returns 0 with an entry that
  // find_long_label turns down.
  entry = -1;
  if (!l.has_long_labels) return 0;
  return read_i32_at(handle, l.label_tables_offset + 6 * variables + 4 * (variable - 1), entry);
}

int find_long_name(int handle, int16_t variable, int16_t& length, FixedText<MAX_LONG_TEXT_LENGTH>& text) {
  text.assign("");
  length = 1;
  const DataFileLayoutRecord& l = DataFileLayout;
  auto& record = LabelAccess.record;
  int32_t offset = 0;
  while (offset < l.long_name_size) {
    // A record never reaches past the area; the last one may be shorter than 43.
    const int32_t n = std::min<int32_t>(LONG_NAME_RECORD_SIZE, l.long_name_size - offset);
    // Fewer than 3 bytes cannot hold the variable number and the length byte, so the search ends
    // as not found.
    if (n < 3) break;
    // Clears what the previous record left behind, since a short last record fills just part of
    // the buffer.
    record.fill(' ');
    if (read_unit_at(handle, l.long_name_start + offset, std::span(record).first(static_cast<size_t>(n))) !=
        0)
      break;
    const int16_t stored = clamp_long_length(record[2]);
    if (get_i16(record.data(), 0) == variable) {
      take_long_text(std::span(record).subspan(3, static_cast<size_t>(n - 3)), stored, text);
      length = stored;
      return 0;
    }
    // Records are packed: one with 5 characters takes 8 bytes. The step is at least 3 even for an
    // empty name, so the search always moves on.
    offset += stored + 3;
  }
  return 1;
}

int open_labels(int handle, int16_t variables, std::span<int16_t> counts, std::span<int32_t> offsets,
                uint32_t buffer, int32_t buffer_size) {
  LabelAccess.handle = static_cast<int16_t>(handle);
  LabelAccess.variables = variables;
  LabelAccess.buffer = buffer;
  LabelAccess.buffer_size = buffer_size;
  LabelAccess.first_cached = 1;
  LabelAccess.cached_count = 0;
  LabelAccess.cached_bytes = 0;
  LabelAccess.current_count = 0;
  // The state was reset above, so after this refusal nothing counts as cached.
  if (variables < 1 || counts.size() < static_cast<size_t>(variables) ||
      offsets.size() < static_cast<size_t>(variables))
    return 1;
  // Counts and offsets lie next to each other, so one read of 6 bytes per variable fetches both.
  std::vector<uint8_t> table(static_cast<size_t>(variables) * 6);
  if (read_unit_at(handle, DataFileLayout.label_tables_offset, table) != 0) return 1;
  for (int16_t v = 0; v < variables; ++v) {
    counts[static_cast<size_t>(v)] = get_i16(table.data(), 2 * static_cast<size_t>(v));
    offsets[static_cast<size_t>(v)] =
        get_i32(table.data(), 2 * static_cast<size_t>(variables) + 4 * static_cast<size_t>(v));
  }
  // A first block larger than the buffer is no read error: its lookups answer
  // "no memory" one by one.
  return load_label_blocks(counts, offsets, 1) == 1 ? 1 : 0;
}

// Adds up the blocks of labelled variables until the next one would overflow the buffer, then
// fetches them in one stretch from the first one's offset. With a buffer of 1000 bytes and blocks
// of 400, 500 and 300, the first two are loaded.
int load_label_blocks(std::span<const int16_t> counts, std::span<const int32_t> offsets, int16_t first) {
  LabelAccessRecord& a = LabelAccess;
  // Emptied first and filled in after a good read, so a failure on the way leaves no half-loaded
  // block that looks cached.
  a.cached_count = 0;
  a.cached_bytes = 0;
  a.first_cached = first;
  // The stretch starts at the first variable that has a block of its own.
  int16_t start = first;
  while (start <= a.variables && count_of(counts, start) <= 0) ++start;
  // No labelled variable from here on is a success with nothing cached, not an error.
  if (start > a.variables) return 0;
  int32_t sum = 0;
  int16_t labelled = 0;
  for (int16_t v = start; v <= a.variables; ++v) {
    const int16_t k = count_of(counts, v);
    if (k <= 0) continue;
    const int32_t block = int32_t{k} * VALUE_LABEL_ENTRY_SIZE;
    if (sum + block > a.buffer_size) break;
    sum += block;
    ++labelled;
  }
  if (labelled == 0) return 2;
  if (!label_block_readable(offset_of(offsets, start), sum)) return 1;
  if (read_far_chunks(a.handle, a.buffer, DataFileLayout.value_label_start + offset_of(offsets, start),
                      sum) != 0)
    return 1;
  a.first_cached = start;
  a.cached_count = labelled;
  a.cached_bytes = sum;
  // Adding this to a block's file offset gives its address in the buffer: with the buffer at 5000
  // and the first block at offset 300 it is 4700, and a block at offset 420 is found at 5120.
  a.base_adjustment = static_cast<int32_t>(a.buffer) - offset_of(offsets, start);
  return 0;
}

int find_label_block(int16_t& variable, std::span<const int16_t> counts, std::span<const int32_t> offsets) {
  LabelAccessRecord& a = LabelAccess;
  int16_t k = 0;
  const int16_t v = labelled_variable(counts, a.variables, variable, k);
  if (v == 0) return 1;
  variable = v;
  const int32_t block = int32_t{k} * VALUE_LABEL_ENTRY_SIZE;
  // The block must lie whole in the loaded stretch; a file whose offsets do not
  // follow the variable order simply reloads.
  auto cached = [&] {
    // The block's distance from the start of the buffer; it is negative for a block that lies in
    // the file before the loaded stretch.
    const int64_t from = int64_t{offset_of(offsets, v)} + a.base_adjustment - static_cast<int32_t>(a.buffer);
    return v >= a.first_cached && v < a.first_cached + a.cached_count && from >= 0 &&
           from + block <= a.cached_bytes;
  };
  if (!cached()) {
    // The reload starts at v itself, so its block comes first in the buffer. A read error and a
    // block too large for the buffer both end as 2.
    if (load_label_blocks(counts, offsets, v) != 0 || !cached()) return 2;
  }
  // Set on success alone, so get_label_entry may be used just after a result of 0.
  a.current_block = static_cast<uint32_t>(offset_of(offsets, v) + a.base_adjustment);
  a.current_count = k;
  return 0;
}

int get_label_entry(int i, float& code, FixedText<LABEL_TEXT_SIZE>& label, int16_t& label_length,
                    int16_t& long_offset) {
  const LabelAccessRecord& a = LabelAccess;
  if (i < 1 || i > a.current_count) return 1;
  const std::span<uint8_t> entry = set_arg_to_linear(
      a.current_block + static_cast<uint32_t>(i - 1) * VALUE_LABEL_ENTRY_SIZE, VALUE_LABEL_ENTRY_SIZE);
  if (entry.empty()) return 1;
  code = get_f32(entry, ENTRY_CODE);
  label.assign(std::string_view(reinterpret_cast<const char*>(entry.data()) + ENTRY_LABEL, LABEL_TEXT_SIZE));
  label_length = static_cast<int16_t>(label.trimmed().size());
  long_offset = get_i16(entry, ENTRY_LONG_OFFSET);
  return 0;
}

int find_long_label(int handle, int32_t table_entry, int16_t long_offset, int16_t& length,
                    FixedText<MAX_LONG_TEXT_LENGTH>& text) {
  text.assign("");
  length = 1;
  const DataFileLayoutRecord& l = DataFileLayout;
  if (!l.has_long_labels) return 1;
  const auto n = static_cast<int32_t>(long_label_record_length(table_entry, long_offset));
  // Five bytes or fewer hold no character of the text, so there is nothing to show.
  if (n <= static_cast<int32_t>(LONG_LABEL_TEXT)) return 1;
  const int32_t at = table_entry + long_offset;
  auto& record = LabelAccess.record;
  record.fill(' ');
  if (read_unit_at(handle, l.long_label_start + at, std::span(record).first(static_cast<size_t>(n))) != 0)
    return 1;
  // The length is the stored one, at most 40, even if the area ends before the text does; the
  // missing characters are blank.
  length = clamp_long_length(record[LONG_LABEL_LENGTH]);
  take_long_text(std::span(record).subspan(LONG_LABEL_TEXT, static_cast<size_t>(n) - LONG_LABEL_TEXT), length,
                 text);
  return 0;
}

int find_value_label(float& code, FixedText<LABEL_TEXT_SIZE>& label, int16_t variable, uint8_t direction) {
  const DataFileLayoutRecord& l = DataFileLayout;
  if (!l.has_value_labels) return 1;
  const int handle = data_handle();
  const int16_t variables = Session.variable_count;
  if (!in_file(variable, variables)) return 1;
  int16_t k = 0;
  if (read_label_count(handle, variable, k) != 0) return 2;
  int16_t v = variable;
  // The reference is followed once: if the second count is negative as well, the test below ends
  // with "no labels".
  if (k < 0) {
    v = static_cast<int16_t>(-k);
    if (!in_file(v, variables)) return 1;
    if (read_label_count(handle, v, k) != 0) return 2;
  }
  if (k <= 0) return 1;
  int32_t offset = 0;
  if (read_label_offset(handle, v, variables, offset) != 0) return 2;
  const int32_t bytes = int32_t{k} * VALUE_LABEL_ENTRY_SIZE;
  if (!label_block_readable(offset, bytes)) return 2;
  uint32_t block = 0;
  // This block is separate from the LabelAccess buffer and has to be freed on each way out after
  // this point.
  if (alloc_far_block(bytes, block) != 0) return 2;
  if (read_far_chunks(handle, block, l.value_label_start + offset, bytes) != 0) {
    free_far_blocks(true);
    return 2;
  }
  const std::span<uint8_t> entries = set_arg_to_linear(block, static_cast<uint32_t>(bytes));
  bool found = false;
  for (int32_t i = 0; i < k && !entries.empty(); ++i) {
    const size_t at = static_cast<size_t>(i) * VALUE_LABEL_ENTRY_SIZE;
    const std::string_view stored(reinterpret_cast<const char*>(entries.data()) + at + ENTRY_LABEL,
                                  LABEL_TEXT_SIZE);
    if (direction) {
      // All 8 characters are compared, trailing blanks included, so the caller's label must be
      // padded in the same way.
      if (stored == label.view()) {
        code = get_f32(entries, at + ENTRY_CODE);
        found = true;
      }
    } else if (get_f32(entries, at + ENTRY_CODE) == code) {
      label.assign(stored);
      found = true;
    }
    // Among duplicate codes or labels the first entry wins.
    if (found) break;
  }
  free_far_blocks(true);
  return found ? 0 : 1;
}

// A count of 70000 is read as 32767, 32767 and 4466 bytes. A count of 0 or less reads nothing and
// succeeds; after an error the pieces already read stay in memory.
int read_far_chunks(int handle, uint32_t linear, int32_t position, int32_t count) {
  while (count > 0) {
    const int32_t chunk = std::min(count, FAR_CHUNK_BYTES);
    if (read_unit_at(handle, position, linear, chunk) != 0) return 1;
    linear += static_cast<uint32_t>(chunk);
    position += chunk;
    count -= chunk;
  }
  return 0;
}

}  // namespace qex
