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

}  // namespace qex
