/*
 * Checks and normalises file names held in fixed, blank-padded character fields, editing them in
 * place. check_file_name runs add_default_extension, which relies on validate_file_name for the
 * trimmed length and the dot, and shows a message when the name is refused. set_kind_letter works
 * separately: it has set_kind_extension find or place the dot, then writes a one-letter extension.
 * Positions handed between these functions count from 1, while the loops index from 0.
 */
#include "services/file_names.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "frame/prompts.h"

namespace qex {

namespace {

constexpr std::string_view INVALID_NAME = " invalid file name: ";

int trimmed_length_of(std::span<const char> s) {
  int n = static_cast<int>(s.size());
  while (n > 0 && (s[static_cast<size_t>(n - 1)] == ' ' || s[static_cast<size_t>(n - 1)] == '\0')) --n;
  return n;
}

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

// The first position (0-based) of the last path component of name[0..n-1].
int last_component(std::span<const char> name, int n) {
  int component = 0;
  for (int i = 0; i < n; ++i)
    if (is_separator(name[static_cast<size_t>(i)])) component = i + 1;
  return component;
}

}  // namespace

// Shifts leading blanks out even when the name is then refused. On return length is one more than
// the trimmed length, and dot_pos is the 1-based extension dot or 0; both are complete only when
// the result is 0.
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
  const int component = last_component(name, n);
  for (int i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[static_cast<size_t>(i)]);
    if (c == '~' || c == '\0' || c == ' ') return 1;
    // A colon is accepted only as the second character, as in "C:DATA".
    if (c == ':' && i != 1) return 1;
    // At least one character above '@' is required, so "123.45" is refused.
    if (c > 64) letter = true;
    // The last qualifying dot wins; a dot directly after another dot does not count.
    if (c == '.' && i >= component && !(i > 0 && name[static_cast<size_t>(i - 1)] == '.')) dot_pos = i + 1;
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
    // A name too long for the suffix is left without one and still accepted; the second test keeps
    // the copy inside the field.
    if (n <= MAX_NAME_FOR_DEFAULT_EXTENSION && n + 4 <= size) {
      std::memcpy(name.data() + n, ".QEX", 4);
      end = n + 4;
    }
  } else {
    // "DATA.QEXX" has dot = 5, so end = 8 and "DATA.QEX" remains.
    end = std::min(n, dot + 3);  // the dot and at most three letters
  }
  std::fill(name.begin() + end, name.end(), ' ');
  return 0;
}

int check_file_name(std::span<char> name) {
  if (add_default_extension(name) == 0) return 0;
  const int n = trimmed_length_of(name);
  std::string text(INVALID_NAME);
  text.append(name.data(), static_cast<size_t>(n));
  show_message_text(n + static_cast<int>(INVALID_NAME.size()), text);
  return 1;
}

void find_extension_pos(std::span<const char> name, int& position) {
  position = std::max(trimmed_length_of(name) - 2, 1);
}

void set_kind_extension(std::span<char> name, int length, int& length_out) {
  const int n = std::clamp(length, 0, static_cast<int>(name.size()));
  // Only a dot among the last four characters counts, and never one in a directory part; otherwise
  // a new dot goes at the end.
  const int first = std::max(n - 4, last_component(name, n));
  int dot = -1;
  for (int i = first; i < n; ++i)
    if (name[static_cast<size_t>(i)] == '.') dot = i;
  if (dot < 0) dot = n;
  if (dot < static_cast<int>(name.size())) name[static_cast<size_t>(dot)] = '.';
  // This is the 1-based position after the dot: 6 for "DATA.QEX".
  length_out = dot + 2;
}

int set_kind_letter(std::span<char> name, char letter) {
  int n = static_cast<int>(name.size());
  while (n > 0 && (name[static_cast<size_t>(n - 1)] == ' ' || name[static_cast<size_t>(n - 1)] == '\0')) --n;
  int at = 1;
  set_kind_extension(name, n, at);
  const int size = static_cast<int>(name.size());
  for (int i = 0; i < 3; ++i) {
    // The bounds test matters when the dot falls at or near the end of the field. "DATA.QEX" with
    // letter 's' becomes "DATA.s" and two blanks.
    const int p = at + i;  // 1-based
    if (p >= 1 && p <= size) name[static_cast<size_t>(p - 1)] = i == 0 ? letter : ' ';
  }
  return std::min(at + 1, size);
}

}  // namespace qex
