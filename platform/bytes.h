#pragma once
// Little-endian fields in byte records.  The programs keep their records as byte
// arrays with fields at fixed offsets, many of them unaligned, exactly as they lie
// in DOS memory and in the files; a field is read and written through these
// helpers, never by casting the record to a packed structure.  Values are moved
// with memcpy, so reals keep their bit patterns (the all-bits-set missing marker
// and the display codes are NaNs and must survive a read and a write unchanged).
//
// Each helper comes for a raw pointer and for a span; the offset is in bytes from
// the start.  The span forms check the field lies inside the span in debug builds.
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace qex {

static_assert(std::endian::native == std::endian::little, "record fields are stored in host byte order");

template <class T>
inline T get_le(const uint8_t* bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

template <class T>
inline void set_le(uint8_t* bytes, size_t offset, T value) {
  std::memcpy(bytes + offset, &value, sizeof value);
}

template <class T>
inline T get_le(std::span<const uint8_t> bytes, size_t offset) {
  assert(offset <= bytes.size() && sizeof(T) <= bytes.size() - offset);
  return get_le<T>(bytes.data(), offset);
}

template <class T>
inline void set_le(std::span<uint8_t> bytes, size_t offset, T value) {
  assert(offset <= bytes.size() && sizeof(T) <= bytes.size() - offset);
  set_le<T>(bytes.data(), offset, value);
}

inline uint8_t get_u8(const uint8_t* b, size_t off) {
  return b[off];
}
inline int8_t get_i8(const uint8_t* b, size_t off) {
  return get_le<int8_t>(b, off);
}
inline uint16_t get_u16(const uint8_t* b, size_t off) {
  return get_le<uint16_t>(b, off);
}
inline int16_t get_i16(const uint8_t* b, size_t off) {
  return get_le<int16_t>(b, off);
}
inline uint32_t get_u32(const uint8_t* b, size_t off) {
  return get_le<uint32_t>(b, off);
}
inline int32_t get_i32(const uint8_t* b, size_t off) {
  return get_le<int32_t>(b, off);
}
inline float get_f32(const uint8_t* b, size_t off) {
  return get_le<float>(b, off);
}
inline double get_f64(const uint8_t* b, size_t off) {
  return get_le<double>(b, off);
}

inline void set_u8(uint8_t* b, size_t off, uint8_t v) {
  b[off] = v;
}
inline void set_i8(uint8_t* b, size_t off, int8_t v) {
  set_le<int8_t>(b, off, v);
}
inline void set_u16(uint8_t* b, size_t off, uint16_t v) {
  set_le<uint16_t>(b, off, v);
}
inline void set_i16(uint8_t* b, size_t off, int16_t v) {
  set_le<int16_t>(b, off, v);
}
inline void set_u32(uint8_t* b, size_t off, uint32_t v) {
  set_le<uint32_t>(b, off, v);
}
inline void set_i32(uint8_t* b, size_t off, int32_t v) {
  set_le<int32_t>(b, off, v);
}
inline void set_f32(uint8_t* b, size_t off, float v) {
  set_le<float>(b, off, v);
}
inline void set_f64(uint8_t* b, size_t off, double v) {
  set_le<double>(b, off, v);
}

inline uint8_t get_u8(std::span<const uint8_t> b, size_t off) {
  return get_le<uint8_t>(b, off);
}
inline int8_t get_i8(std::span<const uint8_t> b, size_t off) {
  return get_le<int8_t>(b, off);
}
inline uint16_t get_u16(std::span<const uint8_t> b, size_t off) {
  return get_le<uint16_t>(b, off);
}
inline int16_t get_i16(std::span<const uint8_t> b, size_t off) {
  return get_le<int16_t>(b, off);
}
inline uint32_t get_u32(std::span<const uint8_t> b, size_t off) {
  return get_le<uint32_t>(b, off);
}
inline int32_t get_i32(std::span<const uint8_t> b, size_t off) {
  return get_le<int32_t>(b, off);
}
inline float get_f32(std::span<const uint8_t> b, size_t off) {
  return get_le<float>(b, off);
}
inline double get_f64(std::span<const uint8_t> b, size_t off) {
  return get_le<double>(b, off);
}

inline void set_u8(std::span<uint8_t> b, size_t off, uint8_t v) {
  set_le<uint8_t>(b, off, v);
}
inline void set_i8(std::span<uint8_t> b, size_t off, int8_t v) {
  set_le<int8_t>(b, off, v);
}
inline void set_u16(std::span<uint8_t> b, size_t off, uint16_t v) {
  set_le<uint16_t>(b, off, v);
}
inline void set_i16(std::span<uint8_t> b, size_t off, int16_t v) {
  set_le<int16_t>(b, off, v);
}
inline void set_u32(std::span<uint8_t> b, size_t off, uint32_t v) {
  set_le<uint32_t>(b, off, v);
}
inline void set_i32(std::span<uint8_t> b, size_t off, int32_t v) {
  set_le<int32_t>(b, off, v);
}
inline void set_f32(std::span<uint8_t> b, size_t off, float v) {
  set_le<float>(b, off, v);
}
inline void set_f64(std::span<uint8_t> b, size_t off, double v) {
  set_le<double>(b, off, v);
}

}  // namespace qex
