#include "services/file_names.h"

#include <algorithm>
#include <cstring>

namespace qex {

namespace {

int trimmed_length_of(std::span<const char> s) {
  int n = static_cast<int>(s.size());
  while (n > 0 && (s[static_cast<size_t>(n - 1)] == ' ' || s[static_cast<size_t>(n - 1)] == '\0')) --n;
  return n;
}

}  // namespace

int validate_file_name(std::span<char> name, int& length, int& dot_pos) {
  const int size = static_cast<int>(name.size());
  int lead = 0;
  while (lead < size && name[static_cast<size_t>(lead)] == ' ') ++lead;
  if (lead > 0) {
    std::copy(name.begin() + lead, name.end(), name.begin());
    std::fill(name.end() - lead, name.end(), ' ');
  }
  const int n = trimmed_length_of(name);
  length = n + 1;
  dot_pos = 0;
  if (n == 0) return 1;
  bool letter = false;
  // On this system only the last path component can carry an extension.
  int component = 0;
  for (int i = 0; i < n; ++i)
    if (name[static_cast<size_t>(i)] == '/' || name[static_cast<size_t>(i)] == '\\') component = i + 1;
  for (int i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[static_cast<size_t>(i)]);
    if (c == '~' || c == '\0' || c == ' ') return 1;
    if (c == ':' && i != 1) return 1;
    if (c > 64) letter = true;
    if (c == '.' && i >= component && !(i > 0 && name[static_cast<size_t>(i - 1)] == '.'))
      dot_pos = i + 1;
  }
  return letter ? 0 : 1;
}

int add_default_extension(std::span<char> name) {
  int length = 0, dot = 0;
  if (validate_file_name(name, length, dot) != 0) return 1;
  const int n = length - 1;
  const int size = static_cast<int>(name.size());
  int end = n;
  if (dot == 0) {
    if (n <= 34 && n + 4 <= size) {
      std::memcpy(name.data() + n, ".QEX", 4);
      end = n + 4;
    }
  } else {
    end = std::min(n, dot + 3);  // the dot and at most three letters
  }
  std::fill(name.begin() + end, name.end(), ' ');
  return 0;
}

}  // namespace qex
