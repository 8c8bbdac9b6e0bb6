// The header layout of the package's data files: where each header record, each
// label area and the data begin, from the sizes in the info record.
#include <algorithm>

#include "frame/session.h"
#include "platform/bytes.h"
#include "services/data_file.h"
#include "services/file_units.h"
#include "services/line_buffer.h"
#include "services/number_format.h"

namespace qex {

const std::array<DataFileKindName, 4> DataFileKindNames = {{
    {"RAW data    ", 8},
    {"M A T R I X ", 12},
    {"SELECT cond.", 12},
    {"TRANS/RECOD.", 12},
}};

DataFileLayoutRecord DataFileLayout;

namespace {

std::array<DataFileLayoutRecord, 9> g_unit_layouts;
DataFileLayoutRecord g_scratch_layout;

int32_t round_to_block(int32_t x) {
  return ((x - 1) / HEADER_ALIGN + 1) * HEADER_ALIGN;
}

}  // namespace

const DataFileKindName* data_file_kind_name(int32_t kind) {
  // The kind comes from the file: any 32-bit value, tested before it is used as an index.
  if (kind < KIND_RAW_DATA || kind > KIND_TRANSFORMATION) return nullptr;
  return &DataFileKindNames[static_cast<size_t>(kind - KIND_RAW_DATA)];
}

DataFileLayoutRecord& unit_layout(int unit) {
  if (is_bad_unit(unit)) {
    g_scratch_layout = DataFileLayoutRecord{};
    return g_scratch_layout;
  }
  return g_unit_layouts[static_cast<size_t>(unit - 1)];
}

void reset_data_file_layouts() {
  DataFileLayout = DataFileLayoutRecord{};
  g_unit_layouts.fill(DataFileLayoutRecord{});
  g_scratch_layout = DataFileLayoutRecord{};
}

void compute_header_layout(DataFileLayoutRecord& layout, int16_t variables) {
  const int32_t v = variables;
  const int32_t s = layout.value_size;
  layout.has_long_names = layout.long_name_size > 0;
  layout.has_value_labels = layout.value_label_size > 0;
  layout.has_long_labels = layout.long_label_size > 0;
  layout.has_case_names = layout.case_name_length > 0;
  layout.double_precision = s == 8;
  // Each variable has a name (8), a format (2) and a missing-data code (s);
  // value labels add two directory entries, the count and the offset tables;
  // long labels one more entry and their offset table of v + 1 entries.
  int32_t tables = (s + 10) * v + FIXED_HEADER_BYTES;
  int32_t header_end = tables;
  if (layout.has_value_labels) {
    tables += 4;
    header_end += 6 * v + 4;
    if (layout.has_long_labels) {
      tables += 2;
      header_end += 4 * v + 6;
    }
  }
  layout.label_tables_offset = static_cast<int16_t>(tables);
  layout.long_name_start = static_cast<int16_t>(header_end);
  layout.value_label_start = layout.long_name_start + layout.long_name_size;
  layout.long_label_start = layout.value_label_start + layout.value_label_size;
  layout.data_start = round_to_block(layout.long_label_start + layout.long_label_size);
}

int64_t raw_data_start(const DataFileLayoutRecord& layout, int16_t variables) {
  // Where the header records end depends only on which areas there are.
  DataFileLayoutRecord head = layout;
  head.long_name_size = 0;
  head.value_label_size = layout.value_label_size > 0 ? 1 : 0;
  head.long_label_size = layout.long_label_size > 0 ? 1 : 0;
  compute_header_layout(head, variables);
  const int64_t end = int64_t{head.long_name_start} + layout.long_name_size + layout.value_label_size +
                      layout.long_label_size;
  return ((end - 1) / HEADER_ALIGN + 1) * HEADER_ALIGN;
}

void compute_header_layout(int16_t variables) {
  compute_header_layout(DataFileLayout, variables);
}

void layout_from_info(DataFileLayoutRecord& layout, std::span<const uint8_t> info, int16_t variables) {
  layout.long_name_size = static_cast<int16_t>(get_i32(info, INFO_LONG_NAME_SIZE));
  layout.value_label_size = get_i32(info, INFO_VALUE_LABEL_SIZE);
  layout.long_label_size = get_i32(info, INFO_LONG_LABEL_SIZE);
  layout.case_name_length = static_cast<int16_t>(get_i32(info, INFO_CASE_NAME_LENGTH));
  compute_header_layout(layout, variables);
}

void layout_from_info(std::span<const uint8_t> info, int16_t variables) {
  layout_from_info(DataFileLayout, info, variables);
}

void layout_to_info(DataFileLayoutRecord& layout, int16_t variables, std::span<uint8_t> info) {
  set_i32(info, INFO_LONG_NAME_SIZE, layout.long_name_size);
  set_i32(info, INFO_VALUE_LABEL_SIZE, layout.value_label_size);
  set_i32(info, INFO_LONG_LABEL_SIZE, layout.long_label_size);
  set_i32(info, INFO_CASE_NAME_LENGTH, layout.case_name_length);
  compute_header_layout(layout, variables);
}

void layout_to_info(int16_t variables, std::span<uint8_t> info) {
  layout_to_info(DataFileLayout, variables, info);
}

void list_header_records(const DataFileLayoutRecord& layout, int32_t kind, int16_t variables,
                         int16_t value_size, int16_t& count, std::span<int16_t> directory) {
  const int v = variables;
  const int s = value_size;
  std::array<int16_t, MAX_HEADER_RECORDS> entries{};
  int n = 0;
  auto add = [&](int length) { entries[static_cast<size_t>(n++)] = static_cast<int16_t>(length); };
  add(INFO_RECORD_SIZE);
  add(HEADER_TEXT_SIZE);
  if (kind == KIND_RAW_DATA) {
    add(VARIABLE_NAME_SIZE * v);
    add(2 * v);
    add(s * v);
    if (layout.has_value_labels) {
      add(2 * v);
      add(4 * v);
      if (layout.has_long_labels) add(4 * v + 4);
    }
  } else if (kind == KIND_MATRIX) {
    add(VARIABLE_NAME_SIZE * v);
    add(2 * v);
    add(2 * v);
    add(s * v);
  } else if (kind != KIND_SELECTION && kind != KIND_TRANSFORMATION) {
    add(VARIABLE_NAME_SIZE * v);
    add(2 * v);
    std::copy_n(entries.begin(), std::min<size_t>(4, directory.size()), directory.begin());
    return;
  }
  std::copy_n(entries.begin(), std::min<size_t>(static_cast<size_t>(n), directory.size()), directory.begin());
  count = static_cast<int16_t>(n);
}

void list_header_records(int32_t kind, int16_t variables, int16_t value_size, int16_t& count,
                         std::span<int16_t> directory) {
  list_header_records(DataFileLayout, kind, variables, value_size, count, directory);
}

int32_t align_header_size(std::span<const int16_t> directory, int n) {
  int32_t size = PREAMBLE_SIZE + 2 * n;
  // An absent record (length 0 or less) takes no room, and must not take any
  // away from the records that are there.
  for (int i = 0; i < n && i < static_cast<int>(directory.size()); ++i)
    size += std::max<int32_t>(directory[static_cast<size_t>(i)], 0);
  return round_to_block(size);
}

bool is_output_open() {
  if (Session.output_mode == 2) return FileUnits.handle(UNIT_OUTPUT_FILE) > 0;
  if (Session.output_mode == 3) return FileUnits.handle(UNIT_PRINTER) > 0;
  return false;
}

int32_t case_record_length(const DataFileLayoutRecord& layout, int16_t variables) {
  return std::max<int32_t>(layout.case_name_length, 0) + int32_t{variables} * layout.value_size;
}

int32_t case_record_position(const DataFileLayoutRecord& layout, int16_t variables, int32_t case_number) {
  return layout.data_start + (case_number - 1) * case_record_length(layout, variables);
}

int read_case_name_field(int unit) {
  if (is_bad_unit(unit)) return 1;
  const int length = unit_layout(unit).case_name_length;
  if (length <= 0) return 0;
  if (length > MAX_CASE_NAME_LENGTH) return 1;
  // The name goes into the print line; the unit reader moves the unit's
  // position on by the name's length, so the values follow from there.
  const int column = std::clamp<int>(FieldFormat.column, 1, LINE_COLUMNS);
  std::span<uint8_t> target = LineBuffer.columns(column, length);
  FileUnits.byte_count = length;
  if (static_cast<int>(target.size()) < length) {
    // The name runs past the print line: keep what fits, skip the rest.
    std::array<uint8_t, MAX_CASE_NAME_LENGTH> name{};
    if (read_unit_block(unit, std::span(name).first(static_cast<size_t>(length))) != 0) return 1;
    std::copy_n(name.begin(), target.size(), target.begin());
    return 0;
  }
  return read_unit_block(unit, target) == 0 ? 0 : 1;
}

}  // namespace qex
