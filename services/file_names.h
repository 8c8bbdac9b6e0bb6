#pragma once
// File-name checks and normalisation for the 40-character name fields.
#include <span>

namespace qex {

inline constexpr int FILE_NAME_LENGTH = 40;
// The name field with its terminator position.
inline constexpr int FILE_NAME_FIELD = 41;
// A name without extension longer than this stays without one.
inline constexpr int MAX_NAME_FOR_DEFAULT_EXTENSION = 34;

// 0 valid, 1 invalid.  Shifts the name left over its leading blanks; length is
// the trimmed length + 1; dot_pos the 1-based position of the extension's dot
// (0 when there is none).  Only the last path component can carry an
// extension.
int validate_file_name(std::span<char> name, int& length, int& dot_pos);
// 0 (normalised), 1 invalid: a name without extension of at most 34
// characters gets ".QEX", an extension is cut to 3 characters, the rest of the
// field is blanked.
int add_default_extension(std::span<char> name);
// add_default_extension, and for an invalid name the message
// " invalid file name: " with the name (after a key).  0 valid, 1 invalid.
int check_file_name(std::span<char> name);
// The position of the first letter of a three-letter extension: the trimmed
// length - 2, at least 1.
void find_extension_pos(std::span<const char> name, int& position);
// Puts "." at the last dot among the last four characters of the first
// `length` characters (but not before the last path separator), or behind
// them when there is none; length_out is the position after the dot, where
// an extension letter goes.
void set_kind_extension(std::span<char> name, int length, int& length_out);
// The kind's letter and two blanks in place of the name's extension
// (set_kind_extension on its trimmed length), within the field; the position
// behind the letter is returned (at most the field's length).
int set_kind_letter(std::span<char> name, char letter);

}  // namespace qex
