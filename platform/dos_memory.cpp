#include "platform/dos_memory.h"

#include <algorithm>
#include <vector>

namespace qex {
namespace {

// One stretch of DOS memory: its header paragraph, then `size` paragraphs of
// data.  The chain covers the managed memory without gaps, in address order.
struct MemoryBlock {
  uint32_t header = 0;
  uint32_t size = 0;
  bool used = false;
  uint32_t segment() const { return header + 1; }
  uint32_t end() const { return header + 1 + size; }
};

struct DosMemoryState {
  bool ready = false;
  uint32_t limit_bytes = ARENA_BYTES;
  std::vector<MemoryBlock> chain;
};

DosMemoryState g_memory;

// The chain is laid out when first needed, so that it covers the arena as it
// was finally made (its size may come from a setting).
std::vector<MemoryBlock>& chain() {
  if (!g_memory.ready && arena().ready()) {
    g_memory.ready = true;
    g_memory.chain.clear();
    const uint32_t first = ARENA_RESERVED_BYTES / PARAGRAPH_BYTES;
    const uint32_t top = std::min(g_memory.limit_bytes, arena().size()) / PARAGRAPH_BYTES;
    if (top > first) g_memory.chain.push_back({first, top - first - 1, false});
  }
  return g_memory.chain;
}

// The index of the allocated block whose data starts at segment, or -1.
int find_used(uint16_t segment) {
  std::vector<MemoryBlock>& c = chain();
  for (size_t i = 0; i < c.size(); ++i) {
    if (c[i].segment() == segment) return c[i].used ? int(i) : -1;
  }
  return -1;
}

// Block i takes its first `size` paragraphs; the rest, when any, becomes a free
// block of its own behind it (one paragraph of which is that block's header).
void split(size_t i, uint32_t size) {
  std::vector<MemoryBlock>& c = chain();
  if (c[i].size <= size) return;
  MemoryBlock rest{c[i].header + 1 + size, c[i].size - size - 1, false};
  c[i].size = size;
  c.insert(c.begin() + std::ptrdiff_t(i) + 1, rest);
}

// Joins free block i with the free blocks directly behind it.
void merge_following(size_t i) {
  std::vector<MemoryBlock>& c = chain();
  while (i + 1 < c.size() && !c[i].used && !c[i + 1].used) {
    c[i].size += 1 + c[i + 1].size;
    c.erase(c.begin() + std::ptrdiff_t(i) + 1);
  }
}

}  // namespace

void reset_dos_memory(uint32_t bytes) {
  g_memory.ready = false;
  g_memory.limit_bytes = bytes;
  g_memory.chain.clear();
}

uint16_t dos_largest_free_paragraphs() {
  uint32_t largest = 0;
  for (const MemoryBlock& b : chain()) {
    if (!b.used) largest = std::max(largest, b.size);
  }
  return uint16_t(std::min(largest, DOS_MAX_PARAGRAPHS));
}

uint16_t dos_allocate(uint32_t paragraphs, uint16_t& err) {
  std::vector<MemoryBlock>& c = chain();
  if (paragraphs <= DOS_MAX_PARAGRAPHS) {
    for (size_t i = 0; i < c.size(); ++i) {
      if (c[i].used || c[i].size < paragraphs) continue;
      split(i, paragraphs);
      c[i].used = true;
      return uint16_t(c[i].segment());
    }
  }
  err = DOS_NO_MEMORY;
  return 0;
}

bool dos_free(uint16_t segment, uint16_t& err) {
  int i = find_used(segment);
  if (i < 0) {
    err = DOS_INVALID_BLOCK;
    return false;
  }
  std::vector<MemoryBlock>& c = chain();
  c[size_t(i)].used = false;
  merge_following(size_t(i));
  if (i > 0 && !c[size_t(i) - 1].used) merge_following(size_t(i) - 1);
  return true;
}

bool dos_resize(uint16_t segment, uint32_t paragraphs, uint16_t& err) {
  int found = find_used(segment);
  if (found < 0) {
    err = DOS_INVALID_BLOCK;
    return false;
  }
  const size_t i = size_t(found);
  std::vector<MemoryBlock>& c = chain();
  if (paragraphs > c[i].size) {
    const bool next_free = i + 1 < c.size() && !c[i + 1].used;
    const uint32_t room = c[i].size + (next_free ? 1 + c[i + 1].size : 0);
    if (paragraphs > DOS_MAX_PARAGRAPHS || paragraphs > room) {
      err = DOS_NO_MEMORY;
      return false;
    }
    if (next_free) {
      c[i].size = room;
      c.erase(c.begin() + std::ptrdiff_t(i) + 1);
    }
  }
  split(i, paragraphs);
  if (i + 1 < c.size()) merge_following(i + 1);
  return true;
}

int32_t dos_block_paragraphs(uint16_t segment) {
  int i = find_used(segment);
  return i < 0 ? -1 : int32_t(chain()[size_t(i)].size);
}

}  // namespace qex
