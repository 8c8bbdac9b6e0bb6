#pragma once
#include <cstdint>

namespace qex {

// The kinds of the package's data file, at byte 4 of its preamble.
inline constexpr int32_t KIND_RAW_DATA = -9876;
inline constexpr int32_t KIND_MATRIX = -9875;
inline constexpr int32_t KIND_SELECTION = -9874;
inline constexpr int32_t KIND_TRANSFORMATION = -9873;

}  // namespace qex
