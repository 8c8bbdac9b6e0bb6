#pragma once
// Four single-precision lanes for the long loops over rows of reals: every
// lane does exactly the scalar operations of one element, with the same
// rounding (the compiler's generic vectors, so the code builds for any
// processor; the build keeps products and sums apart, never fused).
#include <bit>
#include <cstdint>
#include <cstring>

namespace qex {

typedef float FourFloats __attribute__((vector_size(16)));
typedef int32_t FourInts __attribute__((vector_size(16)));

inline FourFloats four_of(float x) {
  return FourFloats{x, x, x, x};
}

// Four reals from 16 bytes as they lie, and back.
inline FourFloats load_four(const uint8_t* bytes) {
  FourFloats x;
  std::memcpy(&x, bytes, sizeof x);
  return x;
}
inline void store_four(uint8_t* bytes, FourFloats x) {
  std::memcpy(bytes, &x, sizeof x);
}

// Lane by lane: a where take is all ones, else b (take from a comparison).
inline FourFloats lanes_where(FourInts take, FourFloats a, FourFloats b) {
  return std::bit_cast<FourFloats>((std::bit_cast<FourInts>(a) & take) |
                                   (std::bit_cast<FourInts>(b) & ~take));
}

// fabs of each lane: the sign bit cleared.
inline FourFloats lanes_fabs(FourFloats x) {
  return std::bit_cast<FourFloats>(std::bit_cast<FourInts>(x) & INT32_MAX);
}

// True when any lane of a comparison holds.
inline bool any_lane(FourInts m) {
  return (m[0] | m[1] | m[2] | m[3]) != 0;
}

}  // namespace qex
