#pragma once
// Extended memory: a pool of the host's memory beside the arena, as DOS
// programs of the time used extended memory beside conventional memory for
// their large analysis arrays.  A module takes a block from it before it
// falls back to DOS memory and a work file; results are the same either way.
//
// The pool is not part of the arena: its blocks have no far pointer and no
// linear address, so nothing that a child program must read may lie here.
//
// Its size comes from QEX_EXTENDED_MEMORY (bytes, decimal or hex with 0x; 0
// turns the pool off), read when the pool is first used.  The default holds
// every array store the cluster module opens at its largest problem sizes.
#include <cstdint>

namespace qex {

inline constexpr uint32_t EXTENDED_MEMORY_DEFAULT_BYTES = 16u << 20;
// The largest pool a setting can ask for.
inline constexpr uint32_t EXTENDED_MEMORY_MAX_BYTES = 1u << 30;

// The size asked for by the setting's text; missing or unreadable text gives
// the default, a larger figure the maximum.
uint32_t extended_memory_size_setting(const char* text);

// Every block back to the pool, and the pool resized to `bytes` (0: off).
// Tests turn the pool off or shrink it with this, before anything holds a
// block; programs never call it.
void reset_extended_memory(uint32_t bytes);

// Bytes that a new block may still take.
uint32_t extended_memory_free_bytes();

// A block of `bytes` (at least 1), aligned for any element type, or nullptr
// when the pool has not that much left.  Like DOS memory it is not cleared:
// it may hold what an earlier block left there.
uint8_t* allocate_extended_memory(uint32_t bytes);

// Returns a block to the pool; nullptr, or a pointer that starts no block,
// is ignored.
void free_extended_memory(uint8_t* block);

}  // namespace qex
