#include "platform/extended_memory.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <utility>

namespace qex {
namespace {

struct ExtendedBlock {
  std::unique_ptr<uint8_t[]> memory;
  uint32_t capacity = 0;  // bytes of the memory
  uint32_t counted = 0;   // bytes the pool counts as taken by it
};

struct ExtendedMemoryPool {
  bool sized = false;
  uint32_t size = 0;
  uint32_t used = 0;
  std::map<uint8_t*, ExtendedBlock> blocks;
  // The memory of the last block given back, kept for the next request it
  // can serve: an analysis after an analysis takes the same memory again.
  ExtendedBlock spare;
};

ExtendedMemoryPool& pool() {
  static ExtendedMemoryPool the_pool;
  if (!the_pool.sized) {
    the_pool.size = extended_memory_size_setting(std::getenv("QEX_EXTENDED_MEMORY"));
    the_pool.sized = true;
  }
  return the_pool;
}

}  // namespace

uint32_t extended_memory_size_setting(const char* text) {
  if (text == nullptr || *text == '\0') return EXTENDED_MEMORY_DEFAULT_BYTES;
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 0);
  if (errno != 0 || end == text || *end != '\0' || *text == '-') return EXTENDED_MEMORY_DEFAULT_BYTES;
  return value > EXTENDED_MEMORY_MAX_BYTES ? EXTENDED_MEMORY_MAX_BYTES : static_cast<uint32_t>(value);
}

void reset_extended_memory(uint32_t bytes) {
  ExtendedMemoryPool& p = pool();
  p.blocks.clear();
  p.spare = ExtendedBlock{};
  p.used = 0;
  p.size = bytes > EXTENDED_MEMORY_MAX_BYTES ? EXTENDED_MEMORY_MAX_BYTES : bytes;
}

uint32_t extended_memory_free_bytes() {
  const ExtendedMemoryPool& p = pool();
  return p.size - p.used;
}

uint8_t* allocate_extended_memory(uint32_t bytes) {
  ExtendedMemoryPool& p = pool();
  if (bytes == 0 || bytes > p.size - p.used) return nullptr;
  ExtendedBlock block;
  if (p.spare.memory && p.spare.capacity >= bytes) {
    block = std::move(p.spare);
    p.spare = ExtendedBlock{};
  } else {
    // new[] of bytes is aligned for every fundamental type.
    block.memory.reset(new (std::nothrow) uint8_t[bytes]);
    if (!block.memory) return nullptr;
    block.capacity = bytes;
  }
  block.counted = bytes;
  uint8_t* at = block.memory.get();
  p.used += bytes;
  p.blocks.emplace(at, std::move(block));
  return at;
}

void free_extended_memory(uint8_t* block) {
  ExtendedMemoryPool& p = pool();
  const auto it = p.blocks.find(block);
  if (it == p.blocks.end()) return;
  p.used -= it->second.counted;
  if (!p.spare.memory || it->second.capacity > p.spare.capacity) p.spare = std::move(it->second);
  p.blocks.erase(it);
}

}  // namespace qex
