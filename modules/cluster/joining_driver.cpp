/*
 * Runs one clustering job from start to finish. run_joining resets the store flags and the
 * analysis status, then takes one of three preparation paths, which decides whether the tables
 * stay in memory or go to the array store and fills the distance matrix. It next raises distances
 * of 0 or below, lets the engine join the objects and passes the result on for display. The steps
 * share state through ArrayStoreControl, ClusterSpec and Session, so their order matters. Each
 * preparation path shows its own failure message before it returns 1, and the caller then just
 * stops.
 */
#include "modules/cluster/joining_driver.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "modules/cluster/array_store.h"
#include "modules/cluster/cluster_data.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/cluster_status.h"
#include "modules/cluster/distance_measures.h"
#include "modules/cluster/distance_submatrix.h"
#include "modules/cluster/element_accessors.h"
#include "modules/cluster/joining_engine.h"
#include "modules/cluster/joining_results.h"
#include "modules/cluster/work_array.h"
#include "platform/four_lanes.h"
#include "services/analysis_helpers.h"
#include "services/data_file.h"

namespace qex {

namespace {

// Whether every one of the sizes fits the limit of the in-memory tables.
bool fits_in_memory(std::initializer_list<int64_t> sizes, int64_t limit) {
  // Both bounds apply: the current limit and the fixed size of a work table. Sizes are 64-bit so
  // that products such as v * n are compared before anything is narrowed to 32 bits.
  return std::all_of(sizes.begin(), sizes.end(),
                     [limit](int64_t s) { return s <= limit && s <= WORK_TABLE_ELEMENTS; });
}

// The store sized for `total` elements, or false after the scratch-space
// message.
bool open_store(int64_t total) {
  // The range test comes first, so the cast runs only on a total that fits 32 bits.
  if (total > INT32_MAX || open_array_store(static_cast<int32_t>(total)) != 0) {
    show_scratch_space_failure();
    return false;
  }
  return true;
}

// Lays out the store's arrays in list order, the first size for array 1, with unused slots left at
// 0. Success means that define_store_arrays reports as many arrays as there are sizes above 0:
// {50, 0, 20} expects 2. The list must not exceed STORE_ARRAY_SLOTS, since k is not checked.
bool define_arrays(std::initializer_list<int64_t> sizes) {
  std::array<int32_t, STORE_ARRAY_SLOTS> s{};
  size_t k = 0;
  int expected = 0;
  for (int64_t size : sizes) {
    if (size < 0 || size > INT32_MAX) {
      show_scratch_space_failure();
      return false;
    }
    s[k++] = static_cast<int32_t>(size);
    if (size > 0) ++expected;
  }
  if (define_store_arrays(s) != expected) {
    show_scratch_space_failure();
    return false;
  }
  return true;
}

// Joining of cases: the data matrix read, turned and completed, then the
// distances between its columns.  0 done; 1 ended (the screen says why).
int prepare_case_distances() {
  const int64_t v = ClusterSpec.selected_variable_count;
  const int64_t q = std::max<int64_t>(Session.case_count, 0);
  const int64_t n_max = std::min<int64_t>(q, MAX_JOINED_OBJECTS);
  // The store must hold the larger of two layouts: two data arrays for turning the matrix, or the
  // data, three n x n tables and the tree rows. With v = 10 and q = 1000, n_max is 300, so the
  // need is max(20000, 270000 + 10000 + 21600) = 301600 elements.
  if (!open_store(std::max(2 * v * q, 3 * n_max * n_max + v * q + 72 * n_max))) return 1;

  // The data matrix gets its place before the first value is read: the reading
  // stores at most one row past the largest number of cases joined.
  const int32_t limit = ArrayStoreControl.element_limit;
  ArrayStoreControl.in_memory =
      fits_in_memory({v * std::min<int64_t>(q, MAX_JOINED_OBJECTS + 1)}, limit) ? 1 : 0;
  if (read_cluster_data() != 0) {
    show_joining_status_message(Session.analysis_status);
    return 1;
  }
  const int64_t n = ClusterSpec.object_count;
  if (n > MAX_JOINED_OBJECTS) {
    show_joining_status_message(Session.analysis_status = STATUS_TOO_MANY_CASES);
    return 1;
  }
  // Now that n is known every table gets its place; what the reading left in
  // WorkArray moves to the store when any of them does not fit.
  const bool fit =
      ArrayStoreControl.in_memory != 0 && fits_in_memory({v * n, n * n}, limit) && n <= WORK_TREE_ROWS;
  // If the flag is already 0 the data was not read into WorkArray, so there is nothing to move.
  if (!fit && ArrayStoreControl.in_memory != 0) {
    ArrayStoreControl.in_memory = 0;
    put_store_array(1, static_cast<int32_t>(v * n), work_table_linear(WA_DATA1));
  }
  // The engine's object_name looks up the case behind object i here when it labels the tree.
  for (int32_t i = 1; i <= static_cast<int32_t>(n); ++i) WA_OBJECT_CASES.set(i, WA_CASE_NUMBERS.get(i));

  // This layout serves the turning alone: two arrays of equal size. The distance stage replaces it
  // with five arrays below.
  if (!fit && !define_arrays({v * n, v * n})) return 1;
  if (transpose_cluster_data() != 0) {
    show_joining_status_message(Session.analysis_status);
    return 1;
  }
  // Means go in before the distances are computed, so that these see the completed data.
  if (ClusterSpec.missing_data_mode == MISSING_MEANS) substitute_missing_by_means();
  if (!fit && !define_arrays({v * n, n * n, n * n, n * n, TREE_ROW_STORE_STRIDE * n})) return 1;
  if (compute_case_distances() != 0) {
    show_joining_status_message(Session.analysis_status);
    return 1;
  }
  return 0;
}

// Joining of variables: one pass through the data file.
int prepare_variable_distances() {
  const int64_t v = ClusterSpec.selected_variable_count;
  const int64_t q = std::max<int64_t>(Session.case_count, 0);
  ArrayStoreControl.element_limit = effective_element_limit(ELEMENT_LIMIT_MATRIX);
  if (v > MAX_JOINED_OBJECTS) {
    show_joining_status_message(Session.analysis_status = STATUS_TOO_MANY_VARIABLES);
    return 1;
  }
  // Only the v x v table is tested here, because the raw data goes through in one pass: 40
  // variables need 1600 elements however many cases there are.
  const bool fit = fits_in_memory({v * v}, ArrayStoreControl.element_limit) && v <= WORK_TREE_ROWS;
  if (!fit && !open_store(std::max(2 * v * q, v * (3 * v + q + 72)))) return 1;
  if (ClusterSpec.missing_data_mode == MISSING_MEANS && compute_joining_means() != 0) {
    show_joining_status_message(Session.analysis_status);
    return 1;
  }
  if (!fit) {
    ArrayStoreControl.in_memory = 0;
    // The first array is never empty: the others keep their numbers.
    if (!define_arrays({std::max<int64_t>(v * q, 1), v * v, v * v, v * v, TREE_ROW_STORE_STRIDE * v}))
      return 1;
  }
  if (compute_variable_distances() != 0) {
    show_joining_status_message(Session.analysis_status);
    return 1;
  }
  return 0;
}

// Matrix input: the chosen rows and columns of the stored matrix.
int prepare_matrix_distances() {
  const int64_t v = ClusterSpec.selected_variable_count;
  const int64_t m = ClusterSpec.input_variable_count;
  ArrayStoreControl.element_limit = effective_element_limit(ELEMENT_LIMIT_MATRIX);
  ClusterSpec.object_count = 0;
  show_analysis_status(6, 73, " Extracting submatrix ", true);
  const int64_t value_size = unit_layout(MATRIX_INPUT_UNIT).value_size;
  // Size of the stored triangle, diagonal included, in 4-byte elements. For m = 10 there are 55
  // values: 55 elements when a value takes 4 bytes, 110 when it takes 8.
  const int64_t packed = m * (m + 1) / 2 * value_size / 4;
  const bool fit = v <= WORK_TREE_ROWS && m <= WORK_TREE_ROWS &&
                   fits_in_memory({packed, v * v}, ArrayStoreControl.element_limit);
  if (!fit) {
    if (!open_store(packed + 3 * v * v + 72 * v)) return 1;
    ArrayStoreControl.in_memory = 0;
    if (!define_arrays({packed, v * v, v * v, v * v, TREE_ROW_STORE_STRIDE * v})) return 1;
  }
  int16_t status = STATUS_DONE;
  if (read_distance_submatrix(MATRIX_INPUT_UNIT, static_cast<int32_t>(m), static_cast<int32_t>(v), status) !=
      0) {
    show_joining_status_message(Session.analysis_status);
    return 1;
  }
  // On this path object_count holds the cases behind the matrix, not the objects joined;
  // run_joining keeps n at the selected variable count.
  ClusterSpec.object_count = std::max(ClusterSpec.input_case_count, 0);
  return 0;
}

// Every distance of 0 or below in a run of count (one that is no number stays)
// raised to JOINING_ZERO_DISTANCE, four at a time.
void raise_zero_distances(uint8_t* run, int32_t count) {
  const FourFloats least = four_of(JOINING_ZERO_DISTANCE);
  // Elements count from 1. With count = 10 the blocks cover 1 to 4 and 5 to 8, and the loop below
  // handles 9 and 10 singly, so nothing past the run is touched.
  int32_t e = 1;
  for (; e + 3 <= count; e += 4) {
    uint8_t* at = run + static_cast<size_t>(e - 1) * 4;
    const FourFloats v = load_four(at);
    store_four(at, lanes_where(v <= four_of(0.0f), least, v));
  }
  for (; e <= count; ++e)
    if (run_element(run, e) <= 0.0f) set_run_element(run, e, JOINING_ZERO_DISTANCE);
}

}  // namespace

std::string_view joining_status_text(int16_t status) {
  switch (status) {
    case STATUS_TOO_FEW_OBJECTS:
      return "ERROR:  at least one variable has less than 2 valid cases ";
    case STATUS_TOO_MANY_POINTS:
      return " Too many data points (max = 8000).";
    case STATUS_ZERO_VARIANCE:
      return " ERROR:  zero variances; correlation cannot be computed.";
    case STATUS_TOO_MANY_CASES:
      return " Too many rows (cases); the maximum number that can be joined is 300.";
    case STATUS_TOO_MANY_VARIABLES:
      return " Too many variables; the maximum number that can be joined is 300.";
    case STATUS_TOO_FEW_OBSERVATIONS:
      return " ERROR:  less than two valid cases.";
    case STATUS_OVERFLOW:
      return " ERROR:  Numeric overflow; adjust the scale (via transformations).";
    case STATUS_JOINING_FAILED:
      return " ERROR: error in joining; use different distance measure.";
    case STATUS_EMPTY_CASE:
      return " ERROR: at least one case has no valid values ";
    default:
      return {};
  }
}

void show_joining_status_message(int16_t status) {
  set_text_pos(24, 1);
  blank_rows_here(2);
  // A break still gets its rows blanked, but no beep and no wait for a key.
  if (status == STATUS_INTERRUPTED) return;
  beep_times(1);
  const std::string_view text = joining_status_text(status);
  // A status without a text has beeped by now, and returns without waiting for a key.
  if (text.empty()) return;
  switch (status) {
    case STATUS_TOO_MANY_CASES:
    case STATUS_TOO_MANY_VARIABLES:
    case STATUS_OVERFLOW: {
      std::string line(text);
      // Padding to 80 columns paints the whole row in the message colours; the 66-character
      // overflow text gets 14 blanks.
      line.resize(80, ' ');
      set_attr_message();
      set_text_pos(24, 1);
      put_text(80, line);
      set_attr_normal();
      wait_key_at(25, 1);
      break;
    }
    default:
      show_error_and_wait(text, static_cast<int>(text.size()));
      break;
  }
}

void run_joining(int16_t pass1, int16_t pass2) {
  show_selection_box();
  ArrayStoreControl.element_limit = effective_element_limit(ELEMENT_LIMIT_DATA);
  // Cleared for each run, so that the checks below report only faults of this run. in_memory
  // starts at 1 and a preparation path clears it when its tables do not fit.
  ArrayStoreControl.access_fault = 0;
  ArrayStoreControl.in_memory = 1;
  Session.analysis_status = STATUS_DONE;

  int32_t n = ClusterSpec.selected_variable_count;
  int ended = 0;
  if (ClusterSpec.input_kind == INPUT_MATRIX) {
    ended = prepare_matrix_distances();
  } else if (ClusterChoice.objects == OBJECTS_CASES) {
    ended = prepare_case_distances();
    // The number of cases is known only after the data has been read, so n is taken here and not
    // before.
    n = ClusterSpec.object_count;
  } else {
    ended = prepare_variable_distances();
  }
  // A failed preparation has already shown its message; the fault check is skipped then, so no
  // second one follows.
  if (ended != 0 || report_access_fault()) return;

  // The engine keeps heights negated in its tree sequence, where 0 ends it:
  // no distance may be 0 or below.
  uint8_t* matrix = n > 0 ? real_elements_for_updating(WA_DISTANCES, 1, n * n, distance_array()) : nullptr;
  if (matrix != nullptr) raise_zero_distances(matrix, n * n);
  // The test on matrix makes this the fallback: it goes element by element through the accessors,
  // writing back only values that change. With n = 0 neither way does anything.
  for (int32_t i = 1; i <= n && matrix == nullptr; ++i) {
    for (int32_t j = 1; j <= n; ++j) {
      const float d = get_real_element(WA_DISTANCES, i, j, n, distance_array());
      if (d <= 0.0f) put_real_element(JOINING_ZERO_DISTANCE, WA_DISTANCES, i, j, n, distance_array());
    }
  }
  if (join_and_draw_tree() != 0) {
    show_joining_status_message(Session.analysis_status);
    return;
  }
  // Checked again because joining reads and writes through accessors whose outcome is not tested
  // at each call; a fault must stop the run before results are shown.
  if (report_access_fault()) return;
  if (show_joining_results(pass1, pass2) == 1) show_joining_status_message(Session.analysis_status);
}

}  // namespace qex
