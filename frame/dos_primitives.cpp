/*
 * Wraps the platform's file and memory calls so that failures end up in DosError and callers get
 * plain counts, handles and addresses. Transfers to far memory first turn the linear address into
 * an arena pointer and then share one positioned read or write. The far block functions sit on top
 * of the paragraph allocator and record what they hold in FarBlockTable, filled from the front and
 * emptied from the back.
 */
#include "frame/dos_primitives.h"

#include "frame/prompts.h"
#include "frame/window_stack.h"
#include "platform/arena.h"
#include "platform/dos_files.h"
#include "platform/dos_memory.h"

namespace qex {

DosErrorRecord DosError;
FarBlockTableRecord FarBlockTable;

namespace {

constexpr int MESSAGE_OUT_OF_WORK_SPACE = 8;

// A file transfer between a position and memory: positioned reads and writes
// stand in for the seek followed by the read or write.
int32_t seek_and_transfer(int handle, int32_t position, uint8_t* memory, int32_t n, bool writing) {
  uint16_t err = 0;
  const size_t count = static_cast<size_t>(n);
  int32_t moved = writing ? dos_write_at(handle, position, std::span<const uint8_t>(memory, count), err)
                          : dos_read_at(handle, position, std::span<uint8_t>(memory, count), err);
  store_dos_error(err);
  // A failure and a transfer that moved nothing both give 0; only DosError tells them apart.
  return moved < 0 ? 0 : moved;
}

// Far memory of a transfer; nothing is moved when it does not lie in the arena.
uint8_t* transfer_memory(uint32_t linear, int32_t n) {
  // Null also stands for "nothing to move" here, so write_file_block tests n before it takes null
  // for a failure.
  if (n == 0) return nullptr;
  uint8_t* p = arena().resolve(linear, static_cast<uint32_t>(n));
  if (p == nullptr) store_dos_error(DOS_GENERAL_FAILURE);
  return p;
}

// Only an address on a paragraph boundary can name a block: 0x12340 gives segment 0x1234, while
// 0x12345 is refused. The test against 0xFFFF keeps the cast from cutting off high bits.
uint16_t segment_of(uint32_t linear, uint16_t& err) {
  if (linear % PARAGRAPH_BYTES != 0 || linear / PARAGRAPH_BYTES > 0xFFFF) {
    err = DOS_INVALID_BLOCK;
    return 0;
  }
  return static_cast<uint16_t>(linear / PARAGRAPH_BYTES);
}

}  // namespace

void store_dos_error(uint16_t code) {
  if (code != 0) DosError.code = code;
}

int open_dos_file(std::string_view path) {
  return dos_open(path, DOS_OPEN_READ_WRITE, DosError.code);
}
int open_dos_file_read(std::string_view path) {
  return dos_open(path, DOS_OPEN_READ, DosError.code);
}
int create_dos_file(std::string_view path) {
  return dos_create(path, DosError.code);
}
int create_dos_file_nofollow(std::string_view path) {
  return dos_create_nofollow(path, DosError.code);
}
void delete_dos_file(std::string_view path) {
  dos_delete(path, DosError.code);
}
void rename_dos_file(std::string_view old_path, std::string_view new_path) {
  dos_rename(old_path, new_path, DosError.code);
}
void close_dos_file(int handle) {
  dos_close(handle, DosError.code);
}

int32_t read_file_block(int handle, int32_t position, uint32_t linear, int32_t n) {
  if (n <= 0) return 0;
  uint8_t* p = transfer_memory(linear, n);
  return p ? seek_and_transfer(handle, position, p, n, false) : 0;
}

int32_t write_file_block(int handle, int32_t position, uint32_t linear, int32_t n) {
  // A count of 0 must go on to the transfer, unlike in read_file_block, because a write of no
  // bytes sets the file's length.
  if (n < 0) return 0;
  uint8_t* p = transfer_memory(linear, n);
  if (n > 0 && p == nullptr) return 0;
  return seek_and_transfer(handle, position, p, n, true);
}

int32_t read_file_bytes(int handle, int32_t position, std::span<uint8_t> buffer) {
  int32_t got = dos_read_at(handle, position, buffer, DosError.code);
  return got < 0 ? 0 : got;
}

int32_t write_file_bytes(int handle, int32_t position, std::span<const uint8_t> buffer) {
  int32_t put = dos_write_at(handle, position, buffer, DosError.code);
  return put < 0 ? 0 : put;
}

// Asking DOS for FFFFh paragraphs always fails; the size it reports back is the
// answer, so that refusal is no error of the program's and DosError stays.
uint16_t get_free_paragraphs() {
  return dos_largest_free_paragraphs();
}

uint32_t alloc_dos_memory(int32_t paragraphs) {
  uint16_t err = 0;
  // A negative count would become a huge unsigned one, so it never reaches the allocator and is
  // reported as lack of memory instead.
  uint16_t segment = paragraphs < 0 ? 0 : dos_allocate(static_cast<uint32_t>(paragraphs), err);
  if (paragraphs < 0) err = DOS_NO_MEMORY;
  store_dos_error(err);
  return uint32_t{segment} * PARAGRAPH_BYTES;
}

void free_dos_memory(uint32_t linear) {
  uint16_t err = 0;
  uint16_t segment = segment_of(linear, err);
  if (err == 0) dos_free(segment, err);
  store_dos_error(err);
}

void resize_dos_memory(uint32_t linear, int32_t paragraphs) {
  uint16_t err = 0;
  uint16_t segment = segment_of(linear, err);
  if (err == 0) {
    if (paragraphs < 0)
      err = DOS_NO_MEMORY;
    else
      dos_resize(segment, static_cast<uint32_t>(paragraphs), err);
  }
  store_dos_error(err);
}

// The slot is found before memory is asked for, so a full table leaves nothing to give back. The
// slot and out are written only once the block is held.
int alloc_far_block(int32_t n, uint32_t& out) {
  int slot = 0;
  while (slot < FAR_BLOCK_SLOTS && FarBlockTable.slots[slot] != 0) ++slot;
  if (slot == FAR_BLOCK_SLOTS) return 1;
  if (int64_t{get_free_paragraphs()} * PARAGRAPH_BYTES < n) return warn_if_no_memory(true);
  // (n - 1) div 16 + 1 paragraphs: a request of 0 bytes still takes one.
  const int64_t paragraphs = (int64_t{n} - 1) / 16 + 1;
  // A request of 17 bytes comes to 2 paragraphs and one of 16 to 1; for 0 bytes the division
  // truncates to 0 and the added 1 remains.
  const uint32_t linear = alloc_dos_memory(static_cast<int32_t>(paragraphs));
  if (linear == 0) return warn_if_no_memory(true);
  FarBlockTable.slots[slot] = linear;
  out = linear;
  return 0;
}

int free_far_blocks(bool one_only) {
  int result = 1;
  // Since slots fill from the front, the highest used slot is the block taken last, as long as no
  // other code clears a slot.
  for (int i = FAR_BLOCK_SLOTS - 1; i >= 0; --i) {
    if (FarBlockTable.slots[i] == 0) continue;
    free_dos_memory(FarBlockTable.slots[i]);
    FarBlockTable.slots[i] = 0;
    result = 0;
    if (one_only) break;
  }
  // This also wipes an error that stood before the call, so a caller that cares must read DosError
  // first.
  DosError.code = 0;
  return result;
}

void free_all_far_blocks() {
  free_far_blocks(false);
}

void free_window_pool_block() {
  // Only a pool that came from DOS is given back. Clearing from_dos afterwards keeps a second call
  // from freeing the same block again.
  if (WindowPool.from_dos != 0 && WindowPool.base() != 0) free_dos_memory(WindowPool.base());
  WindowPool.from_dos = 0;
  WindowPool.levels[0] = 0;
  DosError.code = 0;
}

int warn_if_no_memory(bool failed) {
  if (!failed) return 0;
  beep_times(1);
  show_numbered_message(MESSAGE_OUT_OF_WORK_SPACE);
  return 1;
}

}  // namespace qex
