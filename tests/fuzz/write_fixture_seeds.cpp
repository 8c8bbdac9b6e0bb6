// Writes the hand-assembled package files of the tests (data_file_fixtures.h)
// into a folder, as seeds for the fuzz corpus (tests/fuzz/make_corpus.sh).
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/services/data_file_fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_fixture_seeds FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::pair<const char*, std::string> files[] = {
      {"raw_two_variables.qex", qex::test::raw_two_variables()},
      {"raw_labelled_double.qex", qex::test::raw_labelled_double()},
      {"matrix_three.qex", qex::test::matrix_three()},
      {"condition_v1_is_5.s", qex::test::condition_v1_is_5()},
  };
  for (const auto& [name, bytes] : files) {
    std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) {
      std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name);
      return 1;
    }
  }
  return 0;
}
