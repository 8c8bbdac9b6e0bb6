/*
 * Reads and writes the elements of a case vector in the value size of the data file in use. The
 * element routines find their bytes through case_element_bytes, which gives an empty span for an
 * element outside the vector: copies are then dropped, and a numeric read gives the missing-data
 * marker. The variable forms only turn a variable number into an element number, so the value size
 * in DataFileLayout must match the vector's contents.
 */
#include "services/case_vector.h"

#include <algorithm>
#include <bit>

#include "platform/bytes.h"
#include "services/number_format.h"

namespace qex {

const MissingDataValueRecord MissingDataValue = {
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}};

// A size other than 8 gets the four bytes from index 4 on, the same ones single_value reads.
std::span<const uint8_t> MissingDataValueRecord::marker(int value_size) const {
  return value_size == 8 ? std::span(bytes).first(8) : std::span(bytes).subspan(4, 4);
}

float MissingDataValueRecord::single_value() const {
  return get_f32(bytes.data(), 4);
}

double MissingDataValueRecord::double_value() const {
  return get_f64(bytes.data(), 0);
}

std::span<const uint8_t> view_from_case_number(std::span<const uint8_t> vector) {
  // Single precision skips 4 bytes and double precision none, which makes the case number element
  // 1.
  const size_t skip = static_cast<size_t>(CASE_NUMBER_SLOT_BYTES - case_value_size());
  return skip <= vector.size() ? vector.subspan(skip) : std::span<const uint8_t>{};
}

void store_case_value(std::span<const uint8_t> value, std::span<uint8_t> vector, int k) {
  std::span<uint8_t> target = case_element_bytes(vector, k);
  // A longer value is accepted and its extra bytes ignored: the case reader passes an 8-byte
  // buffer even for a 4-byte number.
  if (target.empty() || value.size() < target.size()) return;
  std::copy_n(value.begin(), target.size(), target.begin());
}

void fetch_case_value(std::span<uint8_t> destination, std::span<const uint8_t> vector, int k) {
  std::span<const uint8_t> source = case_element_bytes(vector, k);
  // The destination keeps its old contents when the element or the room for it is lacking.
  if (source.empty() || destination.size() < source.size()) return;
  std::copy(source.begin(), source.end(), destination.begin());
}

void copy_case_value(std::span<const uint8_t> source, int i, std::span<uint8_t> destination, int j) {
  std::span<const uint8_t> from = case_element_bytes(source, i);
  std::span<uint8_t> to = case_element_bytes(destination, j);
  if (from.empty() || to.empty()) return;
  // Both vectors may be one and the same.
  std::array<uint8_t, 8> value{};
  std::copy(from.begin(), from.end(), value.begin());
  std::copy_n(value.begin(), to.size(), to.begin());
}

double get_case_element(std::span<const uint8_t> vector, int k) {
  std::span<const uint8_t> source = case_element_bytes(vector, k);
  if (source.empty()) return MissingDataValue.double_value();
  // Single-precision codes must keep their pattern: a plain cast of the
  // 32-bit marker is not the 64-bit marker.
  if (source.size() == 4) return widen_single_value(get_f32(source.data(), 0));
  return get_f64(source.data(), 0);
}

void fetch_variable_value(std::span<uint8_t> destination, std::span<const uint8_t> vector, int v) {
  // Variable 3 in single precision is element 5, the bytes from index 16 on.
  fetch_case_value(destination, vector, get_variable_element(v));
}

void store_variable_value(std::span<const uint8_t> value, std::span<uint8_t> vector, int v) {
  store_case_value(value, vector, get_variable_element(v));
}

double get_variable_value(std::span<const uint8_t> vector, int v) {
  return get_case_element(vector, get_variable_element(v));
}

}  // namespace qex
