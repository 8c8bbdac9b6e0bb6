/*
 * Lists the regular files of one host directory whose names match a DOS wildcard pattern.
 * dos_find_files trims the padded pattern and splits it at the last slash. It then tests each
 * entry for 8.3 shape, against the pattern, and last with stat, so only matching names cost that
 * call. Matching compares upper-cased, blank-padded fields position by position.
 */
#include "platform/dos_directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/dos_files.h"

namespace qex {
namespace {

constexpr size_t NAME_FIELD = 8;
constexpr size_t EXTENSION_FIELD = 3;

char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// A name or pattern as the two blank-padded fields of a directory entry; "*"
// fills the rest of its field with "?".
struct NameFields {
  std::array<char, NAME_FIELD + EXTENSION_FIELD> chars{};
};

// Splits at the first dot and drops whatever exceeds a field, so a pattern "LONGFILENAME.TXT"
// compares as "LONGFILE" plus "TXT".
NameFields split_fields(std::string_view text, bool pattern) {
  NameFields f;
  f.chars.fill(' ');
  const size_t dot = text.find('.');
  const std::string_view base = text.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  auto fill = [&](std::string_view part, size_t first, size_t width) {
    for (size_t i = 0; i < width && i < part.size(); ++i) {
      if (pattern && part[i] == '*') {
        for (size_t j = i; j < width; ++j) f.chars[first + j] = '?';
        return;
      }
      f.chars[first + i] = ascii_upper(part[i]);
    }
  };
  fill(base, 0, NAME_FIELD);
  fill(extension, NAME_FIELD, EXTENSION_FIELD);
  // "NAME*" with no extension given: every extension, as a user typing it expects.
  if (pattern && dot == std::string_view::npos && !base.empty() && base.back() == '*')
    for (size_t j = 0; j < EXTENSION_FIELD; ++j) f.chars[NAME_FIELD + j] = '?';
  return f;
}

}  // namespace

bool is_dos_short_name(std::string_view name) {
  if (name.empty() || name.size() > DOS_NAME_MAX || name.front() == '.') return false;
  const size_t dot = name.find('.');
  if (dot != std::string_view::npos &&
      (name.find('.', dot + 1) != std::string_view::npos || name.size() - dot - 1 > EXTENSION_FIELD))
    return false;
  // Without a dot, dot is npos and min picks the whole length, so "NINECHARS" fails here.
  if (std::min(dot, name.size()) > NAME_FIELD) return false;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= ' ' || u >= 0x7F || c == '*' || c == '?' || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

bool dos_name_matches(std::string_view pattern, std::string_view name) {
  const NameFields p = split_fields(pattern, true);
  const NameFields n = split_fields(name, false);
  // Padding takes part in the comparison: "A?.TXT" matches "A.TXT" because "?" accepts the blank,
  // while "A.TXT" rejects "AB.TXT".
  for (size_t i = 0; i < p.chars.size(); ++i)
    if (p.chars[i] != '?' && p.chars[i] != n.chars[i]) return false;
  return true;
}

std::vector<std::string> dos_find_files(std::string_view pattern, uint16_t& err) {
  std::vector<std::string> found;
  // The NUL cut comes first, since blanks before the NUL become trailing only after it.
  const size_t nul = pattern.find('\0');
  if (nul != std::string_view::npos) pattern = pattern.substr(0, nul);
  while (!pattern.empty() && pattern.back() == ' ') pattern.remove_suffix(1);
  if (pattern.size() >= 2 && pattern[1] == ':') {
    err = DOS_PATH_NOT_FOUND;
    return found;
  }
  std::string path(pattern);
  for (char& c : path)
    if (c == '\\') c = '/';
  const size_t slash = path.rfind('/');
  // The trailing slash stays, so "/X" searches "/" and names can be appended directly.
  const std::string directory = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  if (last.empty()) return found;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) {
    // A missing directory would otherwise report DOS_FILE_NOT_FOUND; as ENOTDIR it gives
    // DOS_PATH_NOT_FOUND.
    err = dos_error_from_errno(errno == ENOENT ? ENOTDIR : errno);
    return found;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!is_dos_short_name(name) || !dos_name_matches(last, name)) continue;
    struct stat st {};
    const std::string full = directory + std::string(name);
    // stat follows symbolic links, so a link to a regular file is listed and a dangling one is
    // skipped.
    if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    found.emplace_back(name);
  }
  ::closedir(dir);
  return found;
}

}  // namespace qex
