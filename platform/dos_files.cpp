#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/printer_sink.h"

namespace qex {
namespace {

bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// The name as the host sees it, or a DOS error code for a name DOS would refuse.
uint16_t clean_name(std::string_view name, std::string& out) {
  size_t nul = name.find('\0');
  if (nul != std::string_view::npos) name = name.substr(0, nul);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.empty()) return DOS_FILE_NOT_FOUND;
  // There are no drives here; a name that names one cannot be found.
  if (name.size() >= 2 && name[1] == ':' && is_ascii_letter(name[0])) return DOS_PATH_NOT_FOUND;
  out.assign(name);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return DOS_OK;
}

// DOS names are not case sensitive, and the programs write them in whatever case
// the user typed: look for the last component in its directory regardless of
// case.  Several candidates can exist only on the host; the smallest is taken so
// the choice does not depend on directory order.
std::string match_ignoring_case(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string prefix = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string_view base = std::string_view(path).substr(prefix.size());
  if (base.empty()) return path;
  DIR* dir = ::opendir(prefix.empty() ? "." : prefix.c_str());
  if (dir == nullptr) return path;
  std::string best;
  bool found = false;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view candidate = entry->d_name;
    if (same_ignoring_ascii_case(candidate, base) && (!found || candidate < best)) {
      best.assign(candidate);
      found = true;
    }
  }
  ::closedir(dir);
  return found ? prefix + best : path;
}

// A write-side failure.  Writing through a handle opened for reading gives EBADF
// (EINVAL from ftruncate) on the host; DOS says "access denied" for it.
uint16_t write_error(int handle, int error) {
  if (error == EBADF || error == EINVAL) {
    int flags = ::fcntl(handle, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY) return DOS_ACCESS_DENIED;
  }
  return dos_error_from_errno(error);
}

bool failed(uint16_t& err, int error) {
  err = dos_error_from_errno(error);
  return false;
}

int open_new(std::string_view name, int extra_flags, mode_t mode, uint16_t& err) {
  std::string path = dos_host_path(name, true, err);
  if (path.empty()) return -1;
  // "prn" is the printer, as on DOS: a file of that name is never made.
  if (is_printer_device_name(path)) return open_printer_device(err);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | extra_flags, mode);
  if (fd < 0) {
    // O_NOFOLLOW meeting a symbolic link: the name is not ours to write.
    err = errno == ELOOP && (extra_flags & O_NOFOLLOW) ? DOS_ACCESS_DENIED : dos_error_from_errno(errno);
    return -1;
  }
  return fd;
}

// The rename for file systems without RENAME_NOREPLACE: a hard link fails on an
// existing target by itself; where there are no hard links (directories, some
// file systems) the target is tested first.
bool rename_without_replacing(const std::string& from, const std::string& to, uint16_t& err) {
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) == 0) return true;
    int error = errno;
    ::unlink(to.c_str());
    return failed(err, error);
  }
  int error = errno;
  if (error != EPERM && error != EOPNOTSUPP && error != EMLINK) return failed(err, error);
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return failed(err, EEXIST);
  if (errno != ENOENT) return failed(err, errno);
  if (::rename(from.c_str(), to.c_str()) != 0) return failed(err, errno);
  return true;
}

std::string temporary_name_beside(const std::string& path) {
  static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  size_t slash = path.rfind('/');
  size_t base_at = slash == std::string::npos ? 0 : slash + 1;
  uint8_t random[6] = {};
  if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) {
    // Without the random source the exclusive create still keeps it safe; the
    // retries just walk through different names.
    static uint32_t counter = 0;
    uint32_t seed = uint32_t(::getpid()) * 2654435761u + ++counter * 40503u;
    for (uint8_t& r : random) r = uint8_t(seed >>= 3);
  }
  std::string name = path.substr(0, base_at) + "." + path.substr(base_at) + ".";
  for (uint8_t r : random) name += ALPHABET[r % (sizeof ALPHABET - 1)];
  return name;
}

}  // namespace

uint16_t dos_error_from_errno(int error) {
  switch (error) {
    case ENOENT:
      return DOS_FILE_NOT_FOUND;
    case ENOTDIR:
      return DOS_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
      return DOS_TOO_MANY_FILES;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EEXIST:
      return DOS_ACCESS_DENIED;
    case EBADF:
      return DOS_INVALID_HANDLE;
    case ENOMEM:
      return DOS_NO_MEMORY;
    case EXDEV:
      return DOS_NOT_SAME_DEVICE;
    default:
      return DOS_GENERAL_FAILURE;
  }
}

std::string dos_host_path(std::string_view name, bool for_create, uint16_t& err) {
  std::string path;
  uint16_t code = clean_name(name, path);
  if (code != DOS_OK) {
    err = code;
    return std::string();
  }
  if (for_create) return path;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 || errno != ENOENT) return path;
  return match_ignoring_case(path);
}

int dos_open(std::string_view name, DosOpenMode mode, uint16_t& err) {
  std::string path = dos_host_path(name, false, err);
  if (path.empty()) return -1;
  if (is_printer_device_name(path)) return open_printer_device(err);
  int access = mode == DOS_OPEN_READ ? O_RDONLY : mode == DOS_OPEN_WRITE ? O_WRONLY : O_RDWR;
  // Non-blocking only while opening, so that a FIFO under the name cannot hang
  // the program; it is cleared again before the handle is used.
  int fd = ::open(path.c_str(), access | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0 && mode == DOS_OPEN_READ_WRITE && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  }
  if (fd < 0) {
    err = dos_error_from_errno(errno);
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    err = dos_error_from_errno(errno);
    ::close(fd);
    return -1;
  }
  if (S_ISDIR(st.st_mode)) {
    err = DOS_ACCESS_DENIED;
    ::close(fd);
    return -1;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

int dos_create(std::string_view name, uint16_t& err) {
  return open_new(name, O_TRUNC, 0644, err);
}

int dos_create_nofollow(std::string_view name, uint16_t& err) {
  return open_new(name, O_TRUNC | O_NOFOLLOW, 0644, err);
}

int dos_create_private(std::string_view name, uint16_t& err) {
  std::string path = dos_host_path(name, true, err);
  if (path.empty()) return -1;
  if (is_printer_device_name(path)) {
    err = DOS_ACCESS_DENIED;
    return -1;
  }
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
      err = DOS_ACCESS_DENIED;
      return -1;
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      err = dos_error_from_errno(errno);
      return -1;
    }
  } else if (errno != ENOENT) {
    err = dos_error_from_errno(errno);
    return -1;
  }
  return open_new(name, O_EXCL | O_NOFOLLOW, 0600, err);
}

bool dos_close(int handle, uint16_t& err) {
  if (is_printer_device(handle)) {
    close_printer_device(handle);
    return true;
  }
  // After EINTR the descriptor is gone all the same on Linux: not a failure.
  if (::close(handle) != 0 && errno != EINTR) return failed(err, errno);
  return true;
}

int32_t dos_read_at(int handle, int64_t pos, std::span<uint8_t> buf, uint16_t& err) {
  if (is_printer_device(handle)) return 0;
  size_t want = buf.size() < size_t(INT32_MAX) ? buf.size() : size_t(INT32_MAX);
  size_t got = 0;
  // At least one call even for zero bytes, so a bad handle is reported.
  do {
    ssize_t n = ::pread(handle, buf.data() + got, want - got, off_t(pos + int64_t(got)));
    if (n < 0) {
      if (errno == EINTR) continue;
      err = dos_error_from_errno(errno);
      return -1;
    }
    if (n == 0) break;
    got += size_t(n);
  } while (got < want);
  return int32_t(got);
}

int32_t dos_write_at(int handle, int64_t pos, std::span<const uint8_t> buf, uint16_t& err) {
  // The printer takes characters in order; a position means nothing to it.
  if (is_printer_device(handle)) return write_printer_device(buf);
  if (buf.empty()) {
    int rc;
    do rc = ::ftruncate(handle, off_t(pos));
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      err = write_error(handle, errno);
      return -1;
    }
    return 0;
  }
  size_t want = buf.size() < size_t(INT32_MAX) ? buf.size() : size_t(INT32_MAX);
  size_t done = 0;
  while (done < want) {
    ssize_t n = ::pwrite(handle, buf.data() + done, want - done, off_t(pos + int64_t(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOSPC || errno == EDQUOT) break;
      err = write_error(handle, errno);
      return -1;
    }
    if (n == 0) break;
    done += size_t(n);
  }
  return int32_t(done);
}

int64_t dos_file_size(int handle, uint16_t& err) {
  if (is_printer_device(handle)) return 0;
  struct stat st;
  if (::fstat(handle, &st) != 0) {
    err = dos_error_from_errno(errno);
    return -1;
  }
  return int64_t(st.st_size);
}

bool dos_handle_is_regular(int handle) {
  struct stat st;
  return ::fstat(handle, &st) == 0 && S_ISREG(st.st_mode);
}

bool dos_delete(std::string_view name, uint16_t& err) {
  std::string path = dos_host_path(name, false, err);
  if (path.empty()) return false;
  if (::unlink(path.c_str()) != 0) return failed(err, errno);
  return true;
}

bool dos_rename(std::string_view from, std::string_view to, uint16_t& err) {
  std::string source = dos_host_path(from, false, err);
  if (source.empty()) return false;
  std::string target = dos_host_path(to, true, err);
  if (target.empty()) return false;
  if (is_printer_device_name(target)) {
    err = DOS_ACCESS_DENIED;
    return false;
  }
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EINVAL || errno == ENOSYS) return rename_without_replacing(source, target, err);
  return failed(err, errno);
}

int dos_get_attributes(std::string_view name, uint16_t& err) {
  std::string path = dos_host_path(name, false, err);
  if (path.empty()) return -1;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    err = dos_error_from_errno(errno);
    return -1;
  }
  int attributes = S_ISDIR(st.st_mode) ? DOS_ATTR_DIRECTORY : S_ISREG(st.st_mode) ? DOS_ATTR_ARCHIVE : 0;
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) attributes |= DOS_ATTR_READ_ONLY;
  return attributes;
}

bool dos_file_exists(std::string_view name) {
  uint16_t ignored = DOS_OK;
  std::string path = dos_host_path(name, false, ignored);
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

DosFileIdentity dos_handle_identity(int handle) {
  DosFileIdentity id;
  struct stat st;
  if (handle < 0 || is_printer_device(handle) || ::fstat(handle, &st) != 0) return id;
  id.device = static_cast<uint64_t>(st.st_dev);
  id.inode = static_cast<uint64_t>(st.st_ino);
  id.known = true;
  return id;
}

DosFileIdentity dos_name_identity(std::string_view name, bool for_create) {
  DosFileIdentity id;
  uint16_t ignored = DOS_OK;
  const std::string path = dos_host_path(name, for_create, ignored);
  struct stat st;
  if (path.empty() || is_printer_device_name(path) || ::stat(path.c_str(), &st) != 0) return id;
  id.device = static_cast<uint64_t>(st.st_dev);
  id.inode = static_cast<uint64_t>(st.st_ino);
  id.known = true;
  return id;
}

bool dos_same_file(std::string_view name, int handle) {
  const DosFileIdentity a = dos_name_identity(name);
  return a.known && a == dos_handle_identity(handle);
}

bool dos_reserve(int handle, int64_t size, uint16_t& err) {
  if (is_printer_device(handle)) return true;
  struct stat st;
  if (::fstat(handle, &st) != 0) return failed(err, errno);
  if (size <= 0) return true;
  int rc;
  do rc = ::posix_fallocate(handle, 0, off_t(size));
  while (rc == EINTR);
  if (rc == 0) return true;
  // With size > 0, EINVAL here means the file system cannot allocate ahead.
  if (rc != EOPNOTSUPP && rc != ENOSYS && rc != EINVAL) {
    err = write_error(handle, rc);
    return false;
  }
  if (st.st_size >= size) return true;
  static constexpr uint8_t ZERO[1] = {0};
  ssize_t n;
  do n = ::pwrite(handle, ZERO, 1, off_t(size - 1));
  while (n < 0 && errno == EINTR);
  if (n == 1) return true;
  err = n < 0 ? write_error(handle, errno) : DOS_GENERAL_FAILURE;
  return false;
}

int dos_begin_replace(std::string_view target, std::string& temp_path, uint16_t& err) {
  std::string path = dos_host_path(target, true, err);
  if (path.empty()) return -1;
  // A whole file cannot go to the printer by renaming; nor may a file take its name.
  if (is_printer_device_name(path)) {
    err = DOS_ACCESS_DENIED;
    return -1;
  }
  mode_t mode = 0644;
  bool keep_mode = false;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    // Refused here as DOS would refuse to create over it: replacing by rename
    // would otherwise overwrite a write-protected file without asking.
    if (!S_ISREG(st.st_mode)) {
      err = DOS_ACCESS_DENIED;
      return -1;
    }
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
      err = dos_error_from_errno(errno);
      return -1;
    }
    mode = st.st_mode & 0777;
    keep_mode = true;
  } else if (errno != ENOENT) {
    err = dos_error_from_errno(errno);
    return -1;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = temporary_name_beside(path);
    int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      if (keep_mode) ::fchmod(fd, mode);
      temp_path = temp;
      return fd;
    }
    if (errno != EEXIST) break;
  }
  err = dos_error_from_errno(errno);
  return -1;
}

bool dos_commit_replace(int handle, const std::string& temp_path, std::string_view target, uint16_t& err) {
  int error = 0;
  if (::fsync(handle) != 0) error = errno;
  if (::close(handle) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error == 0) {
    std::string path = dos_host_path(target, true, err);
    if (path.empty()) {
      ::unlink(temp_path.c_str());
      return false;
    }
    if (::rename(temp_path.c_str(), path.c_str()) == 0) return true;
    error = errno;
  }
  ::unlink(temp_path.c_str());
  return failed(err, error);
}

void dos_abandon_replace(int handle, const std::string& temp_path) {
  if (handle >= 0) ::close(handle);
  if (!temp_path.empty()) ::unlink(temp_path.c_str());
}

}  // namespace qex
