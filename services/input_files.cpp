/*
 * Collects file identities from open units and names, then checks a candidate name against them by
 * identity, not by the text of the name.
 */
#include "services/input_files.h"

#include <algorithm>

#include "services/file_units.h"

namespace qex {

std::vector<DosFileIdentity> input_file_identities(std::initializer_list<int> units,
                                                   std::initializer_list<std::string_view> names) {
  std::vector<DosFileIdentity> inputs;
  auto add = [&inputs](const DosFileIdentity& id) {
    // An unknown identity is dropped here and refused in is_input_file, so two unidentified files
    // never match.
    if (id.known) inputs.push_back(id);
  };
  for (const int unit : units)
    if (!is_bad_unit(unit) && FileUnits.handle(unit) > 0) add(dos_handle_identity(FileUnits.handle(unit)));
  for (const std::string_view name : names) {
    const size_t end = name.find_last_not_of(' ');
    // For "A.DAT  " end is 4, so 5 characters pass.
    if (end != std::string_view::npos) add(dos_name_identity(name.substr(0, end + 1), false));
  }
  return inputs;
}

bool is_input_file(std::string_view name, const std::vector<DosFileIdentity>& inputs) {
  const DosFileIdentity id = dos_name_identity(name);
  if (!id.known) return false;
  return std::find(inputs.begin(), inputs.end(), id) != inputs.end();
}

}  // namespace qex
