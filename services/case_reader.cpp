#include "services/case_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/key_reader.h"
#include "frame/progress_box.h"
#include "frame/session.h"
#include "platform/bytes.h"
#include "services/case_weight.h"
#include "services/data_file.h"
#include "services/file_units.h"
#include "services/number_format.h"
#include "services/selection_condition.h"

namespace qex {

namespace {

// A double weight in single precision; one too large for a 32-bit real becomes
// an infinity of its sign, as the processor's conversion gives it.
float narrow_weight(double w) {
  if (std::isfinite(w) && std::fabs(w) > std::numeric_limits<float>::max())
    return w > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  return static_cast<float>(w);
}

// A failed name or value read: the file is examined again before its next use.
int fail_read() {
  if (Session.data_unit == UNIT_DATA) Session.input_file_state = 1;
  return CASE_FAILED;
}

void take_case_weight(const CaseVector& vector) {
  if (case_value_size() == 8) {
    WeightSpec.weight_double = get_variable_value(vector, WeightSpec.variable);
    WeightSpec.weight_single = narrow_weight(WeightSpec.weight_double);
  } else {
    std::array<uint8_t, 4> bytes{};
    fetch_variable_value(bytes, vector, WeightSpec.variable);
    WeightSpec.weight_single = get_f32(bytes.data(), 0);
    WeightSpec.weight_double = widen_single_value(WeightSpec.weight_single);
  }
}

// A pass through the cases reads the data file a block at a time: the block
// serves the case that follows the one read last, from the same handle, while
// it holds that case's values.  A pass that starts again (case 1, or any case
// that does not follow) reads a new block, so a file changed between passes
// is seen as it is.
constexpr int32_t CASE_BLOCK_BYTES = 32768;

struct CaseBlockRecord {
  int handle = -1;
  int32_t start = 0;      // the file position of the block's first byte
  int32_t length = 0;     // bytes held
  int32_t next_case = 0;  // the case the block may serve next
  std::vector<uint8_t> bytes;
};
CaseBlockRecord CaseBlock;

// The values of case `case_number` at `position`: the bytes read, as one
// read of them at that position gives them (with its error in DosError).
int32_t read_case_values(int handle, int32_t position, int32_t case_number, std::span<uint8_t> values) {
  CaseBlockRecord& b = CaseBlock;
  const auto n = static_cast<int32_t>(values.size());
  const bool follows = b.handle == handle && case_number == b.next_case && position >= b.start &&
                       int64_t{position} + n <= int64_t{b.start} + b.length;
  if (!follows) {
    b.handle = -1;
    b.bytes.resize(static_cast<size_t>(std::max(n, CASE_BLOCK_BYTES)));
    const int32_t got = read_file_bytes(handle, position, b.bytes);
    if (DosError.code != 0 || got < n) {
      // The end of the file or a fault: the one read of the values says which.
      DosError.code = 0;
      return read_file_bytes(handle, position, values);
    }
    b.handle = handle;
    b.start = position;
    b.length = got;
  }
  std::copy_n(b.bytes.begin() + (position - b.start), n, values.begin());
  b.next_case = case_number + 1;
  return n;
}

}  // namespace

int read_next_case(int32_t case_number, CaseVector& vector) {
  if (check_user_break()) return CASE_FAILED;
  update_progress(case_number);

  const int unit = Session.data_unit;
  if (DataFileLayout.has_case_names && read_case_name_field(unit) != 0) return fail_read();

  const int s = case_value_size();
  const int variables = std::clamp<int>(Session.variable_count, 0, MAX_FILE_VARIABLES);
  const int32_t n = variables * s;
  std::span<uint8_t> values = std::span(vector.bytes).subspan(CASE_NUMBER_SLOT_BYTES, static_cast<size_t>(n));
  const int handle = is_bad_unit(unit) ? -1 : FileUnits.handle(unit);
  DosError.code = 0;
  const int32_t got =
      handle > 0 ? read_case_values(handle, FileUnits.position(unit), case_number, values) : 0;
  if (got != n || DosError.code != 0) {
    DosError.code = 0;
    report_read_error();
    return fail_read();
  }
  FileUnits.position(unit) += n;

  if (Session.selection_active) {
    // The case number as one element of the file's precision directly before
    // variable 1, so that the condition sees it as V0.
    std::array<uint8_t, 8> number{};
    if (s == 8)
      set_f64(number.data(), 0, static_cast<double>(case_number));
    else
      set_f32(number.data(), 0, static_cast<float>(case_number));
    store_case_value(number, vector, get_case_number_element());
    if (evaluate_condition(view_from_case_number(vector)) == 1) {
      DosError.code = 0;
      return CASE_SKIP;
    }
  }

  if (WeightSpec.on) {
    take_case_weight(vector);
    // Not above 0 also catches every missing-data pattern, which are NaNs.
    if (!(WeightSpec.weight_single > 0.0f)) {
      DosError.code = 0;
      return CASE_SKIP;
    }
  }
  return CASE_USE;
}

}  // namespace qex
