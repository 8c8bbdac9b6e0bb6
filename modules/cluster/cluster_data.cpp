/*
 * Builds the matrix of single-precision values that the analyses work on, one row per object, and
 * keeps a running count, mean and sum of squared deviations for its columns. The missing-data
 * codes must be in their table before read_cluster_data runs, because it looks them up once, ahead
 * of the first case. Reading fills data array 1; where the analysis needs the other orientation,
 * transpose_cluster_data turns it through array 2 and leaves the result in array 1 again.
 * Substitution comes last, since it takes its means from the running sums and its row length from
 * the final orientation. Rows, columns and variables are counted from 1.
 */
#include "modules/cluster/cluster_data.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>

#include "frame/key_reader.h"
#include "frame/progress_box.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/cluster_status.h"
#include "modules/cluster/element_accessors.h"
#include "modules/cluster/work_array.h"
#include "platform/bytes.h"
#include "platform/four_lanes.h"
#include "services/case_reader.h"
#include "services/case_vector.h"
#include "services/case_weight.h"
#include "services/file_units.h"
#include "services/number_format.h"
#include "services/output_channel.h"
#include "services/weighted_cases.h"

namespace qex {

namespace {

constexpr int DATA_ARRAY = 1;
constexpr int TRANSPOSE_ARRAY = 2;

// Returns 1 so that a caller can leave with `return fail(...)`. The box is closed only if it is
// open, so this can be called at any stage of the work.
int fail(int16_t status) {
  Session.analysis_status = status;
  if (progress_box_open()) close_progress_box();
  return 1;
}

// The analyses whose rows are the variables after the reading: the data are
// then turned round.
bool data_transposed() {
  // This choice pairs with `sums` in read_cluster_data: a matrix that will be turned gets its
  // column sums during the turning, any other during the reading. Change the two together, or the
  // means would belong to the wrong columns. Two-way joining is not turned.
  return (ClusterSpec.method == METHOD_KMEANS && ClusterChoice.objects == OBJECTS_VARIABLES) ||
         (ClusterSpec.method == METHOD_JOINING && ClusterChoice.objects == OBJECTS_CASES);
}

void clear_running_sums(int32_t columns) {
  // Columns past the limit have no sums, so the loop stops there even when the matrix is wider.
  for (int32_t c = 1; c <= std::min(columns, MAX_RUNNING_SUM_COLUMNS); ++c) {
    WA_SUM_COUNTS.set(c, 0.0f);
    WA_SUM_MEANS.set(c, 0.0f);
    WA_SUM_SQUARES.set(c, 0.0f);
  }
}

// The running count, mean and sum of squared deviations of a column, in
// single precision as they are kept.
void add_to_running_sums(int32_t c, float x) {
  if (x == MISSING_MARK || c > MAX_RUNNING_SUM_COLUMNS) return;
  // The count is raised before the update because the moments divide by the count that includes x.
  // Values 2 and then 4 give count 1, mean 2, squares 0, and then count 2, mean 2 + 2/2 = 3,
  // squares 0 + (4 - 3) * 2 = 2.
  const float count = WA_SUM_COUNTS.get(c) + 1.0f;
  float mean = WA_SUM_MEANS.get(c);
  float squares = WA_SUM_SQUARES.get(c);
  add_to_running_moments(x, count, mean, squares);
  WA_SUM_COUNTS.set(c, count);
  WA_SUM_MEANS.set(c, mean);
  WA_SUM_SQUARES.set(c, squares);
}

// The missing-data code of file variable v (none outside the file's variables).
uint64_t analysis_missing_code(int v) {
  return v >= 1 && v <= MAX_FILE_VARIABLES ? WA_MISSING_CODES.get(v) : 0;
}

// Row r of the data matrix: in place when it lies in memory, else element by
// element.
void put_data_row(int32_t r, std::span<const float> row) {
  // The row's own length serves as the row length of the matrix, so every row of one matrix must
  // be passed with the same number of values.
  const auto p = static_cast<int32_t>(row.size());
  if (uint8_t* run = real_row_for_writing(WA_DATA1, r, p, DATA_ARRAY); run != nullptr) {
    std::memcpy(run, row.data(), row.size_bytes());
    return;
  }
  for (int32_t i = 1; i <= p; ++i)
    put_real_element(row[static_cast<size_t>(i - 1)], WA_DATA1, r, i, p, DATA_ARRAY);
}

// Two-way joining keeps its data matrix in WorkArray itself.
void put_work_data(int32_t index, float x) {
  uint8_t* base = work_array_bytes();
  // The index counts from 1 through the whole matrix. One outside the array is reported as an
  // access fault and nothing is written.
  if (base == nullptr || index < 1 || index > WA_DATA1.capacity) {
    note_access_fault();
    return;
  }
  std::memcpy(base + WA_DATA1.offset + static_cast<uint32_t>(index - 1) * 4, &x, 4);
}

}  // namespace

void take_variable_tables(std::span<const uint8_t> names, std::span<const uint8_t> codes, int variables,
                          int value_size) {
  const int n = std::clamp(variables, 0, static_cast<int>(MAX_FILE_VARIABLES));
  for (int v = 1; v <= n; ++v) {
    const size_t at = static_cast<size_t>(v - 1);
    // A name is taken only when its 8 characters lie wholly in the buffer; with 20 bytes,
    // variables 1 and 2 get names and the table entry of variable 3 stays as it was.
    if (names.size() >= (at + 1) * VARIABLE_NAME_SIZE)
      WA_VARIABLE_NAMES.set(
          v, std::string_view(reinterpret_cast<const char*>(names.data()) + at * VARIABLE_NAME_SIZE,
                              VARIABLE_NAME_SIZE));
    WA_MISSING_CODES.set(v, missing_code_bits(codes, v, value_size));
  }
}

bool fetch_analysis_value(std::span<const uint8_t> vector, int v, double& value) {
  return is_missing_case_value(vector, v, analysis_missing_code(v), MISSING_MAGNITUDE, value);
}

void add_row_to_running_sums(const uint8_t* row, int32_t count) {
  const int32_t n = std::min(count, MAX_RUNNING_SUM_COLUMNS);
  uint8_t* base = work_array_bytes();
  int32_t c = 1;
  if (base != nullptr) {
    uint8_t* counts = base + WA_SUM_COUNTS.offset;
    uint8_t* means = base + WA_SUM_MEANS.offset;
    uint8_t* squares = base + WA_SUM_SQUARES.offset;
    const FourFloats mark = four_of(MISSING_MARK);
    const FourFloats one = four_of(1.0f);
    // Full groups of four go through the lanes and the loop below takes the rest. With n = 10 the
    // groups start at 1 and 5, and c = 9 leaves columns 9 and 10 for the single-value routine.
    for (; c + 3 <= n; c += 4) {
      const size_t at = static_cast<size_t>(c - 1) * 4;
      const FourFloats x = load_four(row + at);
      FourFloats k = load_four(counts + at);
      FourFloats m = load_four(means + at);
      FourFloats q = load_four(squares + at);
      // The new moments are computed in all four lanes, missing or not, and the unwanted ones are
      // dropped afterwards. The division is by a count already raised by one, so a column without
      // values does not divide by zero.
      const FourFloats new_k = k + one;
      FourFloats new_m = m;
      FourFloats new_q = q;
      add_to_running_moments(x, new_k, new_m, new_q);
      // A missing value leaves its column as it was.
      const FourInts take = x != mark;
      k = lanes_where(take, new_k, k);
      m = lanes_where(take, new_m, m);
      q = lanes_where(take, new_q, q);
      store_four(counts + at, k);
      store_four(means + at, m);
      store_four(squares + at, q);
    }
  }
  for (; c <= n; ++c) add_to_running_sums(c, run_element(row, c));
}

int read_cluster_data() {
  const int16_t method = ClusterSpec.method;
  const bool cases = ClusterChoice.objects == OBJECTS_CASES;
  // True where the columns of the matrix as read are already the columns of the analysis.
  // Otherwise the sums are left to transpose_cluster_data, which clears them itself.
  const bool sums =
      (method == METHOD_KMEANS && cases) || (method == METHOD_JOINING && !cases) || method == METHOD_TWO_WAY;
  const int32_t p = ClusterSpec.selected_variable_count;
  if (sums) clear_running_sums(p);
  Session.analysis_status = STATUS_DONE;
  ClusterSpec.cases_read = 0;
  ClusterSpec.object_count = 0;
  ClusterSpec.cases_read_unweighted = 0.0;
  ClusterSpec.valid_cases = 0.0;

  show_analysis_status(6, 52, " Computing ", true);
  open_progress_for_cases();

  // The selected variables and their codes, the same for every case.  When
  // they follow each other in a file of single-precision values, each case's
  // values are taken all at once.
  CaseVector vector;
  std::array<int16_t, MAX_FILE_VARIABLES> variables{};
  std::array<uint64_t, MAX_FILE_VARIABLES> codes{};
  std::array<uint32_t, MAX_FILE_VARIABLES> single_codes{};
  bool one_run = p >= 1 && case_value_size() == 4;
  for (int32_t i = 1; i <= p; ++i) {
    const auto at = static_cast<size_t>(i - 1);
    const int16_t v = WA_SELECTED_VARIABLES.get(i);
    variables[at] = v;
    codes[at] = analysis_missing_code(v);
    single_codes[at] = static_cast<uint32_t>(codes[at]);
    // Variables 5, 6, 7 form a run; 5, 7, 8 do not, since the second would have to be 6. One
    // variable that breaks the run, or has no bytes in the case vector, sends the whole reading
    // down the value-by-value path.
    one_run = one_run && v >= 1 && v == variables[0] + (i - 1) && !variable_value_bytes(vector, v).empty();
  }
  const auto columns = static_cast<size_t>(std::max(p, 0));
  std::array<float, MAX_FILE_VARIABLES> values{};
  for (int32_t c = 1; c <= Session.case_count; ++c) {
    const int read = read_next_case(c, vector);
    if (read == CASE_SKIP) continue;
    if (read == CASE_FAILED) return fail(STATUS_INTERRUPTED);

    // A weight of 2 or more passes the case ceil(w) times.
    const double weight = WeightSpec.weight_double;
    for (double counter = 1.0;; counter += 1.0) {
      // Weight 2.5 passes at counters 1, 2 and 3, and 3 is the last because 2.5 > 3 fails. Weight
      // 1.5 passes once. The unweighted counts are raised on the last pass only, so a repeated
      // case counts once there.
      const bool last = !(WeightSpec.on != 0 && weight >= 2.0 && weight > counter);
      const int32_t objects = ClusterSpec.object_count;
      // Tested before the row is stored, so the matrix cannot outgrow its limit. For two-way
      // joining with 10 variables, 800 objects make exactly 8000 points and pass, and the next
      // pass stops. The product is formed in 64 bits so that it cannot overflow.
      if ((method == METHOD_TWO_WAY && (int64_t{objects} + 1) * p > TWO_WAY_POINT_LIMIT) ||
          (method != METHOD_JOINING && objects > MAX_STORED_OBJECTS - 1))
        return fail(STATUS_TOO_MANY_POINTS);
      ClusterSpec.cases_read += 1;
      if (last) ClusterSpec.cases_read_unweighted += 1.0;

      bool deleted = false;
      if (one_run) {
        // The call has to stand first in the condition: it also fills `values`, which is needed
        // whether or not missing data delete the case.
        deleted =
            take_single_case_values(vector, variables[0], std::span(single_codes).first(columns),
                                    MISSING_MAGNITUDE, MISSING_MARK, std::span(values).first(columns)) &&
            ClusterSpec.missing_data_mode == MISSING_CASEWISE;
      } else {
        // Under casewise deletion the loop ends at the first missing value. The rest of `values`
        // then still holds an earlier case, which does no harm because the row is not stored.
        for (int32_t i = 1; i <= p && !deleted; ++i) {
          double x = 0.0;
          const auto at = static_cast<size_t>(i - 1);
          if (is_missing_case_value(vector, variables[at], codes[at], MISSING_MAGNITUDE, x)) {
            if (ClusterSpec.missing_data_mode == MISSING_CASEWISE) deleted = true;
            values[at] = MISSING_MARK;
          } else {
            values[at] = static_cast<float>(x);
          }
        }
      }
      if (!deleted) {
        const std::span<const float> row(values.data(), columns);
        // Row objects + 1 starts right after objects * p elements: with p = 4 and two rows stored,
        // the new row takes elements 9 to 12.
        if (method == METHOD_TWO_WAY)
          for (int32_t i = 1; i <= p; ++i) put_work_data(objects * p + i, row[static_cast<size_t>(i - 1)]);
        else
          put_data_row(objects + 1, row);
        if (sums) add_row_to_running_sums(reinterpret_cast<const uint8_t*>(row.data()), p);
        ClusterSpec.object_count = objects + 1;
        // Joining has its own limit, tested here after the object is counted, because the test
        // before the row leaves joining out.
        if (method == METHOD_JOINING && ClusterSpec.object_count > MAX_JOINED_OBJECTS)
          return fail(STATUS_TOO_MANY_CASES);
        // When variables are the objects, the cases read here become columns after the turning, so
        // their number is held to the columns that have sums.
        if (method == METHOD_KMEANS && !cases && ClusterSpec.object_count > MAX_RUNNING_SUM_COLUMNS)
          return fail(STATUS_TOO_MANY_DIMENSIONS);
        // Links an object to the number of its case in the file. The two differ once a case is
        // skipped, deleted or repeated, and repeats share one number. The guard matters for
        // joining, which the stored-object limit above does not stop.
        if (ClusterSpec.object_count <= MAX_STORED_OBJECTS) WA_CASE_NUMBERS.set(ClusterSpec.object_count, c);
        if (last) ClusterSpec.valid_cases += 1.0;
      }
      if (last) break;
    }
  }
  rewind_data_unit();
  if (progress_box_open()) close_progress_box();
  if (ClusterSpec.object_count <= 2) return fail(STATUS_TOO_FEW_OBJECTS);
  return 0;
}

int transpose_cluster_data() {
  const int32_t n = ClusterSpec.object_count;
  const int32_t p = ClusterSpec.selected_variable_count;
  Session.analysis_status = STATUS_DONE;
  show_analysis_status(6, 72, " Preparing data for analysis ", false);
  open_progress_box(n * p);
  clear_running_sums(n);
  // Both matrices read and written in place when they lie in memory whole.
  const int32_t count = n * p;
  // `turned` is asked for only when `data` was obtained, so a non-null row below also means that
  // `data` can be read. If either array is not in memory whole, both go element by element.
  const uint8_t* data = count > 0 ? real_elements_for_reading(WA_DATA1, 1, count, DATA_ARRAY) : nullptr;
  uint8_t* turned =
      data != nullptr ? real_elements_for_writing(WA_DATA2, 1, count, TRANSPOSE_ARRAY) : nullptr;
  int32_t step = 0;
  for (int32_t i = 1; i <= p; ++i) {
    // Row i of the turned matrix, whose values go into the sums of its
    // columns once it is written (up to a break, which ends the work).
    uint8_t* row =
        turned != nullptr ? turned + static_cast<size_t>(i - 1) * static_cast<size_t>(n) * 4 : nullptr;
    for (int32_t j = 1; j <= n; ++j) {
      if (check_element_break()) {
        if (row != nullptr) add_row_to_running_sums(row, j - 1);
        return fail(STATUS_INTERRUPTED);
      }
      if (row != nullptr) {
        // With 3 cases of 2 variables, case 2 of variable 1 is element (2 - 1) * 2 + 1 = 3 of the
        // source and lands at position 2 of turned row 1.
        set_run_element(row, j, run_element(data, (j - 1) * p + i));
        update_progress(++step);
        continue;
      }
      // The row length differs between the two calls: p for the matrix as read, n for the turned
      // one.
      const float x = get_real_element(WA_DATA1, j, i, p, DATA_ARRAY);
      put_real_element(x, WA_DATA2, i, j, n, TRANSPOSE_ARRAY);
      update_progress(++step);
      add_to_running_sums(j, x);
    }
    if (row != nullptr) add_row_to_running_sums(row, n);
  }
  if (progress_box_open()) close_progress_box();

  show_analysis_status(6, 72, " Transposing ", false);
  open_progress_box(n * p);
  // The turned matrix is copied back over array 1, with rows now n long, because later steps work
  // on array 1. This can start only after the first pass has read every element of the old layout.
  const uint8_t* from = count > 0 ? real_elements_for_reading(WA_DATA2, 1, count, TRANSPOSE_ARRAY) : nullptr;
  uint8_t* back = from != nullptr ? real_elements_for_writing(WA_DATA1, 1, count, DATA_ARRAY) : nullptr;
  step = 0;
  for (int32_t i = 1; i <= p; ++i) {
    for (int32_t j = 1; j <= n; ++j) {
      // Looked at once per column, during the first row, as the first pass has already completed
      // the counts. A count of zero means a case without a single valid value, which has no mean
      // to substitute.
      if (i == 1 && WA_SUM_COUNTS.get(std::min(j, MAX_RUNNING_SUM_COLUMNS)) <= 0.0f)
        return fail(STATUS_EMPTY_CASE);
      if (check_element_break()) return fail(STATUS_INTERRUPTED);
      if (back != nullptr)
        set_run_element(back, (i - 1) * n + j, run_element(from, (i - 1) * n + j));
      else
        put_real_element(get_real_element(WA_DATA2, i, j, n, TRANSPOSE_ARRAY), WA_DATA1, i, j, n, DATA_ARRAY);
      update_progress(++step);
    }
  }
  if (progress_box_open()) close_progress_box();
  return 0;
}

void substitute_missing_by_means() {
  static constexpr std::string_view HEAD = " Substituting missing data with means; number of ";
  static constexpr std::string_view TAIL = "substitutions:  ";
  const int row = Session.panel_cursor_row;
  blank_columns_at(row, 6, 72);
  set_attr_highlight();
  write_text_at(row, 6, static_cast<int>(HEAD.size()), HEAD);
  put_text(static_cast<int>(TAIL.size()), TAIL);
  set_attr_normal();

  const int32_t n = ClusterSpec.object_count;
  const int32_t p = ClusterSpec.selected_variable_count;
  const bool turned = data_transposed();
  // The shape must match what the earlier steps left in array 1: p rows of n after turning, n rows
  // of p otherwise.
  const int32_t rows = turned ? p : n;
  const int32_t columns = turned ? n : p;
  int32_t count = 0;
  for (int32_t r = 1; r <= rows; ++r) {
    // The row in place when it lies in memory, else element by element.
    uint8_t* values = real_row_for_updating(WA_DATA1, r, columns, DATA_ARRAY);
    for (int32_t c = 1; c <= columns; ++c) {
      const float x =
          values != nullptr ? run_element(values, c) : get_real_element(WA_DATA1, r, c, columns, DATA_ARRAY);
      if (x != MISSING_MARK) continue;
      // The running sums are not updated with the substituted value, so every gap in a column gets
      // the same mean, that of its valid values.
      const float mean = WA_SUM_MEANS.get(std::min(c, MAX_RUNNING_SUM_COLUMNS));
      if (values != nullptr)
        set_run_element(values, c, mean);
      else
        put_real_element(mean, WA_DATA1, r, c, columns, DATA_ARRAY);
      ++count;
      set_text_pos(row, 70);
      // The screen field takes a 16-bit number, so the display stops at 32767 while `count` goes
      // on in 32 bits for the printed line.
      show_int(static_cast<int16_t>(std::min<int32_t>(count, INT16_MAX)), 6);
    }
  }
  if (Session.output_mode > 1) {
    static constexpr std::string_view LINE = "Overall, xxxxxx missing data values were substituted by means";
    clear_print_line();
    put_print_text(1, static_cast<int>(LINE.size()), LINE);
    int16_t length = 0;
    // Column 10 is where the x's of the line begin, and the field of width 6 covers them exactly.
    int16_t column = 10;
    emit_long_field(count, 6, length, column, FMT_LINE);
    print_line();
    skip_print_lines(1);
  }
}

}  // namespace qex
