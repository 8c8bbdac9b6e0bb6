#pragma once
// Fixed-length, blank-padded texts as the programs keep them (8-character
// names, 40-character file names, 80-character header lines).
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace qex {

template <size_t N>
struct FixedText {
  std::array<char, N> chars;

  FixedText() { chars.fill(' '); }
  FixedText(std::string_view s) { assign(s); }  // NOLINT: texts are assigned from literals everywhere

  // Copies s, cut to N, and pads with blanks.
  void assign(std::string_view s) {
    size_t n = std::min(s.size(), N);
    std::copy_n(s.begin(), n, chars.begin());
    std::fill(chars.begin() + static_cast<std::ptrdiff_t>(n), chars.end(), ' ');
  }
  void fill(char c) { chars.fill(c); }
  std::string_view view() const { return {chars.data(), N}; }
  // Without trailing blanks and NULs.
  std::string_view trimmed() const {
    size_t n = N;
    while (n > 0 && (chars[n - 1] == ' ' || chars[n - 1] == '\0')) --n;
    return {chars.data(), n};
  }
  bool blank() const { return trimmed().empty(); }
  std::string str() const { return std::string(view()); }
  char& operator[](size_t i) { return chars[i]; }
  char operator[](size_t i) const { return chars[i]; }
  char* data() { return chars.data(); }
  const char* data() const { return chars.data(); }
  static constexpr size_t size() { return N; }
  bool operator==(const FixedText&) const = default;
};

}  // namespace qex
