/*
 * Owns the module's single work block: its linear address and its byte pointer are set together on
 * success, and the address functions give 0 until then. The two power exponents are stored inside
 * the block as 16-bit numbers.
 */
#include "modules/cluster/work_array.h"

#include <cstring>

#include "frame/dos_primitives.h"
#include "modules/cluster/element_accessors.h"
#include "platform/arena.h"
#include "platform/bytes.h"

namespace qex {

namespace {

uint32_t g_linear = 0;

}  // namespace

// Read by the tables' inline accessors.
uint8_t* work_array_detail::bytes = nullptr;

int init_cluster_work_array() {
  // Both are cleared first, so a failed call leaves no old block in use.
  g_linear = 0;
  work_array_detail::bytes = nullptr;
  DosError.code = 0;
  // The size is requested in 16-byte units; end_of rounds TOTAL up to a multiple of 16, so nothing
  // is cut off.
  const uint32_t linear = alloc_dos_memory(static_cast<int32_t>(work_layout::TOTAL / 16));
  if (linear == 0) {
    DosError.code = 0;
    return 1;
  }
  uint8_t* bytes = arena().resolve(linear, work_layout::TOTAL);
  if (bytes == nullptr) return 1;
  std::memset(bytes, 0, work_layout::TOTAL);
  g_linear = linear;
  work_array_detail::bytes = bytes;
  // This must follow the pointer assignment, because the setter does nothing while the pointer is
  // null.
  set_power_exponents(2, 2);
  return 0;
}

uint32_t work_array_linear() {
  return g_linear;
}

uint32_t work_array_end() {
  return g_linear == 0 ? 0 : g_linear + work_layout::TOTAL;
}

uint32_t work_table_linear(const WorkTable& table) {
  return g_linear == 0 ? 0 : g_linear + table.offset;
}

void note_access_fault() {
  ArrayStoreControl.access_fault = 1;
}

int16_t power_exponent_p() {
  return work_array_detail::bytes == nullptr
             ? 2
             : get_i16(work_array_detail::bytes, work_layout::POWER_EXPONENTS);
}

int16_t power_exponent_r() {
  return work_array_detail::bytes == nullptr
             ? 2
             : get_i16(work_array_detail::bytes, work_layout::POWER_EXPONENTS + 2);
}

void set_power_exponents(int16_t p, int16_t r) {
  if (work_array_detail::bytes == nullptr) return;
  set_le<int16_t>(work_array_detail::bytes, work_layout::POWER_EXPONENTS, p);
  set_le<int16_t>(work_array_detail::bytes, work_layout::POWER_EXPONENTS + 2, r);
}

}  // namespace qex
