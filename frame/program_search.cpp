/*
 * Looks for files by joining a name to one directory after another and stopping at the first hit.
 * The search for data files accepts whatever file_exists accepts, while the search for child
 * programs tries several spellings in absolute places and wants an executable. Both write
 * full_name only on success.
 */
#include "frame/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "frame/dos_paths.h"
#include "frame/text_helpers.h"

namespace qex {

namespace {

// The entries of PATH in their order; empty entries (the current directory)
// are left out, and with absolute_only so are relative ones.
std::vector<std::string> path_directories(bool absolute_only) {
  // With PATH "/bin::tools" the result is "/bin" and "tools", or "/bin" alone when absolute_only
  // is set.
  std::vector<std::string> dirs;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return dirs;
  std::string_view rest(path);
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (dir.empty() || (absolute_only && dir.front() != '/')) continue;
    dirs.emplace_back(dir);
  }
  return dirs;
}

// dir must not be empty, since back() is read; the callers filter empty directories out
// beforehand.
std::string in_directory(std::string_view dir, std::string_view name) {
  std::string candidate(dir);
  if (candidate.back() != '/') candidate += '/';
  candidate.append(name);
  return candidate;
}

// The regular-file test is needed because directories usually pass the X_OK check too.
bool is_executable_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

int find_program_on_path(std::string_view name, std::string& full_name) {
  name = name.substr(0, static_cast<size_t>(trimmed_length(name)));
  if (name.empty()) return 0;
  if (file_exists(name)) {
    full_name.assign(name);
    return 1;
  }
  for (const std::string& dir : path_directories(false)) {
    std::string candidate = in_directory(dir, name);
    if (file_exists(candidate)) {
      full_name = std::move(candidate);
      return 1;
    }
  }
  return 0;
}

std::string installation_directory() {
  // readlink adds no terminator, so the string is built from the returned length.
  std::array<char, 4096> buf{};
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  std::string exe(buf.data(), static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return {};
  // For a program directly under the root the "/" is kept, as an empty result would mean unknown.
  return exe.substr(0, slash == 0 ? 1 : slash);
}

int find_child_program(std::string_view name, std::string& full_name) {
  name = name.substr(0, static_cast<size_t>(trimmed_length(name)));
  // An embedded NUL would cut the path short at c_str(), and another file than the one named would
  // be tested.
  if (name.empty() || name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
    return 0;
  }
  // "STATS.EXE" gives "STATS.EXE", "stats.exe" and "stats". The size test keeps a bare ".exe" from
  // yielding an empty name.
  std::vector<std::string> names{std::string(name)};
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(downcase_char(static_cast<uint8_t>(c)));
  if (lower != names.front()) names.push_back(lower);
  if (lower.size() > 4 && lower.ends_with(".exe")) names.push_back(lower.substr(0, lower.size() - 4));

  std::vector<std::string> places;
  if (std::string dir = installation_directory(); !dir.empty()) places.push_back(std::move(dir));
  if (const char* libexec = std::getenv("QEX_LIBEXEC"); libexec != nullptr && libexec[0] == '/') {
    places.emplace_back(libexec);
  }
  for (std::string& dir : path_directories(true)) places.push_back(std::move(dir));

  // Places form the outer loop, so any spelling in an earlier place wins over the exact name in a
  // later one.
  for (const std::string& dir : places) {
    for (const std::string& n : names) {
      std::string candidate = in_directory(dir, n);
      if (is_executable_file(candidate)) {
        full_name = std::move(candidate);
        return 1;
      }
    }
  }
  return 0;
}

}  // namespace qex
