#pragma once
// The DOS services every file and memory routine of the programs goes through.
// A primitive that fails stores the DOS error code in DosError; one that
// succeeds leaves it alone, so callers clear it before a call and test it after.
#include <cstdint>
#include <span>
#include <string_view>

namespace qex {

struct DosErrorRecord {
  uint16_t code = 0;
};
extern DosErrorRecord DosError;

// Names are the programs' padded texts (cut at the first NUL or trailing blanks).
int open_dos_file(std::string_view path);
int open_dos_file_read(std::string_view path);
int create_dos_file(std::string_view path);
// Create or truncate without following a symbolic link at the name.
int create_dos_file_nofollow(std::string_view path);
void delete_dos_file(std::string_view path);
void rename_dos_file(std::string_view old_path, std::string_view new_path);
void close_dos_file(int handle);
// Transfers between a file position and far memory given by its linear address.
int32_t read_file_block(int handle, int32_t position, uint32_t linear, int32_t n);
int32_t write_file_block(int handle, int32_t position, uint32_t linear, int32_t n);
// The same for memory of the program's own records.
int32_t read_file_bytes(int handle, int32_t position, std::span<uint8_t> buffer);
int32_t write_file_bytes(int handle, int32_t position, std::span<const uint8_t> buffer);

// Far memory blocks: ten slots of linear addresses, freed all at once.
inline constexpr int FAR_BLOCK_SLOTS = 10;
struct FarBlockTableRecord {
  uint32_t slots[FAR_BLOCK_SLOTS] = {};
};
extern FarBlockTableRecord FarBlockTable;
int free_far_blocks(bool one_only);
void free_all_far_blocks();
void free_window_pool_block();

}  // namespace qex
