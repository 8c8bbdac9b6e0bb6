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

// Keeps the code of the DOS call just made when that call failed (code not 0).
void store_dos_error(uint16_t code);

// Names are the programs' padded texts (cut at the first NUL or trailing blanks).
int open_dos_file(std::string_view path);
int open_dos_file_read(std::string_view path);
int create_dos_file(std::string_view path);
// Create or truncate without following a symbolic link at the name.
int create_dos_file_nofollow(std::string_view path);
void delete_dos_file(std::string_view path);
// Never replaces an existing file of the new name (access denied, both stay).
void rename_dos_file(std::string_view old_path, std::string_view new_path);
void close_dos_file(int handle);
// Transfers between a file position and far memory given by its linear address.
// A write of 0 bytes sets the file's length to the position, as DOS does.
int32_t read_file_block(int handle, int32_t position, uint32_t linear, int32_t n);
int32_t write_file_block(int handle, int32_t position, uint32_t linear, int32_t n);
// The same for memory of the program's own records.
int32_t read_file_bytes(int handle, int32_t position, std::span<uint8_t> buffer);
int32_t write_file_bytes(int handle, int32_t position, std::span<const uint8_t> buffer);

// DOS memory, in 16-byte paragraphs, blocks named by their linear address
// (segment * 16).
uint16_t get_free_paragraphs();
// 0 when DOS refuses (DosError then holds the reason).
uint32_t alloc_dos_memory(int32_t paragraphs);
void free_dos_memory(uint32_t linear);
void resize_dos_memory(uint32_t linear, int32_t paragraphs);

// Far memory blocks for large work arrays: ten slots of linear addresses (0 =
// free), all given back at once when an analysis ends.
inline constexpr int FAR_BLOCK_SLOTS = 10;
struct FarBlockTableRecord {
  uint32_t slots[FAR_BLOCK_SLOTS] = {};
};
extern FarBlockTableRecord FarBlockTable;
// A block of at least n bytes in the first free slot; out receives its linear
// address.  0 done; 1 when every slot is taken (silently) or DOS memory is short
// (warning sound and message 8).
int alloc_far_block(int32_t n, uint32_t& out);
// Frees the used slots from the last to the first, only the last used one with
// the flag set; clears DosError.  0 when a slot was freed, else 1.
int free_far_blocks(bool one_only);
void free_all_far_blocks();
// At exit: the window pool's memory back to DOS when it came from there.
void free_window_pool_block();
// With the flag set: warning sound, message 8 " Out of DOS work space ", 1.
// Else 0.
int warn_if_no_memory(bool failed);

}  // namespace qex
