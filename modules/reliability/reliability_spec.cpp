/*
 * Holds the module's four settings records and gives access to two name tables laid end to end in
 * the work area. Each access looks up the work area again, so no pointer is kept between calls.
 * Resetting the records leaves the names in the work area as they are.
 */
#include "modules/reliability/reliability_spec.h"

#include <algorithm>

#include "frame/module_frame.h"

namespace qex {

ReliabilitySpecRecord ReliabilitySpec;
ReliabilityOptionsRecord ReliabilityOptions;
HalfListsAndCodesRecord HalfListsAndCodes;
ReliabilityArraysRecord ReliabilityArrays;

namespace {

constexpr size_t NAME_TABLE_BYTES = static_cast<size_t>(VARIABLE_NAME_SIZE) * MAX_ITEMS;

std::span<uint8_t> work_part(size_t offset) {
  uint8_t* base = module_work_bytes();
  // The span is empty unless the whole table fits, so callers need to test only for empty.
  if (base == nullptr || ModuleFrame.work_bytes < offset + NAME_TABLE_BYTES) return {};
  return {base + offset, NAME_TABLE_BYTES};
}

}  // namespace

std::span<uint8_t> item_name_table() {
  return work_part(0);
}

std::span<uint8_t> pool_name_table() {
  return work_part(NAME_TABLE_BYTES);
}

FixedText<VARIABLE_NAME_SIZE> item_name(int i) {
  FixedText<VARIABLE_NAME_SIZE> name;
  const std::span<uint8_t> table = item_name_table();
  if (i < 1 || i > MAX_ITEMS || table.empty()) return name;
  std::copy_n(table.begin() + (i - 1) * VARIABLE_NAME_SIZE, VARIABLE_NAME_SIZE, name.data());
  return name;
}

void set_item_name(int i, std::span<const uint8_t> name) {
  const std::span<uint8_t> table = item_name_table();
  if (i < 1 || i > MAX_ITEMS || table.empty()) return;
  uint8_t* to = table.data() + (i - 1) * VARIABLE_NAME_SIZE;
  // Blanks go in first so that a shorter name leaves nothing of the old one; a longer name is cut.
  std::fill_n(to, VARIABLE_NAME_SIZE, ' ');
  std::copy_n(name.begin(), std::min<size_t>(name.size(), VARIABLE_NAME_SIZE), to);
}

void reset_reliability_records() {
  ReliabilitySpec = ReliabilitySpecRecord{};
  ReliabilityOptions = ReliabilityOptionsRecord{};
  HalfListsAndCodes = HalfListsAndCodesRecord{};
  ReliabilityArrays = ReliabilityArraysRecord{};
}

}  // namespace qex
