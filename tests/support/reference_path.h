#pragma once
// Where the committed reference fixtures lie (tests/reference/, with the
// scripts that made them).
#include <string>

namespace qex::test {

// The path of a committed reference fixture.
inline std::string reference_path(const std::string& name) {
  return std::string(QEX_SOURCE_DIR) + "/tests/reference/" + name;
}

}  // namespace qex::test
