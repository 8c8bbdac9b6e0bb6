#pragma once
// Path helpers and the Ctrl-C / Ctrl-Break trap.
#include <span>
#include <string_view>

namespace qex {

// 0 when the text (up to 40 characters, to its first blank or NUL) names an
// existing directory; the path is then written back with a trailing "/"
// (NUL-padded).  1 otherwise.
int check_directory(std::span<char> text);
int trimmed_length(std::string_view text);
bool file_exists(std::string_view path);

void install_break_trap();
void remove_break_trap();
bool break_trap_installed();

}  // namespace qex
