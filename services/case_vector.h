#pragma once
// One case as the analyses receive it, and the routines every analysis uses to
// reach its values in the precision of the data file in use.
//
// A CaseVector is an 8-byte case-number slot followed by the values of all
// variables of the file in file order, s bytes each (s = 4 or 8, the value size
// of DataFileLayout).  Elements are counted in s-byte steps from the start of
// the vector, so the slot is two elements in single precision and one in
// double precision: variable v is element v + 2 or element v + 1.  While a
// selection condition is in force the last s bytes of the slot hold the case
// number, which then stands as one element directly before variable 1.
//
// Callers that think in variables should use the variable forms, which do the
// counting of the slot for them.
#include <array>
#include <cstdint>
#include <span>

#include "services/data_file.h"

namespace qex {

inline constexpr int CASE_NUMBER_SLOT_BYTES = 8;
inline constexpr int CASE_VECTOR_BYTES = CASE_NUMBER_SLOT_BYTES + 8 * MAX_FILE_VARIABLES;

struct CaseVector {
  std::array<uint8_t, CASE_VECTOR_BYTES> bytes{};

  operator std::span<uint8_t>() { return bytes; }              // NOLINT: passed as a vector everywhere
  operator std::span<const uint8_t>() const { return bytes; }  // NOLINT
};

// The missing-data marker: 8 bytes all set, then 8 zero bytes.  The
// single-precision marker is the 32-bit all-ones pattern in its bytes 5-8,
// the double-precision marker the 64-bit all-ones pattern in bytes 1-8.
// Result tables and graphs mark missing cells with it.
struct MissingDataValueRecord {
  std::array<uint8_t, 16> bytes;

  // The marker's s bytes for a value size of 4 or 8.
  std::span<const uint8_t> marker(int value_size) const;
  float single_value() const;
  double double_value() const;
};
extern const MissingDataValueRecord MissingDataValue;

// The value size of the data in use (4 or 8).  These few are asked for each
// value of each case, so they are inline.
inline int case_value_size() {
  return DataFileLayout.value_size == 8 ? 8 : 4;
}

// (k - 1) * s + 1: the byte position (from 1) of element k.
inline int get_value_offset(int k) {
  return (k - 1) * case_value_size() + 1;
}
// The element that holds variable v: v + 2 in single precision, v + 1 in double.
inline int get_variable_element(int v) {
  return v + CASE_NUMBER_SLOT_BYTES / case_value_size();
}
// The element of the case number (V0) in the slot: 2 in single precision, 1 in double.
inline int get_case_number_element() {
  return CASE_NUMBER_SLOT_BYTES / case_value_size();
}

// The vector seen from the case number in its slot, as the selection
// condition sees it: element 1 is V0, element v + 1 variable v.
std::span<const uint8_t> view_from_case_number(std::span<const uint8_t> vector);

// Element k as s bytes.  An element that does not lie wholly inside the
// vector is neither read nor written.
void store_case_value(std::span<const uint8_t> value, std::span<uint8_t> vector, int k);
void fetch_case_value(std::span<uint8_t> destination, std::span<const uint8_t> vector, int k);
void copy_case_value(std::span<const uint8_t> source, int i, std::span<uint8_t> destination, int j);

// Element k as a number: a single-precision value is widened keeping its
// missing-data code.  An element outside the vector gives the double marker.
double get_case_element(std::span<const uint8_t> vector, int k);

// The s bytes of element k, or none when they do not lie wholly inside the
// vector.
template <class Byte>
std::span<Byte> case_element_bytes(std::span<Byte> vector, int k) {
  const int s = case_value_size();
  if (k < 1) return {};
  const size_t start = static_cast<size_t>(k - 1) * static_cast<size_t>(s);
  if (start > vector.size() || vector.size() - start < static_cast<size_t>(s)) return {};
  return vector.subspan(start, static_cast<size_t>(s));
}

// The same by variable number.
void fetch_variable_value(std::span<uint8_t> destination, std::span<const uint8_t> vector, int v);
inline std::span<const uint8_t> variable_value_bytes(std::span<const uint8_t> vector, int v) {
  return case_element_bytes(vector, get_variable_element(v));
}
void store_variable_value(std::span<const uint8_t> value, std::span<uint8_t> vector, int v);
double get_variable_value(std::span<const uint8_t> vector, int v);

}  // namespace qex
