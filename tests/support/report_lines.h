#pragma once
// A report as the tests read it back: its lines without their CR LF ends (a
// last line without CR LF is not a whole line and is left out).
#include <string>
#include <vector>

namespace qex::test {

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t p = text.find("\r\n"); p != std::string::npos; start = p + 2, p = text.find("\r\n", start))
    lines.push_back(text.substr(start, p - start));
  return lines;
}

}  // namespace qex::test
