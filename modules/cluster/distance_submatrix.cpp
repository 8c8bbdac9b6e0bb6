/*
 * Builds the square distance matrix of the selected variables from a matrix file open on a unit.
 * take_matrix_means has to run first, because the reader copies the objects' means out of
 * WA_MATRIX_MEANS. read_distance_submatrix checks the sizes, stores the packed triangle bit for
 * bit in WA_DATA1, spreads the selected rows and columns over WA_DISTANCES and then converts the
 * values in place as the matrix type asks. Both tables are reached through the element accessors,
 * so they may lie in WorkArray or in the store.
 */
#include "modules/cluster/distance_submatrix.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "frame/dos_primitives.h"
#include "frame/progress_box.h"
#include "frame/session.h"
#include "modules/cluster/cluster_data.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/element_accessors.h"
#include "modules/cluster/work_array.h"
#include "platform/bytes.h"
#include "platform/dos_files.h"
#include "services/data_file.h"
#include "services/file_units.h"
#include "services/matrix_file.h"

namespace qex {

namespace {

constexpr int PACKED_ARRAY = 1;

// Element e (from 1) of the packed triangle as a 32-bit real.
float packed_value(int32_t e, int value_size) {
  // An 8-byte value fills two neighbouring elements, low half first: e = 3 lies in elements 5 and
  // 6. Row 1 with row length 0 makes the element index equal to the column number. A double is
  // narrowed to 32 bits only here.
  if (value_size == 8) {
    const uint64_t low = get_element_bits(WA_DATA1, 1, 2 * e - 1, 0, PACKED_ARRAY);
    const uint64_t high = get_element_bits(WA_DATA1, 1, 2 * e, 0, PACKED_ARRAY);
    return static_cast<float>(std::bit_cast<double>(high << 32 | low));
  }
  return std::bit_cast<float>(get_element_bits(WA_DATA1, 1, e, 0, PACKED_ARRAY));
}

// Whether the file holds the whole triangle of an order-m matrix from the
// unit's position, and the chosen variables lie in it.
bool sizes_fit(int unit, int32_t m, int32_t v, int value_size) {
  if (is_bad_unit(unit) || m < 1 || m > MAX_FILE_VARIABLES || v < 1 || v > MAX_FILE_VARIABLES) return false;
  if (value_size != 4 && value_size != 8) return false;
  for (int32_t i = 1; i <= v; ++i) {
    // A number outside 1 .. m would later select an element outside the triangle. Repeated numbers
    // pass.
    const int16_t vi = WA_SELECTED_VARIABLES.get(i);
    if (vi < 1 || vi > m) return false;
  }
  const int handle = FileUnits.handle(unit);
  if (handle <= 0) return false;
  uint16_t err = 0;
  const int64_t length = dos_file_size(handle, err);
  // Summed in 64 bits, so a large triangle cannot wrap and seem to fit. Bytes left over after the
  // triangle are accepted.
  const int64_t needed = int64_t{FileUnits.position(unit)} + int64_t{matrix_value_count(m)} * value_size;
  return length >= 0 && needed <= length;
}

}  // namespace

void take_matrix_means(std::span<const uint8_t> record, int variables, int value_size) {
  const int n = std::clamp(variables, 0, static_cast<int>(MAX_FILE_VARIABLES));
  for (int v = 1; v <= n; ++v) {
    const size_t at = static_cast<size_t>(v - 1) * static_cast<size_t>(value_size);
    // The mean stays 0 when the record ends too early or the size is neither 4 nor 8. With 8-byte
    // values, v = 3 starts at byte 16 and needs a record of at least 24 bytes.
    double mean = 0.0;
    if (value_size == 8 && record.size() >= at + 8)
      mean = get_f64(record.data(), at);
    else if (value_size == 4 && record.size() >= at + 4)
      mean = static_cast<double>(get_f32(record.data(), at));
    WA_MATRIX_MEANS.set(v, mean);
  }
}

int read_distance_submatrix(int unit, int32_t m, int32_t v, int16_t& status) {
  status = STATUS_DONE;
  Session.analysis_status = STATUS_DONE;
  // unit_layout is not asked about a bad unit; the 4 merely carries the call on to sizes_fit,
  // which refuses the unit.
  const int s = is_bad_unit(unit) ? 4 : unit_layout(unit).value_size;
  if (!sizes_fit(unit, m, v, s)) {
    report_read_error();
    return 1;
  }

  // 1. The whole triangle, value by value.
  const int32_t total = matrix_value_count(m);
  open_progress_box(total);
  std::array<uint8_t, 8> value{};
  for (int32_t k = 1; k <= total; ++k) {
    FileUnits.byte_count = s;
    if (read_unit_block(unit, std::span(value).first(static_cast<size_t>(s))) != 0) {
      if (progress_box_open()) close_progress_box();
      return 1;
    }
    if (s == 8) {
      // The halves go in the order in which packed_value joins them again.
      put_element_bits(get_u32(value.data(), 0), WA_DATA1, 1, 2 * k - 1, 0, PACKED_ARRAY);
      put_element_bits(get_u32(value.data(), 4), WA_DATA1, 1, 2 * k, 0, PACKED_ARRAY);
    } else {
      put_element_bits(get_u32(value.data(), 0), WA_DATA1, 1, k, 0, PACKED_ARRAY);
    }
    update_progress(k);
  }
  if (progress_box_open()) close_progress_box();

  // 2. The chosen rows and columns, with the objects' means.
  open_progress_box(v);
  for (int32_t i = 1; i <= v; ++i) {
    const int16_t vi = WA_SELECTED_VARIABLES.get(i);
    WA_OBJECT_MEANS.set(i, WA_MATRIX_MEANS.get(vi));
    for (int32_t j = 1; j <= v; ++j) {
      const int16_t vj = WA_SELECTED_VARIABLES.get(j);
      // The full square is filled, (i, j) as well as (j, i), with row length v instead of the
      // file's m.
      const float d = packed_value(symmetric_element_number(vi, vj), s);
      put_real_element(d, WA_DISTANCES, i, j, v, distance_array());
    }
    update_progress(i);
  }
  if (progress_box_open()) close_progress_box();

  const auto d = [v](int32_t i, int32_t j) {
    return get_real_element(WA_DISTANCES, i, j, v, distance_array());
  };
  const auto set_d = [v](int32_t i, int32_t j, float x) {
    put_real_element(x, WA_DISTANCES, i, j, v, distance_array());
  };
  // 3. A correlation matrix holds the standard deviations on its diagonal.
  const int16_t type = ClusterPanelState.matrix_type;
  if (type != MATRIX_DISSIMILARITY) {
    for (int32_t i = 1; i <= v; ++i) {
      // The deviations must be saved before step 4 overwrites the diagonal. A zero does not end
      // the loop, so all deviations are stored before the failure is returned.
      const float sd = d(i, i);
      WA_OBJECT_DEVIATIONS.set(i, static_cast<double>(sd));
      if (sd == 0.0f) status = STATUS_ZERO_VARIANCE;
    }
    if (status != STATUS_DONE) {
      Session.analysis_status = status;
      return 1;
    }
  }

  // 4. Distances by the matrix type.
  if (type == MATRIX_DISSIMILARITY) {
    // A dissimilarity matrix carries no standard deviations.
    for (int32_t i = 1; i <= v; ++i) {
      set_d(i, i, 0.0f);
      WA_OBJECT_DEVIATIONS.set(i, 0.0);
    }
  } else if (type != MATRIX_SIMILARITY) {
    for (int32_t i = 1; i <= v; ++i)
      for (int32_t j = 1; j <= v; ++j) set_d(i, j, 1.0f - d(i, j));
    // The loop above also turned the diagonal into 1 - sd, for example 2.5 into -1.5, so it is set
    // to 0 afterwards. Off the diagonal, r = 0.25 has become 0.75. A similarity matrix takes
    // neither branch and keeps its values as read.
    for (int32_t i = 1; i <= v; ++i) set_d(i, i, 0.0f);
  }
  rewind_data_unit();
  close_unit(unit);
  return 0;
}

}  // namespace qex
