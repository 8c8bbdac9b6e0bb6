#pragma once
// Far memory as the programs pass it around: 20-bit linear addresses
// (segment * 16 + offset) into the arena, and copies and exchanges of bytes
// between such addresses and the programs' own buffers.
//
// Copies follow the DOS string moves exactly: a forward copy whose destination
// lies just above its source replicates bytes (copying 0..9 to 1..10 fills 1..10
// with the byte at 0), which some callers use to fill; the backward forms copy
// from the last byte and so shift overlapping bytes intact.  n = 0 copies nothing.
// A range that does not lie in the arena (or a count beyond a buffer) moves
// nothing and gives false.
#include <cstdint>
#include <span>

#include "platform/arena.h"

namespace qex {

inline uint32_t far_to_linear(FarPtr ptr) {
  return ptr.linear();
}
// The normalised far pointer (segment = address div 16, offset = address mod 16).
inline FarPtr linear_to_far(uint32_t linear) {
  return FarPtr::from_linear(linear);
}
// The n bytes of far memory at a linear address, as an array a routine can work
// on; empty when they do not lie in the arena.
std::span<uint8_t> set_arg_to_linear(uint32_t linear, uint32_t n);

bool copy_from_linear(std::span<uint8_t> destination, uint32_t linear, uint32_t n);
bool copy_to_linear(std::span<const uint8_t> source, uint32_t linear, uint32_t n);
// copy_linear (source, destination, n), the forward copy, is the arena's own.
bool copy_linear_backward(uint32_t source, uint32_t destination, uint32_t n);
// Between buffers that may overlap (parts of one record): a source and a
// destination of one buffer are given as spans into it.
bool copy_bytes(std::span<const uint8_t> source, std::span<uint8_t> destination, uint32_t n);
bool copy_bytes_backward(std::span<const uint8_t> source, std::span<uint8_t> destination, uint32_t n);
// Between far buffers given by far pointers.
bool copy_bytes(FarPtr source, FarPtr destination, uint32_t n);

bool swap_linear(uint32_t first, uint32_t second, uint32_t n);
bool swap_far_linear(std::span<uint8_t> buffer, uint32_t linear, uint32_t n);
bool swap_bytes(std::span<uint8_t> first, std::span<uint8_t> second, uint32_t n);

// Sorts n records of `size` bytes in far memory into ascending byte order of
// their first 12 characters (of all of a shorter record).  Records are counted
// from 1: record k starts at base + k * size, so base lies one record below the
// first.  A table that does not lie in the arena is left alone.
inline constexpr uint32_t SORT_KEY_LENGTH = 12;
void sort_far_records(int32_t n, uint32_t base, int32_t size);

}  // namespace qex
