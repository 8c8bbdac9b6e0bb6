#pragma once
// Environment variables that a test changes, put back as they were when the
// test ends.
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

namespace qex::test {

class SavedEnvironment {
 public:
  SavedEnvironment(std::initializer_list<const char*> names) {
    for (const char* n : names) {
      const char* v = std::getenv(n);
      saved_.emplace_back(n, v != nullptr, v != nullptr ? v : "");
    }
  }
  ~SavedEnvironment() {
    for (const auto& [name, had, value] : saved_) {
      if (had)
        setenv(name.c_str(), value.c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  SavedEnvironment(const SavedEnvironment&) = delete;
  SavedEnvironment& operator=(const SavedEnvironment&) = delete;

 private:
  std::vector<std::tuple<std::string, bool, std::string>> saved_;
};

}  // namespace qex::test
