#pragma once
// DOS conventional memory, emulated by one shared arena.  Everything that a far
// pointer or a linear address of the programs can reach lives in this mapping, so
// an address held in a record (seg:off, or seg*16+off) means the same byte here,
// in a child program that maps the same arena, and after a round trip through a
// command line as "%x:%x" text.  Every dereference goes through resolve(), which
// checks the whole range; a bad pointer gives nullptr instead of a stray write.
//
// The arena is an anonymous memfd mapped MAP_SHARED: no name in /dev/shm, nothing
// left after a crash, and a child program gets it as an inherited descriptor.  Its
// size is sealed, so a child can never shrink it under the parent's feet.
#include <cstddef>
#include <cstdint>

namespace qex {

inline constexpr uint32_t ARENA_BYTES = 1u << 20;
inline constexpr uint32_t ARENA_MIN_BYTES = 64u << 10;
// The first 4 KiB are never handed out and never resolve, so 0000:0000 (and any
// small offset from it) stays an invalid pointer as the programs expect of null.
inline constexpr uint32_t ARENA_RESERVED_BYTES = 4096;

// A far pointer as the programs store it: one 32-bit word, offset in the low
// 16 bits, segment in the high 16 bits.
class FarPtr {
 public:
  constexpr FarPtr() = default;
  static constexpr FarPtr from_word(uint32_t word) { return FarPtr(word); }
  static constexpr FarPtr from_seg_off(uint16_t segment, uint16_t offset) {
    return FarPtr(uint32_t{segment} << 16 | offset);
  }
  // Normalised form (segment = linear / 16, offset = linear % 16), the form the
  // programs write.  A linear address at or beyond 1 MiB has no such form and
  // gives the null pointer.
  static constexpr FarPtr from_linear(uint32_t linear) {
    return linear >= (1u << 20) ? FarPtr() : from_seg_off(uint16_t(linear >> 4), uint16_t(linear & 15));
  }

  constexpr uint32_t word() const { return word_; }
  constexpr uint16_t segment() const { return uint16_t(word_ >> 16); }
  constexpr uint16_t offset() const { return uint16_t(word_ & 0xFFFF); }
  // seg*16 + off; up to 10FFEFh for FFFF:FFFF, which resolve() then refuses.
  constexpr uint32_t linear() const { return uint32_t{segment()} * 16 + offset(); }
  constexpr bool is_null() const { return word_ == 0; }

  // Equal words; two different seg:off words naming the same byte are not equal
  // (compare linear() for that), as with a 32-bit compare on DOS.
  friend constexpr bool operator==(FarPtr, FarPtr) = default;

 private:
  constexpr explicit FarPtr(uint32_t word) : word_(word) {}
  uint32_t word_ = 0;
};

class Arena {
 public:
  Arena() = default;
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // Makes a fresh zeroed arena of `bytes` (ARENA_MIN_BYTES..ARENA_BYTES, a multiple
  // of 16).  False when the size is not acceptable, the arena already exists, or
  // the system refuses the memory.
  bool create(uint32_t bytes);
  // Maps an arena made by another process (a child program's inherited
  // descriptor).  Takes ownership of fd, also on failure.  False when the arena
  // already exists or fd is not an arena of an acceptable size.
  bool attach(int fd);

  bool ready() const { return base_ != nullptr; }
  uint32_t size() const { return size_; }
  // The memfd, to be handed to a child program; -1 before create/attach.
  int fd() const { return fd_; }

  // Pointer to [linear, linear + length), or nullptr when any of it lies outside
  // the arena or in the reserved first 4 KiB.  An empty range is accepted
  // anywhere from the end of the reserved page up to the end of the arena.
  uint8_t* resolve(uint32_t linear, uint32_t length);
  uint8_t* resolve(FarPtr ptr, uint32_t length) { return resolve(ptr.linear(), length); }
  // The linear address of [p, p + length) when all of it lies in the arena
  // above the reserved page, else 0 (memory of the program's own).
  uint32_t linear_of(const void* p, uint32_t length) const;

  // Forward copy of n bytes, one byte at a time from the lowest address: where
  // the destination lies just above the source the bytes replicate, as the
  // programs rely on (copying 0..9 to 1..10 fills 1..10 with byte 0).  n = 0
  // copies nothing and succeeds.  False, and nothing copied, when either range
  // does not resolve.
  bool copy_linear(uint32_t source, uint32_t destination, uint32_t n);

 private:
  // Maps the whole memory file; on failure the descriptor is closed.
  bool map(int fd, uint32_t bytes);

  uint8_t* base_ = nullptr;
  uint32_t size_ = 0;
  int fd_ = -1;
};

// The size asked for by the text of QEX_ARENA_BYTES (decimal, or hex with 0x),
// used to test "not enough memory": clamped to ARENA_MIN_BYTES..ARENA_BYTES and
// rounded down to a multiple of 16.  Missing or unreadable text gives ARENA_BYTES.
uint32_t arena_size_setting(const char* text);

// The program's one arena.
Arena& arena();
// Creates it once (size from QEX_ARENA_BYTES); true when it exists afterwards.
bool init_arena();
// A child program maps its parent's arena instead (fd ownership passes over).
bool attach_arena(int fd);

// Forward copy in the program's arena, source first as the frame's routine takes
// its arguments.
inline bool copy_linear(uint32_t source, uint32_t destination, uint32_t n) {
  return arena().copy_linear(source, destination, n);
}

}  // namespace qex
