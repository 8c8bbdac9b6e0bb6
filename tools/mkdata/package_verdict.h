#pragma once
// What the system's own reader says of a package file: open_data_file, for
// the kind the file claims, accepts it or refuses it with the text it shows.
// For a refusal the field that caused it is named as well, so that a damaged
// file can be mended.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace mkdata {

struct PackageVerdict {
  bool accepted = false;
  // The lines the reader showed (its refusal text and any message), trimmed.
  std::vector<std::string> shown;
  // The field behind a refusal, with its offset and what the reader expected.
  std::string field;
};

// Runs the reader on a console of its own that nobody sees; called before
// the program has a console of its own.  bytes are the file's contents,
// used to name the refused field.
PackageVerdict check_with_system_reader(const std::string& path, const std::vector<uint8_t>& bytes);

// "verdict of the system's reader: accepted", or "refused" and the lines
// shown and the field, each on a line of its own.
void write_verdict(const PackageVerdict& verdict, std::ostream& out);

}  // namespace mkdata
