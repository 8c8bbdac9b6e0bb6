#pragma once
// The virtual array store: up to nine arrays of 4-byte elements kept in one
// block of DOS memory and, when they do not all fit, in the scratch file of
// file unit 2, each array with one window of the block that moves over it on
// demand.
//
// File layout (no header): array k occupies size x 4 bytes from its region
// offset; the regions follow each other in array order.  Elements lie in their
// memory form.  One window per array, no dirty marks: every move writes the
// whole valid window back; the window starts exactly at the missed element.
#include <array>
#include <cstdint>

namespace qex {

inline constexpr int STORE_ARRAY_SLOTS = 9;
inline constexpr uint16_t STORE_MIN_PARAGRAPHS = 10;
// No single DOS transfer of the store moves more than this.
inline constexpr int32_t STORE_TRANSFER_CHUNK = 0x7E80;
inline constexpr int16_t STORE_FILE_UNIT = 2;

struct StorePageEntry {
  uint32_t window = 0;   // linear address of the window in the block
  int32_t start = 0;     // index of the first element held in the window
  int32_t capacity = 0;  // elements the window can hold
  int32_t length = 0;    // elements currently valid in the window
  int32_t extent = 0;    // leading elements of the array that the file holds
  int32_t region = 0;    // byte offset of the array in the file
  int32_t size = 0;      // elements of the array
};

struct ArrayStoreRecord {
  int16_t unit = 0;    // 2 while the scratch file exists
  uint32_t block = 0;  // linear address of the memory block (0 in extended memory)
  // 1 while the block lies in extended memory: it then holds every array
  // whole, windows are byte offsets in it, and there is no scratch file.
  uint8_t extended = 0;
  int32_t capacity = 0;  // elements of the block
  int16_t array_count = 0;
  std::array<StorePageEntry, STORE_ARRAY_SLOTS> pages{};
  // Delivered for reads that cannot be served.
  uint32_t undefined = 0;
};

// The store's state, for reading (the store alone changes it).
const ArrayStoreRecord& array_store_state();

// Takes a block of `total` elements from extended memory when the pool has
// room for it (no scratch file is then needed); otherwise the largest free DOS
// block and the scratch file with room for `total` elements.  Array 1 then
// covers all of it.  0 done, 1 failure (no memory, or no scratch file: a block
// taken stays until free_scratch_store).
int open_array_store(int32_t total);
// Redefines the arrays from nine sizes (0 = none): the windows are written
// back, then either every array gets a window of its full size (all fit: the
// file's contents are read in) or the block is shared out equally (paging).
// Returns the number of arrays defined, or 1 when a transfer failed.
int define_store_arrays(const std::array<int32_t, STORE_ARRAY_SLOTS>& sizes);
// Element i (from 0) of array k (from 1), as its 4 bytes.
void get_store_element(uint32_t& value, int32_t index, int k);
void put_store_element(uint32_t value, int32_t index, int k);
// Elements 0 .. n-1 of array k at once from far memory.
void put_store_array(int k, int32_t n, uint32_t buffer_linear);
// Elements first .. first+count-1 of array k as they lie in its window, when
// all of them lie there and hold values (for writing: when the window has room
// for them; they then count as held), else nullptr: the element routines must
// serve them.  Exactly what element-by-element access would read and write,
// without moving a window.  The pointer is good until the next store routine
// that moves array k's window or redefines the arrays.
const uint8_t* store_elements_for_reading(int k, int32_t first, int32_t count);
uint8_t* store_elements_for_writing(int k, int32_t first, int32_t count);
// Direct access to position `index` of array k's window.
uint32_t get_window_element(int k, int32_t index);
void put_window_element(int k, int32_t index, uint32_t value);
// Releases the block, closes and deletes the scratch file, clears the state.
void free_scratch_store();
// Forgets the state without touching memory or files (the records of a fresh
// process; the memory and units are reset separately).
void reset_array_store();

// Transfers between the file and far memory in chunks of at most
// STORE_TRANSFER_CHUNK bytes.  0 done, 1 failure.
int read_store_bytes(int handle, uint32_t buffer_linear, int32_t position, int32_t count);
int write_store_bytes(int handle, uint32_t buffer_linear, int32_t position, int32_t count);

}  // namespace qex
