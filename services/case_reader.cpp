// A plain case reader: the case name, the values and the weight test; no
// selection condition is applied yet.
#include "services/case_reader.h"

#include "frame/key_reader.h"
#include "frame/progress_box.h"
#include "frame/session.h"
#include "platform/bytes.h"
#include "services/case_weight.h"
#include "services/data_file.h"
#include "services/file_units.h"

namespace qex {

int read_next_case(int32_t case_number, std::span<uint8_t> vector) {
  if (check_user_break()) return 2;
  update_progress(case_number);
  const int unit = Session.data_unit;
  const int32_t s = DataFileLayout.value_size;
  const int32_t n = Session.variable_count * s;
  if (read_case_name_field(unit) != 0) return 2;
  if (vector.size() < static_cast<size_t>(8 + n)) return 2;
  FileUnits.byte_count = n;
  if (read_unit_block(unit, vector.subspan(8, static_cast<size_t>(n))) != 0) return 2;
  if (WeightSpec.on) {
    const size_t at = 8 + static_cast<size_t>(WeightSpec.variable - 1) * static_cast<size_t>(s);
    if (at + static_cast<size_t>(s) > vector.size()) return 1;
    if (s == 8) {
      WeightSpec.weight_double = get_f64(vector, at);
      WeightSpec.weight_single = static_cast<float>(WeightSpec.weight_double);
    } else {
      WeightSpec.weight_single = get_f32(vector, at);
      WeightSpec.weight_double = WeightSpec.weight_single;
    }
    if (!(WeightSpec.weight_single > 0.0f)) return 1;
  }
  return 0;
}

}  // namespace qex
