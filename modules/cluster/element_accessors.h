#pragma once
// The element accessors through which all analysis code reaches the large
// tables of the cluster module: from WorkArray while the tables lie there,
// else from the arrays of the virtual array store.  Indices count from 1; the
// element (i, j) of a matrix with row length m has index (i - 1) x m + j.
//
// A driver decides where the tables lie from their real sizes before it
// touches any of them.  While they lie in WorkArray an index past the element
// limit (or past the table's room) is an error, never a move to the store: the
// access is refused, counted in access_fault, and the driver reports it.
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "modules/cluster/work_array.h"

namespace qex {

inline constexpr int32_t ELEMENT_LIMIT_DATA = 8000;
inline constexpr int32_t ELEMENT_LIMIT_MATRIX = 10000;
// Elements per tree row in the store: 18 hold the row's 70 characters.
inline constexpr int32_t TREE_ROW_STORE_STRIDE = 72;
inline constexpr int32_t TREE_ROW_STORE_ELEMENTS = 18;

struct ArrayStoreControlRecord {
  uint8_t in_memory = 1;
  // The store arrays of the distance matrix, the member lists, the step member
  // table and the tree rows.
  std::array<int16_t, 4> array_numbers{2, 3, 4, 5};
  int32_t element_limit = ELEMENT_LIMIT_DATA;
  // Set by an access that no table could serve.
  uint8_t access_fault = 0;
  // When above 0, the drivers take it as their element limit (a smaller limit
  // sends small problems through the store).
  int32_t forced_limit = 0;
};
extern ArrayStoreControlRecord ArrayStoreControl;

// The limit a driver works with: its own, unless one is forced.
int32_t effective_element_limit(int32_t driver_limit);

// An element's 4 bytes as they lie (for values kept in two elements).
uint32_t get_element_bits(const WorkTable& table, int32_t i, int32_t j, int32_t m, int k);
void put_element_bits(uint32_t bits, const WorkTable& table, int32_t i, int32_t j, int32_t m, int k);
float get_real_element(const WorkTable& table, int32_t i, int32_t j, int32_t m, int k);
void put_real_element(float value, const WorkTable& table, int32_t i, int32_t j, int32_t m, int k);
// Element a minus element b, and their sum, each read as get_real_element.
float get_real_difference(const WorkTable& ta, int32_t ia, int32_t ja, int32_t ma, int ka,
                          const WorkTable& tb, int32_t ib, int32_t jb, int32_t mb, int kb);
float get_real_sum(const WorkTable& ta, int32_t ia, int32_t ja, int32_t ma, int ka, const WorkTable& tb,
                   int32_t ib, int32_t jb, int32_t mb, int kb);
// `count` 32-bit elements from index `first` (from 1) of a table as one run
// of memory, when they can be served so: from WorkArray while the tables lie
// there (within the element limit and the table's room), or from the store
// window that holds all of them.  nullptr when they cannot: the element
// accessors must serve them.  Reading and writing through the run is exactly
// what the element accessors would do (for writing the elements then count as
// held; for updating they must be held already).  The run stays good until the
// next store routine that moves the array's window or redefines the arrays.
const uint8_t* real_elements_for_reading(const WorkTable& table, int32_t first, int32_t count, int k);
uint8_t* real_elements_for_writing(const WorkTable& table, int32_t first, int32_t count, int k);
uint8_t* real_elements_for_updating(const WorkTable& table, int32_t first, int32_t count, int k);
// Row i of a matrix with row length m, elements (i, 1) .. (i, m), the same way.
const uint8_t* real_row_for_reading(const WorkTable& table, int32_t i, int32_t m, int k);
uint8_t* real_row_for_updating(const WorkTable& table, int32_t i, int32_t m, int k);
uint8_t* real_row_for_writing(const WorkTable& table, int32_t i, int32_t m, int k);
// Element j (from 1) of such a run.
inline float run_element(const uint8_t* run, int32_t j) {
  float x;
  std::memcpy(&x, run + static_cast<size_t>(j - 1) * 4, 4);
  return x;
}
inline void set_run_element(uint8_t* run, int32_t j, float x) {
  std::memcpy(run + static_cast<size_t>(j - 1) * 4, &x, 4);
}

// A run of 16-bit elements served the same way: two bytes each in WorkArray,
// one 4-byte element each in the store (its low 16 bits; written widened).
struct ShortRun {
  uint8_t* bytes = nullptr;
  uint32_t width = 0;
  explicit operator bool() const { return bytes != nullptr; }
  int16_t get(int32_t e) const {  // e from 1
    if (width == 2) {
      int16_t v;
      std::memcpy(&v, bytes + static_cast<size_t>(e - 1) * 2, 2);
      return v;
    }
    uint32_t bits;
    std::memcpy(&bits, bytes + static_cast<size_t>(e - 1) * 4, 4);
    return static_cast<int16_t>(bits & 0xFFFFu);
  }
  void set(int32_t e, int16_t v) const {
    if (width == 2) {
      std::memcpy(bytes + static_cast<size_t>(e - 1) * 2, &v, 2);
      return;
    }
    const uint32_t bits = static_cast<uint32_t>(static_cast<int32_t>(v));
    std::memcpy(bytes + static_cast<size_t>(e - 1) * 4, &bits, 4);
  }
  // Elements from .. from + count - 1 copied to to .. to + count - 1; the two
  // stretches lie apart.  Short stretches (most lists of a joining hold a
  // few members) go in two overlapping 8-byte moves.
  void copy(int32_t to, int32_t from, int32_t count) const {
    uint8_t* target = bytes + static_cast<size_t>(to - 1) * width;
    const uint8_t* source = bytes + static_cast<size_t>(from - 1) * width;
    const size_t size = count > 0 ? static_cast<size_t>(count) * width : 0;
    if (size >= 8 && size <= 16) {
      uint64_t head, tail;
      std::memcpy(&head, source, 8);
      std::memcpy(&tail, source + size - 8, 8);
      std::memcpy(target, &head, 8);
      std::memcpy(target + size - 8, &tail, 8);
    } else if (size >= 4 && size < 8) {
      uint32_t head, tail;
      std::memcpy(&head, source, 4);
      std::memcpy(&tail, source + size - 4, 4);
      std::memcpy(target, &head, 4);
      std::memcpy(target + size - 4, &tail, 4);
    } else if (size == 2) {
      std::memcpy(target, source, 2);
    } else if (size > 0) {
      std::memcpy(target, source, size);
    }
  }
  // Elements 1 .. count set to 0 (all bytes zero in either width).
  void clear(int32_t count) const {
    if (count > 0) std::memset(bytes, 0, static_cast<size_t>(count) * width);
  }
};
ShortRun short_elements_for_writing(const WorkTable& table, int32_t first, int32_t count, int k);
ShortRun short_elements_for_updating(const WorkTable& table, int32_t first, int32_t count, int k);

// 16-bit elements: in WorkArray two bytes each, in the store one element each.
int16_t get_short_element(const WorkTable& table, int32_t i, int32_t j, int32_t m, int k);
void put_short_element(int16_t value, const WorkTable& table, int32_t i, int32_t j, int32_t m, int k);
// Tree row r (from 1), 70 characters.
void get_tree_row(int32_t r, std::span<uint8_t, TREE_ROW_WIDTH> row, int k);
void put_tree_row(int32_t r, std::span<const uint8_t, TREE_ROW_WIDTH> row, int k);

// The four store arrays named in ArrayStoreControl.
inline int distance_array() {
  return ArrayStoreControl.array_numbers[0];
}
inline int member_list_array() {
  return ArrayStoreControl.array_numbers[1];
}
inline int step_member_array() {
  return ArrayStoreControl.array_numbers[2];
}
inline int tree_row_array() {
  return ArrayStoreControl.array_numbers[3];
}

// Start values of the record.
void reset_array_store_control();

}  // namespace qex
