#pragma once
// The DOS directory search (find first / find next) on POSIX: the normal files
// of a directory whose names match a DOS wildcard pattern.
//
// Only names that DOS itself could hold are found: an 8.3 name (at most eight
// characters, optionally a dot and at most three more) of printable ASCII
// without blanks, wildcards or a leading dot.  Other host names are passed
// over, so a listing never shows a name that its 12-character slots would cut
// or that would carry control bytes to the screen.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qex {

// The longest name a DOS directory entry holds ("NAME1234.EXT").
inline constexpr size_t DOS_NAME_MAX = 12;

// True when the name fits an 8.3 directory entry as described above.
bool is_dos_short_name(std::string_view name);

// True when the name matches the pattern field by field, as DOS matches: "?"
// stands for any one character (or none at the end of a field), "*" for the
// rest of its field; letters match without regard to case.  A pattern without
// a dot whose name part ends in "*" matches every extension.
bool dos_name_matches(std::string_view pattern, std::string_view name);

// The regular files matching the pattern's last component in the directory the
// pattern names (the current directory when it names none), in directory
// order.  The pattern is a program's padded text ("\" reads as "/"); a drive
// prefix fails with DOS_PATH_NOT_FOUND, a directory that cannot be read with
// its DOS error; nothing found is no error.
std::vector<std::string> dos_find_files(std::string_view pattern, uint16_t& err);

}  // namespace qex
