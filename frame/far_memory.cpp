/*
 * Copies, exchanges and sorts bytes in the arena and in the program's own buffers. The copy and
 * swap routines resolve addresses and compare sizes before the first byte moves, then hand raw
 * pointers to a small byte loop, so a refused call changes nothing. The sort keeps its records in
 * place and works through copy_from_linear and swap_linear.
 */
#include "frame/far_memory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace qex {
namespace {

// Byte loops on purpose, never memcpy or memmove: overlapping copies must see
// the bytes they have just written, as the DOS string moves did.
void forward(const uint8_t* from, uint8_t* to, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) to[i] = from[i];
}

void backward(const uint8_t* from, uint8_t* to, uint32_t n) {
  // The counter runs from n down to 1 and is lowered inside the index, because an unsigned counter
  // tested for i >= 0 would never end.
  for (uint32_t i = n; i > 0; --i) to[i - 1] = from[i - 1];
}

void exchange(uint8_t* a, uint8_t* b, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) std::swap(a[i], b[i]);
}

bool fits(size_t size, uint32_t n) {
  return n <= size;
}

}  // namespace

// A refused range and n = 0 both give an empty span, so a caller has to compare the size with what
// it asked for.
std::span<uint8_t> set_arg_to_linear(uint32_t linear, uint32_t n) {
  uint8_t* p = arena().resolve(linear, n);
  return p ? std::span<uint8_t>(p, n) : std::span<uint8_t>();
}

bool copy_from_linear(std::span<uint8_t> destination, uint32_t linear, uint32_t n) {
  // A count of 0 succeeds before the address is looked at, so even an address outside the arena is
  // accepted.
  if (n == 0) return true;
  const uint8_t* from = arena().resolve(linear, n);
  if (from == nullptr || !fits(destination.size(), n)) return false;
  forward(from, destination.data(), n);
  return true;
}

bool copy_to_linear(std::span<const uint8_t> source, uint32_t linear, uint32_t n) {
  if (n == 0) return true;
  uint8_t* to = arena().resolve(linear, n);
  if (to == nullptr || !fits(source.size(), n)) return false;
  forward(source.data(), to, n);
  return true;
}

bool copy_linear_backward(uint32_t source, uint32_t destination, uint32_t n) {
  if (n == 0) return true;
  const uint8_t* from = arena().resolve(source, n);
  uint8_t* to = arena().resolve(destination, n);
  if (from == nullptr || to == nullptr) return false;
  backward(from, to, n);
  return true;
}

bool copy_bytes(std::span<const uint8_t> source, std::span<uint8_t> destination, uint32_t n) {
  if (!fits(source.size(), n) || !fits(destination.size(), n)) return false;
  forward(source.data(), destination.data(), n);
  return true;
}

bool copy_bytes_backward(std::span<const uint8_t> source, std::span<uint8_t> destination, uint32_t n) {
  if (!fits(source.size(), n) || !fits(destination.size(), n)) return false;
  backward(source.data(), destination.data(), n);
  return true;
}

bool copy_bytes(FarPtr source, FarPtr destination, uint32_t n) {
  return copy_linear(source.linear(), destination.linear(), n);
}

bool swap_linear(uint32_t first, uint32_t second, uint32_t n) {
  if (n == 0) return true;
  uint8_t* a = arena().resolve(first, n);
  uint8_t* b = arena().resolve(second, n);
  if (a == nullptr || b == nullptr) return false;
  exchange(a, b, n);
  return true;
}

bool swap_far_linear(std::span<uint8_t> buffer, uint32_t linear, uint32_t n) {
  if (n == 0) return true;
  uint8_t* b = arena().resolve(linear, n);
  if (b == nullptr || !fits(buffer.size(), n)) return false;
  exchange(buffer.data(), b, n);
  return true;
}

bool swap_bytes(std::span<uint8_t> first, std::span<uint8_t> second, uint32_t n) {
  if (!fits(first.size(), n) || !fits(second.size(), n)) return false;
  exchange(first.data(), second.data(), n);
  return true;
}

// A Shell sort whose gap starts at n and is halved before each of its
// log2(n) passes, so the last pass (gap 1) is a plain insertion sort.
void sort_far_records(int32_t n, uint32_t base, int32_t size) {
  if (n <= 0 || size <= 0) return;
  const uint32_t record = static_cast<uint32_t>(size);
  // Product and sum are made in 64 bits so that they cannot wrap. The comparison with ARENA_BYTES
  // comes first because the resolve call narrows the same values to 32 bits.
  const uint64_t table_bytes = uint64_t{static_cast<uint32_t>(n)} * record;
  if (uint64_t{base} + record + table_bytes > ARENA_BYTES ||
      arena().resolve(base + record, static_cast<uint32_t>(table_bytes)) == nullptr)
    return;
  // Only the record's own bytes take part in the key: a record shorter than 12
  // characters must not be ordered by its neighbour's.
  const uint32_t key = std::min(record, SORT_KEY_LENGTH);
  auto at = [&](int32_t k) { return base + static_cast<uint32_t>(k) * record; };

  // The factor turns a natural logarithm into one of base 2. For n = 8 the product falls just
  // short of 3, and the small addend keeps the cast from giving 2; the gaps are then 4, 2 and 1.
  // For n = 1 there is no pass.
  const int passes = static_cast<int>(std::log(static_cast<double>(n)) * 1.4426950 + 0.00001);
  int32_t gap = n;
  for (int pass = 0; pass < passes; ++pass) {
    gap /= 2;
    // With n = 5 and gap 2, i runs from 1 to 3 and starts with the pairs 1 and 3, 2 and 4, 3 and
    // 5. As j stays above 0, the unused record at base is never touched.
    for (int32_t i = 1; i <= n - gap; ++i) {
      for (int32_t j = i; j > 0; j -= gap) {
        std::array<uint8_t, SORT_KEY_LENGTH> upper{}, lower{};
        copy_from_linear(upper, at(j + gap), key);
        copy_from_linear(lower, at(j), key);
        // Equal keys stop the inner loop, so duplicates are not exchanged with each other, though
        // the wider gaps can still change their order.
        if (!std::lexicographical_compare(upper.begin(), upper.begin() + key, lower.begin(),
                                          lower.begin() + key))
          break;
        swap_linear(at(j + gap), at(j), record);
      }
    }
  }
}

}  // namespace qex
