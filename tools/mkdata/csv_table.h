#pragma once
// Comma-separated text as rows of cells: quoted cells may hold commas and
// doubled quotes; blanks around unquoted cells are dropped; empty lines and
// lines starting with "#" are skipped.
#include <string>
#include <vector>

namespace mkdata {

struct CsvRow {
  int line = 0;  // line number in the file, for messages
  std::vector<std::string> cells;
};

// Throws std::runtime_error naming the file when it cannot be read.
std::vector<CsvRow> read_csv_file(const std::string& path);
std::vector<CsvRow> parse_csv_text(const std::string& text);

}  // namespace mkdata
