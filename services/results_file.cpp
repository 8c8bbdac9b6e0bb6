/*
 * Builds the header of a new data file from chosen input variables and new ones, and copies the
 * label areas that belong to the chosen ones. create_results_file drives the work: it checks its
 * arguments, fills the new tables, reads labels from the input, sets the sizes in the layout, then
 * creates the file and writes the label areas behind the header. The caller first parks the new
 * variables at the end of the tables with set_results_variable. DataFileLayout, Session and
 * FileUnits are shared state that this changes, so a caller still needing the input's layout must
 * bracket the work with save_restore_layout.
 */
#include "services/results_file.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "frame/prompts.h"
#include "frame/session.h"
#include "platform/bytes.h"
#include "services/file_units.h"
#include "services/number_format.h"
#include "services/value_labels.h"

namespace qex {

namespace {

// Shown both for arguments that do not fit together and for a file that would outgrow 32-bit
// positions.
constexpr int MESSAGE_INTERNAL_ERROR = 11;

// A single slot: a second save overwrites the first, so saves do not nest.
DataFileLayoutRecord g_saved_layout;

// What one chosen variable brings along: its label entries and the stretch
// of long labels they point into, copied as they stand in the input.
struct CarriedLabels {
  // Stays 0, with both vectors empty, for a variable without labels; long_block can also be empty
  // while entries is not.
  int16_t count = 0;
  std::vector<uint8_t> entries;
  std::vector<uint8_t> long_block;
};

// Entries are numbered from 1: entry 3 of size 8 is bytes 16 to 23. A number outside the table
// gives an empty span, which arguments_valid uses as its range test.
std::span<const uint8_t> entry_of(std::span<const uint8_t> table, int entry, int size) {
  const size_t at = static_cast<size_t>((entry - 1) * size);
  if (entry < 1 || at + static_cast<size_t>(size) > table.size()) return {};
  return table.subspan(at, static_cast<size_t>(size));
}

// Leaves the table as it is, without a message, when the entry lies outside it or the source is
// too short; callers check their numbers beforehand.
void copy_entry(std::span<uint8_t> table, int entry, int size, std::span<const uint8_t> from) {
  const size_t at = static_cast<size_t>((entry - 1) * size);
  if (entry < 1 || at + static_cast<size_t>(size) > table.size() || from.size() < static_cast<size_t>(size))
    return;
  std::copy_n(from.begin(), size, table.begin() + static_cast<std::ptrdiff_t>(at));
}

// The bytes at a position of the input file; false after a failed read
// (reported) or a break.
bool read_input(int handle, int64_t position, std::span<uint8_t> bytes) {
  // An area of size zero counts as read, so callers need no special case for it.
  if (bytes.empty()) return true;
  // The sum is made in 64 bits because positions come from offsets stored in the file; only a
  // stretch ending at or below 2147483647 can be passed on as a 32-bit position.
  if (position < 0 || position + static_cast<int64_t>(bytes.size()) > std::numeric_limits<int32_t>::max()) {
    report_read_error();
    return false;
  }
  return read_unit_at(handle, static_cast<int32_t>(position), bytes) == 0;
}

// Label tables that point outside their areas are damage in the file: they
// are reported as the failed read they would be.
bool damaged() {
  // The result is false each time, so that a caller can report and fail in one return statement.
  report_read_error();
  return false;
}

// The input's three label tables, by input variable.
bool read_label_tables(int handle, const DataFileLayoutRecord& in, int16_t v, bool with_long,
                       ResultsFileTables& tables) {
  const size_t n = static_cast<size_t>(v);
  // Three tables lie end to end: 2-byte counts, 4-byte label offsets, and 4-byte long-label
  // offsets with one entry more than there are variables. For v = 10 they start at bytes 0, 20 and
  // 60 and end at 104.
  std::vector<uint8_t> bytes(6 * n + (with_long ? 4 * n + 4 : 0));
  if (!read_input(handle, in.label_tables_offset, bytes)) return false;
  for (size_t i = 0; i < n; ++i) {
    tables.input_label_counts[i] = get_i16(bytes.data(), 2 * i);
    tables.input_label_offsets[i] = get_i32(bytes.data(), 2 * n + 4 * i);
  }
  // Runs to n inclusive for the closing entry; without long labels the table is zeroed, not left
  // from an earlier call.
  for (size_t i = 0; i <= n; ++i)
    tables.input_long_offsets[i] = with_long ? get_i32(bytes.data(), 6 * n + 4 * i) : 0;
  return true;
}

// The labels of input variable var: those of the variable its negative count
// names when that one has labels of its own (one reference is followed, as the
// label readers do), else none.
bool read_carried_labels(int handle, const DataFileLayoutRecord& in, int16_t v, bool with_long, int16_t var,
                         const ResultsFileTables& tables, CarriedLabels& out) {
  out = CarriedLabels{};
  int16_t source = var;
  int16_t count = tables.input_label_counts[static_cast<size_t>(var - 1)];
  // A count of -7 means "see variable 7". A reference to the variable itself or beyond v gives no
  // labels, and so does one to a variable whose own count is negative.
  if (count < 0) {
    source = static_cast<int16_t>(-count);
    count = source >= 1 && source <= v && source != var
                ? tables.input_label_counts[static_cast<size_t>(source - 1)]
                : int16_t{0};
  }
  // Having no labels is a success with an empty result, not a read failure.
  if (count <= 0) return true;

  const int64_t offset = tables.input_label_offsets[static_cast<size_t>(source - 1)];
  const int64_t size = int64_t{VALUE_LABEL_ENTRY_SIZE} * count;
  // Checked before the vector is sized, so a damaged offset is reported without a read outside the
  // label area.
  if (offset < 0 || offset + size > in.value_label_size) return damaged();
  out.count = count;
  out.entries.resize(static_cast<size_t>(size));
  if (!read_input(handle, in.value_label_start + offset, out.entries)) return false;
  if (!with_long) return true;

  // The block runs from the variable's long-label offset to the end of the
  // long label that lies furthest into it.
  int32_t furthest = -1;
  // Offsets in the entries count from the start of the variable's own block. That is why entries
  // can be copied unchanged: only the block's start, kept in long_offsets, differs in the new
  // file. Negative offsets leave furthest at -1, meaning no long label.
  for (int16_t e = 0; e < count; ++e)
    furthest = std::max<int32_t>(
        furthest,
        get_i16(out.entries.data(), static_cast<size_t>(e) * VALUE_LABEL_ENTRY_SIZE + ENTRY_LONG_OFFSET));
  if (furthest < 0) return true;
  const int64_t start = tables.input_long_offsets[static_cast<size_t>(source - 1)];
  // The five-byte head of the furthest label must lie inside the area before its length byte can
  // be read.
  if (start < 0 || start + furthest + 5 > in.long_label_size) return damaged();
  std::array<uint8_t, 5> head{};
  if (!read_input(handle, in.long_label_start + start + furthest, head)) return false;
  // The fifth head byte is the length of what follows it: with furthest = 40 and a length byte of
  // 20 the block is 65 bytes.
  const int64_t length = int64_t{furthest} + 5 + head[4];
  if (start + length > in.long_label_size) return damaged();
  out.long_block.resize(static_cast<size_t>(length));
  return read_input(handle, in.long_label_start + start, out.long_block);
}

// The records of the input's long-name area whose variables are chosen, each
// renumbered by its position in the new file, closed up in their order.
bool carry_long_names(int handle, const DataFileLayoutRecord& in, int16_t k, std::span<const int16_t> chosen,
                      std::vector<uint8_t>& area) {
  // A negative size is taken as an empty area.
  std::vector<uint8_t> input(static_cast<size_t>(std::max<int16_t>(in.long_name_size, 0)));
  if (!read_input(handle, in.long_name_start, input)) return false;
  // A record is a 2-byte variable number, a length byte and that many bytes of name.
  for (size_t o = 0; o + 3 <= input.size();) {
    const size_t length = input[o + 2];
    // A record running past the area ends the scan; those before it are kept.
    if (o + 3 + length > input.size()) break;
    const int16_t var = get_i16(input.data(), o);
    // The search does not stop at the first match, so a variable chosen twice gets a record for
    // each position. With chosen = {5, 2}, a record of variable 5 becomes 1 and one of variable 2
    // becomes 2.
    for (int16_t p = 1; p <= k; ++p) {
      if (chosen[static_cast<size_t>(p - 1)] != var) continue;
      const size_t at = area.size();
      area.insert(area.end(), input.begin() + static_cast<std::ptrdiff_t>(o),
                  input.begin() + static_cast<std::ptrdiff_t>(o + 3 + length));
      set_i16(area.data(), at, p);
    }
    o += 3 + length;
  }
  return true;
}

bool write_at(int unit, int64_t position, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return true;  // an empty write would cut the file
  // Position and length go in through FileUnits, so both must be set before the write.
  FileUnits.position(unit) = static_cast<int32_t>(position);
  FileUnits.byte_count = static_cast<int32_t>(bytes.size());
  return write_unit_checked(unit, bytes) == 0;
}

// Everything later steps rely on is tested here, before any table or session setting is changed.
bool arguments_valid(int input_unit, int16_t k, std::span<const int16_t> chosen,
                     std::span<const uint8_t> names, std::span<const uint8_t> missing,
                     std::span<const uint8_t> formats, int output_unit, int16_t t, int16_t v, int s,
                     std::span<const uint8_t> header_text) {
  if (is_bad_unit(input_unit) || is_bad_unit(output_unit) || input_unit == output_unit) return false;
  if (k < 0 || t < 0 || k + t < 1 || k + t > MAX_FILE_VARIABLES || chosen.size() < static_cast<size_t>(k))
    return false;
  if ((s != 4 && s != 8) || header_text.size() < HEADER_TEXT_SIZE) return false;
  // With only new variables the input's tables and value size do not matter, though the input unit
  // must still be valid and differ from the output unit.
  if (k == 0) return true;
  // Missing codes are copied byte for byte, so both files need the same value size.
  if (v < 1 || v > MAX_FILE_VARIABLES || unit_layout(input_unit).value_size != s) return false;
  for (int16_t p = 0; p < k; ++p) {
    const int16_t var = chosen[static_cast<size_t>(p)];
    // Ensures that the copies from the input tables find each entry; copy_entry would otherwise
    // skip one silently.
    if (var < 1 || var > v || entry_of(names, var, VARIABLE_NAME_SIZE).empty() ||
        entry_of(missing, var, s).empty() || entry_of(formats, var, 2).empty())
      return false;
  }
  return true;
}

}  // namespace

void set_results_variable(ResultsFileTables& tables, int p, std::string_view name, uint8_t width,
                          uint8_t decimals, std::span<const uint8_t> missing_code) {
  if (p < 1 || p > MAX_FILE_VARIABLES) return;
  const size_t at = static_cast<size_t>(p - 1);
  // A short name is filled with blanks and a long one cut to the field.
  for (size_t i = 0; i < VARIABLE_NAME_SIZE; ++i)
    tables.names[at * VARIABLE_NAME_SIZE + i] = i < name.size() ? static_cast<uint8_t>(name[i]) : ' ';
  tables.formats[2 * at] = width;
  tables.formats[2 * at + 1] = decimals;
  // The code's own length sets the spacing: entry 3 starts at byte 8 for 4-byte codes and at byte
  // 16 for 8-byte codes. It must therefore match the new file's value size, or create_results_file
  // looks for it elsewhere.
  const size_t s = std::min<size_t>(missing_code.size(), 8);
  std::copy_n(missing_code.begin(), s, tables.missing.begin() + static_cast<std::ptrdiff_t>(at * s));
}

void create_results_file(int input_unit, int16_t k, std::span<const int16_t> chosen,
                         std::span<const uint8_t> input_names, std::span<const uint8_t> input_missing,
                         std::span<const uint8_t> input_formats, int16_t& input_variables, int output_unit,
                         std::string_view file_name, int16_t t, ResultsFileTables& tables, int16_t& status,
                         std::span<const uint8_t> header_text, int32_t cases) {
  // Set first, so that each early return below reports failure.
  status = -1;
  // Taken before Session.variable_count is overwritten with the new total.
  input_variables = Session.variable_count;
  const int16_t v = input_variables;
  const int s = DataFileLayout.value_size;
  if (!arguments_valid(input_unit, k, chosen, input_names, input_missing, input_formats, output_unit, t, v, s,
                       header_text)) {
    beep_times(1);
    show_numbered_message(MESSAGE_INTERNAL_ERROR);
    return;
  }
  const int16_t total = static_cast<int16_t>(k + t);
  Session.variable_count = total;

  // The chosen variables from the input's tables, the new ones moved behind them.
  for (int16_t p = 1; p <= k; ++p) {
    // As k + t is at most the table size, entries 1 to k cannot reach the new variables parked at
    // the end.
    const int16_t var = chosen[static_cast<size_t>(p - 1)];
    copy_entry(tables.names, p, VARIABLE_NAME_SIZE, entry_of(input_names, var, VARIABLE_NAME_SIZE));
    copy_entry(tables.formats, p, 2, entry_of(input_formats, var, 2));
    copy_entry(tables.missing, p, s, entry_of(input_missing, var, s));
  }
  // With k = 5 and t = 2, entries 299 and 300 move to 6 and 7. The target is never above the
  // source, so going upwards overwrites only entries already moved.
  for (int16_t i = 1; i <= t; ++i) {
    const int from = MAX_FILE_VARIABLES - t + i;
    const int to = k + i;
    if (from == to) continue;
    std::array<uint8_t, 8> code{};
    std::copy_n(entry_of(tables.missing, from, s).begin(), s, code.begin());
    copy_entry(tables.names, to, VARIABLE_NAME_SIZE,
               std::span<const uint8_t>(tables.names)
                   .subspan(static_cast<size_t>((from - 1) * VARIABLE_NAME_SIZE), VARIABLE_NAME_SIZE));
    copy_entry(tables.formats, to, 2, std::span<const uint8_t>(tables.formats).subspan(2 * (from - 1), 2));
    copy_entry(tables.missing, to, s, code);
  }

  // Labels come along only where the caller keeps them and the input has them.
  const DataFileLayoutRecord in = unit_layout(input_unit);
  const int handle = FileUnits.handle(input_unit);
  const bool with_names = k > 0 && DataFileLayout.has_long_names != 0 && in.has_long_names != 0;
  const bool with_labels = k > 0 && DataFileLayout.has_value_labels != 0 && in.has_value_labels != 0;
  // Long labels are reached through the value-label entries, so they cannot come along without
  // them.
  const bool with_long = with_labels && DataFileLayout.has_long_labels != 0 && in.has_long_labels != 0;

  std::vector<uint8_t> long_names;
  std::vector<CarriedLabels> carried(static_cast<size_t>(k));
  // Cleared for each call, since the caller's tables may hold values from an earlier file.
  tables.label_counts.fill(0);
  tables.label_offsets.fill(0);
  tables.long_offsets.fill(0);
  // Running totals double as the next variable's offset: with blocks of 3 and 2 entries the
  // offsets are 0 and 3 entries, and the total is 5. They are kept in 64 bits and clamped only
  // when stored, so the limit check below still sees the true sums.
  int64_t label_bytes = 0, long_bytes = 0;
  if (with_labels) {
    if (!read_label_tables(handle, in, v, with_long, tables)) return;
    for (int16_t p = 1; p <= k; ++p) {
      CarriedLabels& c = carried[static_cast<size_t>(p - 1)];
      if (!read_carried_labels(handle, in, v, with_long, chosen[static_cast<size_t>(p - 1)], tables, c))
        return;
      const size_t at = static_cast<size_t>(p - 1);
      tables.label_counts[at] = c.count;
      tables.label_offsets[at] = static_cast<int32_t>(std::min<int64_t>(label_bytes, INT32_MAX));
      tables.long_offsets[at] = static_cast<int32_t>(std::min<int64_t>(long_bytes, INT32_MAX));
      label_bytes += static_cast<int64_t>(c.entries.size());
      long_bytes += static_cast<int64_t>(c.long_block.size());
    }
    // The new variables (no labels) and the closing entry stand at the end.
    for (int p = k + 1; p <= total + 1; ++p)
      tables.long_offsets[static_cast<size_t>(p - 1)] =
          static_cast<int32_t>(std::min<int64_t>(long_bytes, INT32_MAX));
    if (!with_long) tables.long_offsets.fill(0);
  }
  if (with_names && !carry_long_names(handle, in, k, chosen, long_names)) return;

  // From here on DataFileLayout describes the new file; the sizes must be in it before the data
  // start is computed.
  DataFileLayoutRecord& out = DataFileLayout;
  out.value_size = static_cast<int16_t>(s);
  out.long_name_size = static_cast<int16_t>(long_names.size());
  out.value_label_size = static_cast<int32_t>(std::min<int64_t>(label_bytes, INT32_MAX));
  out.long_label_size = static_cast<int32_t>(std::min<int64_t>(long_bytes, INT32_MAX));
  if (raw_data_start(out, total) > std::numeric_limits<int32_t>::max() ||
      label_bytes > std::numeric_limits<int32_t>::max() || long_bytes > std::numeric_limits<int32_t>::max()) {
    beep_times(1);
    show_numbered_message(MESSAGE_INTERNAL_ERROR);
    return;
  }
  compute_header_layout(total);

  // The header records: the directory follows from the new file's flags.
  const size_t n = static_cast<size_t>(total);
  // The record list holds views of these buffers, which must outlive the create_data_file call.
  std::array<uint8_t, INFO_RECORD_SIZE> info{};
  std::array<uint8_t, HEADER_TEXT_SIZE> text{};
  std::copy_n(header_text.begin(), HEADER_TEXT_SIZE, text.begin());
  std::vector<uint8_t> counts(2 * n), offsets(4 * n), long_table(4 * n + 4);
  for (size_t i = 0; i < n; ++i) {
    set_i16(counts.data(), 2 * i, tables.label_counts[i]);
    set_i32(offsets.data(), 4 * i, tables.label_offsets[i]);
  }
  for (size_t i = 0; i <= n; ++i) set_i32(long_table.data(), 4 * i, tables.long_offsets[i]);
  HeaderRecordBuffers records{};
  records[0] = info;
  records[1] = text;
  records[2] = std::span(tables.names).first(VARIABLE_NAME_SIZE * n);
  records[3] = std::span(tables.formats).first(2 * n);
  // Missing codes are packed at the value size, so only the first s x n bytes are in use.
  records[4] = std::span(tables.missing).first(static_cast<size_t>(s) * n);
  records[5] = counts;
  records[6] = offsets;
  records[7] = long_table;
  std::array<int16_t, MAX_HEADER_RECORDS> directory{};
  int16_t record_count = 0;
  // The user has agreed to replace a file of the name.
  int16_t create_status = OVERWRITE_EXISTING;
  if (create_data_file(output_unit, KIND_RAW_DATA, cases, total, file_name, "", 0, static_cast<int16_t>(s),
                       record_count, directory, records, create_status) != 0)
    return;

  // The label areas behind the header, then the filler up to the data start.
  std::vector<uint8_t> areas(long_names);
  for (const CarriedLabels& c : carried) areas.insert(areas.end(), c.entries.begin(), c.entries.end());
  for (const CarriedLabels& c : carried) areas.insert(areas.end(), c.long_block.begin(), c.long_block.end());
  areas.resize(static_cast<size_t>(out.data_start - out.long_name_start), 0);
  if (!write_at(output_unit, out.long_name_start, areas)) {
    abandon_unit(output_unit);
    return;
  }
  // The first case is written here.
  FileUnits.position(output_unit) = out.data_start;
  status = 0;
}

// Any value size other than 8 is treated as 4 bytes; a span too short for the value is left
// untouched.
void convert_to_file_precision(float value, std::span<uint8_t> out) {
  if (DataFileLayout.value_size == 8) {
    if (out.size() >= 8) set_f64(out.data(), 0, widen_single_value(value));
  } else if (out.size() >= 4) {
    set_f32(out.data(), 0, value);
  }
}

// A restore only makes sense after a save, since before that the slot holds a default record.
void save_restore_layout(int flag) {
  if (flag == 0)
    g_saved_layout = DataFileLayout;
  else
    DataFileLayout = g_saved_layout;
}

}  // namespace qex
