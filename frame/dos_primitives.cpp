#include "frame/dos_primitives.h"

#include "platform/arena.h"
#include "platform/dos_files.h"

namespace qex {

DosErrorRecord DosError;
FarBlockTableRecord FarBlockTable;

int open_dos_file(std::string_view path) { return dos_open(path, DOS_OPEN_READ_WRITE, DosError.code); }
int open_dos_file_read(std::string_view path) { return dos_open(path, DOS_OPEN_READ, DosError.code); }
int create_dos_file(std::string_view path) { return dos_create(path, DosError.code); }
int create_dos_file_nofollow(std::string_view path) { return dos_create_nofollow(path, DosError.code); }
void delete_dos_file(std::string_view path) { dos_delete(path, DosError.code); }
void rename_dos_file(std::string_view old_path, std::string_view new_path) {
  dos_rename(old_path, new_path, DosError.code);
}
void close_dos_file(int handle) { dos_close(handle, DosError.code); }

int32_t read_file_block(int handle, int32_t position, uint32_t linear, int32_t n) {
  if (n <= 0) return 0;
  uint8_t* p = arena().resolve(linear, static_cast<uint32_t>(n));
  if (!p) {
    DosError.code = DOS_GENERAL_FAILURE;
    return 0;
  }
  int32_t got = dos_read_at(handle, position, std::span<uint8_t>(p, static_cast<size_t>(n)), DosError.code);
  return got < 0 ? 0 : got;
}

int32_t write_file_block(int handle, int32_t position, uint32_t linear, int32_t n) {
  if (n < 0) return 0;
  const uint8_t* p = n == 0 ? nullptr : arena().resolve(linear, static_cast<uint32_t>(n));
  if (n > 0 && !p) {
    DosError.code = DOS_GENERAL_FAILURE;
    return 0;
  }
  int32_t put =
      dos_write_at(handle, position, std::span<const uint8_t>(p, static_cast<size_t>(n)), DosError.code);
  return put < 0 ? 0 : put;
}

int32_t read_file_bytes(int handle, int32_t position, std::span<uint8_t> buffer) {
  int32_t got = dos_read_at(handle, position, buffer, DosError.code);
  return got < 0 ? 0 : got;
}

int32_t write_file_bytes(int handle, int32_t position, std::span<const uint8_t> buffer) {
  int32_t put = dos_write_at(handle, position, buffer, DosError.code);
  return put < 0 ? 0 : put;
}

int free_far_blocks(bool one_only) {
  int result = 1;
  for (int i = FAR_BLOCK_SLOTS - 1; i >= 0; --i) {
    if (FarBlockTable.slots[i] == 0) continue;
    FarBlockTable.slots[i] = 0;
    result = 0;
    if (one_only) break;
  }
  DosError.code = 0;
  return result;
}

void free_all_far_blocks() { free_far_blocks(false); }

void free_window_pool_block() { DosError.code = 0; }

}  // namespace qex
