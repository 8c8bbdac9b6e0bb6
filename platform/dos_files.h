#pragma once
// The DOS file services the programs call, on POSIX.
//
// Names arrive as the programs hold them: fixed-length texts, blank or NUL padded,
// with DOS separators.  Handles are POSIX descriptors (>= 0, close-on-exec, so a
// child program never inherits a data file).  Every read and write is positioned
// and unbuffered, as a seek followed by a DOS read or write was.
//
// Errors follow the DOS convention of one shared error word: each primitive takes
// that word by reference, stores the DOS error code there when it fails and leaves
// it unchanged when it succeeds, so a caller clears it before a call (or a run of
// calls) and tests it afterwards.  The result itself also tells failure apart
// (-1, or false), so callers may test either.
//
// The name "prn" (any directory, any case) is the printer device, as on DOS
// (platform/printer_sink.h): opening or creating it claims the printer, and no
// file of that name is ever made, renamed to or replaced.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qex {

inline constexpr uint16_t DOS_OK = 0;
inline constexpr uint16_t DOS_FILE_NOT_FOUND = 2;
inline constexpr uint16_t DOS_PATH_NOT_FOUND = 3;
inline constexpr uint16_t DOS_TOO_MANY_FILES = 4;
inline constexpr uint16_t DOS_ACCESS_DENIED = 5;
inline constexpr uint16_t DOS_INVALID_HANDLE = 6;
inline constexpr uint16_t DOS_NO_MEMORY = 8;
inline constexpr uint16_t DOS_NOT_SAME_DEVICE = 17;
inline constexpr uint16_t DOS_GENERAL_FAILURE = 31;

// DOS attribute bits as reported by dos_get_attributes.
inline constexpr int DOS_ATTR_READ_ONLY = 0x01;
inline constexpr int DOS_ATTR_DIRECTORY = 0x10;
inline constexpr int DOS_ATTR_ARCHIVE = 0x20;

// Access codes of the DOS open call.
enum DosOpenMode : uint8_t { DOS_OPEN_READ = 0, DOS_OPEN_WRITE = 1, DOS_OPEN_READ_WRITE = 2 };

// The DOS error code a POSIX errno stands for: ENOENT 2, ENOTDIR 3, EMFILE and
// ENFILE 4, EACCES, EPERM, EISDIR, EROFS and EEXIST (the target exists) 5, EBADF 6,
// ENOMEM 8, EXDEV 17, anything else 31.
uint16_t dos_error_from_errno(int error);

// The host path of a program's name.  The name is cut at its first NUL and its
// trailing blanks are cut; "\" reads as "/".  Empty names fail with
// DOS_FILE_NOT_FOUND, a drive prefix ("C:...") with DOS_PATH_NOT_FOUND; then the
// result is "" and err is set.  For an existing file (for_create false) the
// exact name is used when it exists; otherwise the last component is matched
// without regard to ASCII case in its directory (the byte-wise smallest of several
// matches, for determinism), and when nothing matches the cleaned name is
// returned so that the call made with it reports the real error.  For a file to
// be created (for_create true) the cleaned name is used as given, keeping its case.
std::string dos_host_path(std::string_view name, bool for_create, uint16_t& err);

// Opens an existing file.  DOS_OPEN_READ_WRITE falls back to read-only when the
// file may not be written (EACCES, EPERM, EROFS); a later write then fails with
// DOS_ACCESS_DENIED.  A directory is refused with DOS_ACCESS_DENIED.  Returns the
// handle, or -1.
int dos_open(std::string_view name, DosOpenMode mode, uint16_t& err);

// Creates a file or truncates an existing one, for reading and writing, mode 0644
// (less the umask).  Returns the handle, or -1.
int dos_create(std::string_view name, uint16_t& err);

// Creates a file that only this user may read (mode 0600): the work files and the
// screen file.  A stale regular file of that name owned by this user is removed
// first; anything else there (a symbolic link, a directory, another user's file)
// fails with DOS_ACCESS_DENIED, and the file is then made with O_EXCL|O_NOFOLLOW so
// that nothing can be slipped in between.  Returns the handle, or -1.
int dos_create_private(std::string_view name, uint16_t& err);

// Creates or truncates like dos_create but never through a symbolic link at the
// name (DOS_ACCESS_DENIED): the settings file and macro files.
int dos_create_nofollow(std::string_view name, uint16_t& err);

// Closes a handle; a handle that is not open fails with DOS_INVALID_HANDLE.
bool dos_close(int handle, uint16_t& err);

// Reads up to buf.size() bytes at byte position pos (at most INT32_MAX).  Returns
// the count read, smaller than asked only at the end of the file, or -1 on error.
int32_t dos_read_at(int handle, int64_t pos, std::span<uint8_t> buf, uint16_t& err);

// Writes buf at byte position pos and returns the count written.  A full disk (or
// a full quota) shows as a short count without an error, as on DOS.  Writing zero
// bytes sets the file's length to pos (cuts or extends it), as the DOS write call
// with a zero count does.  A handle opened read-only fails with
// DOS_ACCESS_DENIED.  Returns -1 on error.
int32_t dos_write_at(int handle, int64_t pos, std::span<const uint8_t> buf, uint16_t& err);

// The length of an open file in bytes, or -1.
int64_t dos_file_size(int handle, uint16_t& err);

// True when the open handle is a regular file (not a device, FIFO or socket).
bool dos_handle_is_regular(int handle);

// Deletes a file (found by the name rules above).
bool dos_delete(std::string_view name, uint16_t& err);

// Renames a file; from is found by the name rules above, to is used as given.
// Never replaces an existing target: then DOS_ACCESS_DENIED and both files stay.
bool dos_rename(std::string_view from, std::string_view to, uint16_t& err);

// DOS attributes of a name: DOS_ATTR_DIRECTORY for a directory, DOS_ATTR_ARCHIVE
// for a regular file, plus DOS_ATTR_READ_ONLY when this process may not write it.
// -1 (with err) when the name does not exist.
int dos_get_attributes(std::string_view name, uint16_t& err);

// True when the name (by the rules above) is a regular file.
bool dos_file_exists(std::string_view name);

// Makes the open file at least size bytes long with its blocks allocated, so a
// full disk is reported now rather than by a short write later.  Where the file
// system cannot allocate ahead, the length is set by writing one byte at size - 1.
bool dos_reserve(int handle, int64_t size, uint16_t& err);

// A file's identity: the device and inode it lives on.  Two names, or a name
// and an open handle, are one file when their identities are equal, whatever
// links or spellings lead to it.
struct DosFileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool known = false;  // false: no file (or the printer device)
  bool operator==(const DosFileIdentity&) const = default;
};
// Of the file open on the handle.
DosFileIdentity dos_handle_identity(int handle);
// Of the file a writer of the name would write (the name used as given, as in
// dos_create), or with for_create false the file an open of the name would
// open (the name rules above); unknown when there is none.
DosFileIdentity dos_name_identity(std::string_view name, bool for_create = true);
// True when writing the name would write the file open on the handle.
bool dos_same_file(std::string_view name, int handle);

// Writing a file under a user-chosen name that may already exist (results files,
// matrix files, added variables) so that the old file survives any failure:
// dos_begin_replace makes a new temporary ".name.XXXXXX" in the target's directory
// (O_EXCL|O_NOFOLLOW; mode 0644 less the umask, or the mode of the existing
// target) and returns its handle and path; the target is not touched.  An existing
// target that may not be written, or that is not a regular file, fails with
// DOS_ACCESS_DENIED.  The target name is used as given, as in dos_create.
int dos_begin_replace(std::string_view target, std::string& temp_path, uint16_t& err);
// Flushes and closes the handle and renames the temporary over the target.  On any
// failure the temporary is deleted, the target is as it was, and false returns.
bool dos_commit_replace(int handle, const std::string& temp_path, std::string_view target, uint16_t& err);
// Closes the handle and deletes the temporary; the target is as it was.
void dos_abandon_replace(int handle, const std::string& temp_path);

}  // namespace qex
