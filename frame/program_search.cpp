#include "frame/program_search.h"

#include <cstdlib>

#include "frame/dos_paths.h"

namespace qex {

int find_program_on_path(std::string_view name, std::string& full_name) {
  name = name.substr(0, static_cast<size_t>(trimmed_length(name)));
  if (name.empty()) return 0;
  if (file_exists(name)) {
    full_name.assign(name);
    return 1;
  }
  const char* path = std::getenv("PATH");
  if (path == nullptr) return 0;
  std::string_view rest(path);
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    // An empty entry would be the current directory, already tried.
    if (dir.empty()) continue;
    std::string candidate(dir);
    if (candidate.back() != '/') candidate += '/';
    candidate.append(name);
    if (file_exists(candidate)) {
      full_name = std::move(candidate);
      return 1;
    }
  }
  return 0;
}

}  // namespace qex
