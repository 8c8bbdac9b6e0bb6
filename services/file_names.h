#pragma once
// File-name checks and normalisation for the 40-character name fields.
#include <span>

namespace qex {

inline constexpr int FILE_NAME_LENGTH = 40;

// 0 valid, 1 invalid.  Shifts the name left over its leading blanks; length is
// the trimmed length + 1; dot_pos the 1-based position of the extension's dot
// (0 when there is none).
int validate_file_name(std::span<char> name, int& length, int& dot_pos);
// 0 (normalised), 1 invalid: a name without extension of at most 34
// characters gets ".QEX", an extension is cut to 3 characters, the rest of the
// field is blanked.
int add_default_extension(std::span<char> name);

}  // namespace qex
