/*
 * Turns table positions into memory addresses or store element numbers, with
 * ArrayStoreControl.in_memory choosing the road on each access. Single-element accessors check the
 * index and note a fault when WorkArray cannot serve it. The run functions hand out a pointer to a
 * whole stretch or nullptr, on which the caller goes back to the single-element accessors. Indices
 * count from 1 here and from 0 in the store, hence the repeated minus 1. The flag and the element
 * limit must be settled before any table is filled, since switching the flag moves no data.
 */
#include "modules/cluster/element_accessors.h"

#include <bit>
#include <cstring>

#include "modules/cluster/array_store.h"

namespace qex {

ArrayStoreControlRecord ArrayStoreControl;

namespace {

// Read as a 32-bit real this pattern is a NaN, so a refused real read spreads through arithmetic
// instead of passing for a number.
constexpr uint32_t UNDEFINED_BITS = 0xFFFFFFFFu;

// The 1-based index of (i, j), or 0 when it lies outside every table.
int32_t element_index(int32_t i, int32_t j, int32_t m) {
  // With m = 10, element (3, 2) has index 22. The product is taken in 64 bits so that it cannot
  // wrap. Only the final index is checked: with the same m, (1, 12) is simply (2, 2).
  const int64_t index = (int64_t{i} - 1) * m + j;
  return index < 1 || index > INT32_MAX ? 0 : static_cast<int32_t>(index);
}

// The byte of element `index` (from 1) of a table in WorkArray, or nullptr
// when the index passes the element limit or the table's room.
uint8_t* memory_element(const WorkTable& table, int32_t index, uint32_t element_bytes) {
  uint8_t* base = work_array_bytes();
  // Two bounds apply: the element limit shared by the tables and the table's own capacity. Index 0
  // from element_index is refused here too.
  if (base == nullptr || index < 1 || index > ArrayStoreControl.element_limit || index > table.capacity) {
    note_access_fault();
    return nullptr;
  }
  return base + table.offset + static_cast<uint32_t>(index - 1) * element_bytes;
}

}  // namespace

namespace {

// The run in WorkArray, or nullptr when any of it passes the element limit or
// the table's room (no fault is noted: the caller falls back to the accessors,
// which note it).
uint8_t* memory_run(const WorkTable& table, int32_t first, int32_t count, uint32_t element_bytes = 4) {
  uint8_t* base = work_array_bytes();
  // The last element decides whether the run fits: first = 9 with count = 4 reaches 12. A run that
  // fits only in part is refused whole.
  const int64_t last = int64_t{first} + count - 1;
  if (base == nullptr || first < 1 || count < 1 || last > ArrayStoreControl.element_limit ||
      last > table.capacity)
    return nullptr;
  return base + table.offset + static_cast<uint32_t>(first - 1) * element_bytes;
}

int32_t row_start(int32_t i, int32_t m) {
  // Row 3 with m = 10 starts at 21 and ends at 30. The end must fit 32 bits as well; 0 means there
  // is no such row.
  const int64_t first = (int64_t{i} - 1) * m + 1;
  return i < 1 || m < 1 || first + m - 1 > INT32_MAX ? 0 : static_cast<int32_t>(first);
}

}  // namespace

const uint8_t* real_elements_for_reading(const WorkTable& table, int32_t first, int32_t count, int k) {
  if (ArrayStoreControl.in_memory != 0) return memory_run(table, first, count);
  // The array number k matters only on the store road.
  return first < 1 ? nullptr : store_elements_for_reading(k, first - 1, count);
}

uint8_t* real_elements_for_writing(const WorkTable& table, int32_t first, int32_t count, int k) {
  if (ArrayStoreControl.in_memory != 0) return memory_run(table, first, count);
  return first < 1 ? nullptr : store_elements_for_writing(k, first - 1, count);
}

uint8_t* real_elements_for_updating(const WorkTable& table, int32_t first, int32_t count, int k) {
  // The read request comes first because updating needs elements that are already held, while a
  // write request alone would count them as held whatever they contain. The pointer returned is
  // the one from the write request.
  if (real_elements_for_reading(table, first, count, k) == nullptr) return nullptr;
  return real_elements_for_writing(table, first, count, k);
}

ShortRun short_elements_for_writing(const WorkTable& table, int32_t first, int32_t count, int k) {
  // The width travels with the pointer, since the same 16-bit element takes 2 bytes in WorkArray
  // and 4 in the store.
  if (ArrayStoreControl.in_memory != 0) return ShortRun{memory_run(table, first, count, 2), 2};
  return ShortRun{first < 1 ? nullptr : store_elements_for_writing(k, first - 1, count), 4};
}

ShortRun short_elements_for_updating(const WorkTable& table, int32_t first, int32_t count, int k) {
  if (ArrayStoreControl.in_memory != 0) return ShortRun{memory_run(table, first, count, 2), 2};
  // An empty ShortRun tests false, so callers can check it like a null pointer.
  if (first < 1 || store_elements_for_reading(k, first - 1, count) == nullptr) return ShortRun{};
  return ShortRun{store_elements_for_writing(k, first - 1, count), 4};
}

const uint8_t* real_row_for_reading(const WorkTable& table, int32_t i, int32_t m, int k) {
  const int32_t first = row_start(i, m);
  return first == 0 ? nullptr : real_elements_for_reading(table, first, m, k);
}

uint8_t* real_row_for_updating(const WorkTable& table, int32_t i, int32_t m, int k) {
  const int32_t first = row_start(i, m);
  return first == 0 ? nullptr : real_elements_for_updating(table, first, m, k);
}

uint8_t* real_row_for_writing(const WorkTable& table, int32_t i, int32_t m, int k) {
  const int32_t first = row_start(i, m);
  return first == 0 ? nullptr : real_elements_for_writing(table, first, m, k);
}

int32_t effective_element_limit(int32_t driver_limit) {
  // A forced limit of 500 replaces a driver's 8000; zero or a negative value leaves the driver's
  // own. The result is only returned, not put into element_limit.
  return ArrayStoreControl.forced_limit > 0 ? ArrayStoreControl.forced_limit : driver_limit;
}

uint32_t get_element_bits(const WorkTable& table, int32_t i, int32_t j, int32_t m, int k) {
  const int32_t index = element_index(i, j, m);
  uint32_t bits = UNDEFINED_BITS;
  if (ArrayStoreControl.in_memory != 0) {
    const uint8_t* p = memory_element(table, index, 4);
    // memcpy keeps the access valid whatever the alignment or type of the stored bytes. After a
    // refusal the undefined pattern is returned.
    if (p != nullptr) std::memcpy(&bits, p, 4);
    return bits;
  }
  get_store_element(bits, index - 1, k);
  return bits;
}

void put_element_bits(uint32_t bits, const WorkTable& table, int32_t i, int32_t j, int32_t m, int k) {
  const int32_t index = element_index(i, j, m);
  if (ArrayStoreControl.in_memory != 0) {
    uint8_t* p = memory_element(table, index, 4);
    // A refused write drops the value; the noted fault is its only trace.
    if (p != nullptr) std::memcpy(p, &bits, 4);
    return;
  }
  put_store_element(bits, index - 1, k);
}

float get_real_element(const WorkTable& table, int32_t i, int32_t j, int32_t m, int k) {
  return std::bit_cast<float>(get_element_bits(table, i, j, m, k));
}

void put_real_element(float value, const WorkTable& table, int32_t i, int32_t j, int32_t m, int k) {
  put_element_bits(std::bit_cast<uint32_t>(value), table, i, j, m, k);
}

float get_real_difference(const WorkTable& ta, int32_t ia, int32_t ja, int32_t ma, int ka,
                          const WorkTable& tb, int32_t ib, int32_t jb, int32_t mb, int kb) {
  // Reading into locals fixes the order, a before b, which the operands of a single expression
  // would not guarantee. Each value is already copied if the second read moves a store window.
  const float a = get_real_element(ta, ia, ja, ma, ka);
  const float b = get_real_element(tb, ib, jb, mb, kb);
  return a - b;
}

float get_real_sum(const WorkTable& ta, int32_t ia, int32_t ja, int32_t ma, int ka, const WorkTable& tb,
                   int32_t ib, int32_t jb, int32_t mb, int kb) {
  const float a = get_real_element(ta, ia, ja, ma, ka);
  const float b = get_real_element(tb, ib, jb, mb, kb);
  return a + b;
}

int16_t get_short_element(const WorkTable& table, int32_t i, int32_t j, int32_t m, int k) {
  const int32_t index = element_index(i, j, m);
  if (ArrayStoreControl.in_memory != 0) {
    const uint8_t* p = memory_element(table, index, 2);
    // A refused read gives 0 here, not the undefined pattern, so only the noted fault tells it
    // from a real zero.
    int16_t value = 0;
    if (p != nullptr) std::memcpy(&value, p, 2);
    return value;
  }
  uint32_t bits = 0;
  get_store_element(bits, index - 1, k);
  return static_cast<int16_t>(bits & 0xFFFFu);
}

void put_short_element(int16_t value, const WorkTable& table, int32_t i, int32_t j, int32_t m, int k) {
  const int32_t index = element_index(i, j, m);
  if (ArrayStoreControl.in_memory != 0) {
    uint8_t* p = memory_element(table, index, 2);
    if (p != nullptr) std::memcpy(p, &value, 2);
    return;
  }
  // Widened with its sign: -2 is stored as 0xFFFFFFFE, and get_short_element takes the low half
  // 0xFFFE back to -2.
  put_store_element(static_cast<uint32_t>(static_cast<int32_t>(value)), index - 1, k);
}

void get_tree_row(int32_t r, std::span<uint8_t, TREE_ROW_WIDTH> row, int k) {
  if (ArrayStoreControl.in_memory != 0) {
    uint8_t* base = work_array_bytes();
    // Rows are checked against the table's capacity alone, not the element limit. A refused read
    // gives a row of blanks.
    if (base == nullptr || r < 1 || r > WA_TREE_ROWS.capacity) {
      note_access_fault();
      std::memset(row.data(), ' ', row.size());
      return;
    }
    std::memcpy(row.data(), base + WA_TREE_ROWS.offset + static_cast<uint32_t>(r - 1) * TREE_ROW_WIDTH,
                row.size());
    return;
  }
  std::array<uint8_t, TREE_ROW_STORE_ELEMENTS * 4> slice{};
  // Rows start 72 elements apart although only 18 are used: row 3 takes elements 144 to 161,
  // counted from 0.
  const int32_t first = TREE_ROW_STORE_STRIDE * (r - 1);
  if (const uint8_t* held = store_elements_for_reading(k, first, TREE_ROW_STORE_ELEMENTS); held != nullptr) {
    std::memcpy(row.data(), held, row.size());
    return;
  }
  // Without a window holding the whole row, it is collected element by element. The 18 elements
  // make 72 bytes, of which the last two are not part of the row.
  for (int32_t t = 0; t < TREE_ROW_STORE_ELEMENTS; ++t) {
    uint32_t bits = 0;
    get_store_element(bits, first + t, k);
    std::memcpy(slice.data() + t * 4, &bits, 4);
  }
  std::memcpy(row.data(), slice.data(), row.size());
}

void put_tree_row(int32_t r, std::span<const uint8_t, TREE_ROW_WIDTH> row, int k) {
  if (ArrayStoreControl.in_memory != 0) {
    uint8_t* base = work_array_bytes();
    if (base == nullptr || r < 1 || r > WA_TREE_ROWS.capacity) {
      note_access_fault();
      return;
    }
    std::memcpy(base + WA_TREE_ROWS.offset + static_cast<uint32_t>(r - 1) * TREE_ROW_WIDTH, row.data(),
                row.size());
    return;
  }
  // The zero fill gives the two bytes behind the 70 characters a fixed value; copying 72 bytes
  // straight from the row would read past its end.
  std::array<uint8_t, TREE_ROW_STORE_ELEMENTS * 4> slice{};
  std::memcpy(slice.data(), row.data(), row.size());
  const int32_t first = TREE_ROW_STORE_STRIDE * (r - 1);
  if (uint8_t* room = store_elements_for_writing(k, first, TREE_ROW_STORE_ELEMENTS); room != nullptr) {
    std::memcpy(room, slice.data(), slice.size());
    return;
  }
  // The fallback stores the same 18 elements one at a time, so either road leaves the same bytes.
  for (int32_t t = 0; t < TREE_ROW_STORE_ELEMENTS; ++t) {
    uint32_t bits = 0;
    std::memcpy(&bits, slice.data() + t * 4, 4);
    put_store_element(bits, first + t, k);
  }
}

void reset_array_store_control() {
  // This also clears a noted fault and any forced limit, so a limit to be forced must be set after
  // the reset.
  ArrayStoreControl = ArrayStoreControlRecord{};
}

}  // namespace qex
