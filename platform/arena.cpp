#include "platform/arena.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace qex {
namespace {

bool acceptable_size(uint64_t bytes) {
  return bytes >= ARENA_MIN_BYTES && bytes <= ARENA_BYTES && bytes % 16 == 0;
}

void close_quietly(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace

Arena::~Arena() {
  if (base_ != nullptr) ::munmap(base_, size_);
  close_quietly(fd_);
}

bool Arena::create(uint32_t bytes) {
  if (base_ != nullptr || !acceptable_size(bytes)) return false;
  // Close-on-exec: a child gets the arena only where the child runner places it
  // (descriptor 3), never as a stray copy under some other number.
  int fd = ::memfd_create("qex-arena", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return false;
  if (::ftruncate(fd, bytes) != 0 ||
      ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
    ::close(fd);
    return false;
  }
  return map(fd, bytes);
}

uint32_t Arena::linear_of(const void* p, uint32_t length) const {
  if (base_ == nullptr || p == nullptr) return 0;
  const auto at = reinterpret_cast<uintptr_t>(p);
  const auto base = reinterpret_cast<uintptr_t>(base_);
  if (at < base + ARENA_RESERVED_BYTES || at - base > size_ || size_ - (at - base) < length) return 0;
  return static_cast<uint32_t>(at - base);
}

bool Arena::map(int fd, uint32_t bytes) {
  void* base = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) {
    ::close(fd);
    return false;
  }
  base_ = static_cast<uint8_t*>(base);
  size_ = bytes;
  fd_ = fd;
  return true;
}

bool Arena::attach(int fd) {
  struct stat st;
  if (base_ != nullptr || fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      !acceptable_size(uint64_t(st.st_size))) {
    close_quietly(fd);
    return false;
  }
  // Only a sealed arena is safe to map: were its size not fixed, the other side
  // could shrink it and turn our next access into SIGBUS.
  int seals = ::fcntl(fd, F_GET_SEALS);
  if (seals < 0 || (seals & F_SEAL_SHRINK) == 0) {
    ::close(fd);
    return false;
  }
  uint32_t bytes = uint32_t(st.st_size);
  return map(fd, bytes);
}

uint8_t* Arena::resolve(uint32_t linear, uint32_t length) {
  // Written so that linear + length never has to be formed: no wrap-around can
  // make a huge range look small.
  if (base_ == nullptr || linear < ARENA_RESERVED_BYTES || linear > size_ || length > size_ - linear) {
    return nullptr;
  }
  return base_ + linear;
}

bool Arena::copy_linear(uint32_t source, uint32_t destination, uint32_t n) {
  if (n == 0) return true;
  const uint8_t* from = resolve(source, n);
  uint8_t* to = resolve(destination, n);
  if (from == nullptr || to == nullptr) return false;
  // Deliberately not memmove: an overlapping copy must see the bytes it has just
  // written, as the DOS string move did.
  for (uint32_t i = 0; i < n; ++i) to[i] = from[i];
  return true;
}

uint32_t arena_size_setting(const char* text) {
  if (text == nullptr || *text == '\0') return ARENA_BYTES;
  char* end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(text, &end, 0);
  if (errno != 0 || end == text || *end != '\0' || *text == '-') return ARENA_BYTES;
  if (value < ARENA_MIN_BYTES) value = ARENA_MIN_BYTES;
  if (value > ARENA_BYTES) value = ARENA_BYTES;
  return uint32_t(value) & ~15u;
}

Arena& arena() {
  static Arena the_arena;
  return the_arena;
}

bool init_arena() {
  if (arena().ready()) return true;
  return arena().create(arena_size_setting(std::getenv("QEX_ARENA_BYTES")));
}

bool attach_arena(int fd) {
  return arena().attach(fd);
}

}  // namespace qex
