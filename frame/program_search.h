#pragma once
// Finding a program, or a file that travels with the programs (the help
// files), in the current directory or along PATH.
#include <string>
#include <string_view>

namespace qex {

// 1 when the name (a padded text; its trailing blanks and NULs do not count)
// exists as given, that is in the current directory unless it carries a
// directory of its own, or else in one of the directories of the PATH
// environment variable, tried in their order (each directory, a "/", the
// name); full_name then receives the name that was found.  0 otherwise,
// full_name untouched.  Names are matched as every open matches them (the
// exact name, else the last component without regard to case).  The search
// only looks: nothing found is opened or run.
int find_program_on_path(std::string_view name, std::string& full_name);

// The search for a program to run: never the current directory and never a
// relative PATH entry, so that a file left in the user's data directory can
// not pose as one of the package's programs.  The places, in order: the
// directory of the running executable (the installation), the directory named
// by QEX_LIBEXEC (only when absolute), then the absolute PATH entries.  In each
// place the name is tried as given, lower-cased, and lower-cased without its
// ".exe", and only an executable regular file counts.  A name that carries a
// directory (a "/") is not searched for and not found.  1 and full_name as
// above, else 0.
int find_child_program(std::string_view name, std::string& full_name);

// The directory of the running executable ("" when the system does not say).
std::string installation_directory();

}  // namespace qex
