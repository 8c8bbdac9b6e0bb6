#pragma once
// The DOS memory allocator, over the paragraphs of the arena.
//
// Blocks are handed out first fit from the lowest address, each with one
// paragraph of header in front of it as DOS keeps its memory control blocks, so
// "largest free block" and the programs' memory thresholds come out as they did
// under DOS.  The headers themselves are kept here, not in the arena: a stray
// write by a program can spoil its own data but never the allocator's chain.
//
// Errors follow the shared-error-word convention of the file services: the DOS
// code is stored in err on failure, err is left alone on success.
#include <cstdint>

#include "platform/arena.h"
#include "platform/dos_files.h"

namespace qex {

inline constexpr uint16_t DOS_INVALID_BLOCK = 9;
inline constexpr uint32_t PARAGRAPH_BYTES = 16;
// The largest request the DOS call can express (BX is 16 bits).
inline constexpr uint32_t DOS_MAX_PARAGRAPHS = 0xFFFF;

// Every block back to free, DOS memory covering the arena from the end of its
// reserved page up to `bytes` (or the arena's end, when smaller): a smaller
// figure makes "not enough memory" happen in tests.  Until the first call the
// whole arena is covered.
void reset_dos_memory(uint32_t bytes = ARENA_BYTES);

// The size in paragraphs of the largest free block (what DOS answers to a
// request for FFFFh paragraphs).
uint16_t dos_largest_free_paragraphs();

// Allocates a block of `paragraphs` (0..FFFFh) in the first free block big
// enough.  Returns its segment (the linear address of its first byte / 16), or 0
// with DOS_NO_MEMORY.
uint16_t dos_allocate(uint32_t paragraphs, uint16_t& err);

// Returns a block to DOS; a segment that does not start an allocated block fails
// with DOS_INVALID_BLOCK.
bool dos_free(uint16_t segment, uint16_t& err);

// Grows or shrinks an allocated block in place (growing takes from the free
// block behind it).  DOS_NO_MEMORY when it cannot grow that far, DOS_INVALID_BLOCK
// for a segment that starts no allocated block; the block is then unchanged.
bool dos_resize(uint16_t segment, uint32_t paragraphs, uint16_t& err);

// The size in paragraphs of the allocated block at segment, or -1 when none
// starts there.
int32_t dos_block_paragraphs(uint16_t segment);

}  // namespace qex
