#pragma once
// The files an analysis reads from, so that a file it saves never takes the
// place of one of them: writing over the data in use would change it behind
// the analysis.
#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"

namespace qex {

// The files open on the units and the files the names lead to (blank names
// and closed units are left out).  Taken before a save dialog, which may use
// one of the units to look for the new file.
std::vector<DosFileIdentity> input_file_identities(std::initializer_list<int> units,
                                                   std::initializer_list<std::string_view> names);
// True when writing the name would write one of the files.
bool is_input_file(std::string_view name, const std::vector<DosFileIdentity>& inputs);

}  // namespace qex
