// The name of one case of the data file in use, read where the case lies.
#include <algorithm>
#include <array>
#include <limits>

#include "frame/dos_primitives.h"
#include "frame/session.h"
#include "services/analysis_helpers.h"
#include "services/file_units.h"

namespace qex {

void read_case_name(int32_t case_number, FixedText<MAX_CASE_NAME_LENGTH>& name) {
  name.fill(' ');
  const int length = DataFileLayout.case_name_length;
  if (length <= 0 || case_number < 1 || case_number > Session.case_count) return;

  const int unit = Session.data_unit;
  const int handle = is_bad_unit(unit) ? -1 : FileUnits.handle(unit);
  const int n = std::min(length, MAX_CASE_NAME_LENGTH);
  std::array<uint8_t, MAX_CASE_NAME_LENGTH> bytes{};
  const std::span<uint8_t> target = std::span(bytes).first(static_cast<size_t>(n));
  // A read at the case's own position: the unit's position, from which the
  // cases are read one after the other, is not moved.
  // The number of cases comes from the file: a case that would lie beyond a
  // 32-bit file position cannot be read.
  const int64_t position =
      int64_t{DataFileLayout.data_start} +
      int64_t{case_number - 1} * case_record_length(DataFileLayout, Session.variable_count);
  DosError.code = 0;
  const int32_t got = handle > 0 && position <= std::numeric_limits<int32_t>::max()
                          ? read_file_bytes(handle, static_cast<int32_t>(position), target)
                          : 0;
  if (got != n || DosError.code != 0) {
    DosError.code = 0;
    report_read_error();
    rewind_data_unit();
    return;
  }
  std::copy(target.begin(), target.end(), name.data());
}

}  // namespace qex
