/*
 * Runs a k-means analysis from reading the data to showing the results. The data are read, turned
 * round when variables are clustered, and sorted by each object's distance from the means; evenly
 * spaced rows of that order become the starting centres for the transfer iterations. Rows live
 * either in the work tables or in the array store, and ArrayStoreControl.in_memory, settled before
 * the first value is read, tells the helpers which. KMeansSolution carries the keys, working
 * vectors and outcome between the steps, and Session.analysis_status carries the reason for a
 * stop.
 */
#include "modules/cluster/kmeans_driver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "modules/cluster/array_store.h"
#include "modules/cluster/cluster_data.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/cluster_status.h"
#include "modules/cluster/element_accessors.h"
#include "modules/cluster/joining_driver.h"
#include "modules/cluster/kmeans_results.h"
#include "modules/cluster/transfer_algorithm.h"
#include "modules/cluster/work_array.h"
#include "platform/four_lanes.h"
#include "services/analysis_helpers.h"
#include "services/case_weight.h"
#include "services/number_format.h"

namespace qex {

// The one solution record, overwritten by each run. Its arrays have fixed sizes, so
// compute_kmeans_solution checks the counts before it fills them.
KMeansSolutionRecord KMeansSolution;

namespace {

constexpr int DATA_ARRAY = 1;
// Used together with WA_DATA2, as DATA_ARRAY is with WA_DATA1. Before it holds the centres, this
// array holds a full copy of the data for the reordering.
constexpr int CENTRE_ARRAY = 2;
// The order of the sorted keys: "a" ascending, "d" descending.
constexpr char SORT_DIRECTION = 'a';

// The bottom rows are cleared and the beep sounds for any status, but a status without a text
// returns without waiting for a key.
void show_status_message(int16_t status) {
  set_text_pos(24, 1);
  blank_rows_here(2);
  beep_times(1);
  std::string_view text;
  switch (status) {
    case STATUS_TOO_FEW_OBJECTS:
      text = KMEANS_TOO_FEW_TEXT;
      break;
    case STATUS_EMPTY_CASE:
      text = KMEANS_EMPTY_CASE_TEXT;
      break;
    case STATUS_TOO_MANY_POINTS:
      text = KMEANS_TOO_MANY_OBJECTS_TEXT;
      break;
    case STATUS_TOO_MANY_DIMENSIONS:
    case STATUS_TOO_MANY_CASE_DIMENSIONS:
      text = KMEANS_TOO_MANY_DIMENSIONS_TEXT;
      break;
    default:  // a break, or nothing to say
      return;
  }
  show_error_and_wait(text, static_cast<int>(text.size()));
}

// The store arrays of the given sizes in store mode; false when they could
// not be defined.
bool define_arrays(int64_t size1, int64_t size2) {
  // In memory mode the work tables are used and there is nothing to define.
  if (ArrayStoreControl.in_memory != 0) return true;
  // The sizes come in as 64-bit products, so they are checked here before the casts below can cut
  // them. A second size of 0 is allowed and means a single array.
  if (size1 < 1 || size1 > INT32_MAX || size2 < 0 || size2 > INT32_MAX) return false;
  const int expected = size2 > 0 ? 2 : 1;
  return define_store_arrays(
             {static_cast<int32_t>(size1), static_cast<int32_t>(size2), 0, 0, 0, 0, 0, 0, 0}) == expected;
}

// The run time's real power in single precision, as the keys and the
// members' distances are kept.
float power(float base, float exponent) {
  // Holds the build to the single precision overload; a double result rounded afterwards could
  // differ in the last digit and change the order of close keys.
  static_assert(std::is_same_v<decltype(std::pow(base, exponent)), float>);
  return std::pow(base, exponent);
}

// Term j of the root mean square difference of rows x and y.
float squared_difference(const uint8_t* x, const uint8_t* y, int32_t j) {
  return power(std::fabs(run_element(x, j) - run_element(y, j)), 2.0f);
}

// The root mean square difference of rows x and y of d >= 1 values.
float root_mean_square_difference(const uint8_t* x, const uint8_t* y, int32_t d) {
  float sum = 0.0f;
  // The terms are added in column order in single precision; another order could round
  // differently. For differences 3 and 4, the sum 25 over d = 2 gives 12.5 and a result of about
  // 3.54.
  for (int32_t j = 1; j <= d; ++j) sum += squared_difference(x, y, j);
  return power(sum / static_cast<float>(d), 0.5f);
}

// The same for four pairs of rows, their sums in four lanes side by side:
// each lane adds its pair's terms in order, exactly as one pair alone.
void root_mean_square_differences(const std::array<const uint8_t*, 4>& x,
                                  const std::array<const uint8_t*, 4>& y, int32_t d,
                                  const std::array<float*, 4>& results) {
  FourFloats sum = four_of(0.0f);
  for (int32_t j = 1; j <= d; ++j)
    sum += FourFloats{squared_difference(x[0], y[0], j), squared_difference(x[1], y[1], j),
                      squared_difference(x[2], y[2], j), squared_difference(x[3], y[3], j)};
  for (size_t l = 0; l < 4; ++l) *results[l] = power(sum[l] / static_cast<float>(d), 0.5f);
}

// Row i of one table (d values) copied to row r of another: at once when both
// rows lie in memory, else element by element.
void copy_row(const TransferMatrix& from, int32_t i, const TransferMatrix& to, int32_t r, int32_t d) {
  const uint8_t* source = real_row_for_reading(from.table, i, d, from.array);
  // The target row is asked for only when the source row was found in memory; if either is
  // missing, the element loop below does the copy.
  uint8_t* target = source != nullptr ? real_row_for_writing(to.table, r, d, to.array) : nullptr;
  if (target != nullptr) {
    std::memcpy(target, source, static_cast<size_t>(d) * 4);
    return;
  }
  for (int32_t j = 1; j <= d; ++j)
    put_real_element(get_real_element(from.table, i, j, d, from.array), to.table, r, j, d, to.array);
}

void show_fault(int16_t fault) {
  const int row = Session.panel_cursor_row;
  blank_columns_at(row, 6, 72);
  write_text_at(row, 6, 11, " Error ... ");
  set_text_pos(24, 1);
  blank_rows_here(2);
  std::string line(kmeans_fault_text(fault));
  // Brings the line to exactly 80 characters, the width written below, whatever the length of the
  // text.
  line.resize(80, ' ');
  set_attr_message();
  write_text_at(24, 1, 80, line);
  set_attr_normal();
  beep_times(1);
  wait_key_at(25, 1);
}

}  // namespace

// A fault code without a text gives an empty view.
std::string_view kmeans_fault_text(int16_t fault) {
  switch (fault) {
    case TRANSFER_EMPTY_CLUSTER:
      return " At least one cluster is empty after initial assignment.";
    case TRANSFER_ITERATIONS_EXCEEDED:
      return " The maximum number of iterations has been exceeded; select more iterations.";
    case TRANSFER_BAD_CLUSTER_COUNT:
      return " Number of clusters <= 1; or Number of cluster >= number of objects";
    case TRANSFER_QUICK_STAGE_CYCLING:
      return " The quick-transfer stage does not settle (objects keep moving); try other clusters.";
    case TRANSFER_QUICK_STAGE_FAILED:
      return " Numerical failure in the quick-transfer stage; the analysis was stopped.";
    default:
      return {};
  }
}

float root_mean_square_difference(std::span<const float> x, std::span<const float> y, int32_t d) {
  // d is cut to the shorter of the two spans, so no value past an end is read; if nothing is left
  // the result is 0.
  const int32_t n = std::min({d, static_cast<int32_t>(x.size()), static_cast<int32_t>(y.size())});
  return n >= 1 ? root_mean_square_difference(reinterpret_cast<const uint8_t*>(x.data()),
                                              reinterpret_cast<const uint8_t*>(y.data()), n)
                : 0.0f;
}

// Only the addresses are kept until four pairs have gathered. The rows and the result must
// therefore stay in place, and the result must not be read, until flush has run.
void RowDifferences::add(const uint8_t* x, const uint8_t* y, float& result) {
  x_[static_cast<size_t>(count_)] = x;
  y_[static_cast<size_t>(count_)] = y;
  results_[static_cast<size_t>(count_)] = &result;
  if (++count_ == 4) flush();
}

// Finishes the waiting pairs: four at once in lanes, one to three singly with the same arithmetic.
// Callers must call it after their last add, and calling it with nothing waiting does no harm.
void RowDifferences::flush() {
  // Without dimensions the division by d_ has no meaning, so the results are set to 0.
  if (d_ < 1) {
    for (int l = 0; l < count_; ++l) *results_[static_cast<size_t>(l)] = 0.0f;
  } else if (count_ == 4) {
    root_mean_square_differences(x_, y_, d_, results_);
  } else {
    for (size_t l = 0; l < static_cast<size_t>(count_); ++l)
      *results_[l] = root_mean_square_difference(x_[l], y_[l], d_);
  }
  count_ = 0;
}

// A heapsort that moves each index along with its key: keys 3, 1, 2 with index 1, 2, 3 become 1,
// 2, 3 with index 2, 3, 1. Equal keys may change their relative order.
void sort_keys_with_index(std::span<float> keys, std::span<int16_t> index, int n) {
  n = std::min({n, static_cast<int>(keys.size()), static_cast<int>(index.size())});
  // The loop ends when ir comes down to exactly 1, so a single key must not enter it.
  if (n >= 2) {
    // Counted from 1 as the heap is.
    auto ra = [&](int i) -> float& { return keys[static_cast<size_t>(i - 1)]; };
    auto ib = [&](int i) -> int16_t& { return index[static_cast<size_t>(i - 1)]; };
    // Elements above n / 2 have no children in the heap, so building starts at n / 2. While l is
    // above 1 the heap is being built; after that each pass takes off its largest key.
    int l = n / 2 + 1;
    int ir = n;
    for (;;) {
      float rra;
      int16_t rrb;
      if (l > 1) {
        --l;
        rra = ra(l);
        rrb = ib(l);
      } else {
        rra = ra(ir);
        rrb = ib(ir);
        // The largest key moves from the top to the end of the heap, whose last element, saved in
        // rra and rrb, is then sifted down from the top.
        ra(ir) = ra(1);
        ib(ir) = ib(1);
        if (--ir == 1) {
          ra(1) = rra;
          ib(1) = rrb;
          break;
        }
      }
      int i = l;
      int j = l + l;
      while (j <= ir) {
        // Picks the larger child, and j < ir keeps the look at its neighbour inside the heap.
        if (j < ir && ra(j) < ra(j + 1)) ++j;
        if (rra < ra(j)) {
          ra(i) = ra(j);
          ib(i) = ib(j);
          i = j;
          j += j;
        } else {
          // Puts j past the heap to end the sifting, since rra is not smaller than the larger
          // child.
          j = ir + 1;
        }
      }
      ra(i) = rra;
      ib(i) = rrb;
    }
  }
  if (SORT_DIRECTION == 'd' || SORT_DIRECTION == 'D') {
    std::reverse(keys.begin(), keys.begin() + std::max(n, 0));
    std::reverse(index.begin(), index.begin() + std::max(n, 0));
  }
}

// Takes the data from WA_DATA1 with one object to a row. Returns KMEANS_NO_STORE for counts out of
// range or arrays that cannot be defined, KMEANS_FAILED after a fault or an interruption, and
// KMEANS_SOLVED otherwise.
int compute_kmeans_solution(int16_t& iterations) {
  KMeansSolutionRecord& s = KMeansSolution;
  show_analysis_status(6, 72, " Computing initial cluster centers ", true);
  const bool cases = ClusterChoice.objects == OBJECTS_CASES;
  const int32_t p = ClusterSpec.selected_variable_count;
  // Objects and dimensions change places with the choice: 100 cases of 4 variables give n = 100
  // and d = 4 for cases, n = 4 and d = 100 for variables.
  const int32_t n = cases ? ClusterSpec.object_count : p;
  const int32_t d = cases ? p : ClusterSpec.object_count;
  const int16_t k = ClusterChoice.clusters;
  s.objects = n;
  s.dimensions = d;
  s.clusters = k;
  s.iterations = 0;
  s.fault = 0;
  if (n < 1 || n > MAX_STORED_OBJECTS || d < 1 || d > MAX_KMEANS_DIMENSIONS || k < 1 ||
      k > MAX_KMEANS_CLUSTERS)
    return KMEANS_NO_STORE;
  for (int32_t i = 1; i <= n; ++i)
    s.object_numbers[static_cast<size_t>(i - 1)] = cases ? WA_CASE_NUMBERS.get(i) : i;
  for (int32_t j = 1; j <= d; ++j) s.means[static_cast<size_t>(j - 1)] = WA_SUM_MEANS.get(j);
  // Both arrays take n rows here, because the second receives the whole data matrix.
  if (!define_arrays(int64_t{n} * d, int64_t{n} * d)) return KMEANS_NO_STORE;

  const std::span<float> row(s.row.data(), static_cast<size_t>(d));
  const auto* means = reinterpret_cast<const uint8_t*>(s.means.data());
  RowDifferences keys(d);
  for (int32_t i = 1; i <= n; ++i) {
    float& key = s.keys[static_cast<size_t>(i - 1)];
    const uint8_t* from = real_row_for_reading(WA_DATA1, i, d, DATA_ARRAY);
    uint8_t* to = from != nullptr ? real_row_for_writing(WA_DATA2, i, d, CENTRE_ARRAY) : nullptr;
    if (to != nullptr) {
      // The copy into WA_DATA2 is made in the same pass as the key, so each row is visited once.
      std::memcpy(to, from, row.size_bytes());
      keys.add(from, means, key);
    } else {
      // The element accessors may move the windows of the rows waiting.
      keys.flush();
      for (int32_t j = 1; j <= d; ++j) {
        const float x = get_real_element(WA_DATA1, i, j, d, DATA_ARRAY);
        row[static_cast<size_t>(j - 1)] = x;
        put_real_element(x, WA_DATA2, i, j, d, CENTRE_ARRAY);
      }
      key = root_mean_square_difference(row, s.means, d);
    }
    s.sort_index[static_cast<size_t>(i - 1)] = static_cast<int16_t>(i);
  }
  // Up to three keys may still be waiting, and the sort needs them all.
  keys.flush();
  put_text(9, "; sorting");
  sort_keys_with_index(s.keys, s.sort_index, n);

  show_analysis_status(6, 72, " Preparing data ", false);
  // The numbers are rearranged in place below, so they are read from a copy; otherwise one already
  // replaced could be read again.
  const std::array<int32_t, MAX_STORED_OBJECTS> numbers = s.object_numbers;
  for (int32_t r = 1; r <= n; ++r) {
    const int32_t g = s.sort_index[static_cast<size_t>(r - 1)];
    s.object_numbers[static_cast<size_t>(r - 1)] = numbers[static_cast<size_t>(g - 1)];
    // Row g of the untouched copy becomes row r of the data, so no row is overwritten before it is
    // read. From here on objects stand in sorted order, and sort_index leads back to the original
    // rows.
    copy_row({WA_DATA2, CENTRE_ARRAY}, g, {WA_DATA1, DATA_ARRAY}, r, d);
  }
  // The copy is no longer needed, and the second array is defined again with k rows for the
  // centres.
  if (!define_arrays(int64_t{n} * d, int64_t{k} * d)) return KMEANS_NO_STORE;
  // Whole division: 10 objects in 3 clusters give a spacing of 3 and the starting rows 1, 4 and 7,
  // which spreads the centres over the sorted distances.
  const int32_t spacing = n / k;
  for (int16_t h = 1; h <= k; ++h) {
    copy_row({WA_DATA1, DATA_ARRAY}, (h - 1) * spacing + 1, {WA_DATA2, CENTRE_ARRAY}, h, d);
  }

  show_analysis_status(6, 72, " Performing cluster analysis; iteration:   ", false);
  const size_t m = static_cast<size_t>(n);
  const size_t kk = static_cast<size_t>(k);
  // The spans cover just the first n or k elements of the record's arrays, so the iterations work
  // directly in KMeansSolution.
  const TransferVectors v{std::span(s.ic1).first(m),   std::span(s.ic2).first(m),
                          std::span(s.d).first(m),     std::span(s.nc).first(kk),
                          std::span(s.an1).first(kk),  std::span(s.an2).first(kk),
                          std::span(s.ncp).first(kk),  std::span(s.itran).first(kk),
                          std::span(s.live).first(kk), std::span(s.wss).first(kk)};
  int16_t fault = 0;
  iterate_kmeans_transfer({WA_DATA1, DATA_ARRAY}, n, d, {WA_DATA2, CENTRE_ARRAY}, k, v,
                          ClusterChoice.iterations, fault, iterations, Session.panel_cursor_row);
  s.iterations = iterations;
  s.fault = fault;
  if (fault == TRANSFER_CONVERGED) {
    blank_columns_at(Session.panel_cursor_row, 5, 72);
    write_text_at(14, 47, 31, "; solution after     iterations");
    // Column 64 falls in the blanks left in the text above, which have room for the three digits.
    set_text_pos(14, 64);
    set_attr_bright();
    show_int(iterations, 3);
    set_attr_normal();
    return KMEANS_SOLVED;
  }
  // An interruption ends without a message; other faults are explained and wait for a key.
  if (fault == TRANSFER_INTERRUPTED) return KMEANS_FAILED;
  show_fault(fault);
  return KMEANS_FAILED;
}

// Carries one analysis through in order; each step that fails shows its own message where one is
// due and ends the run.
void run_kmeans() {
  show_selection_box();
  ArrayStoreControl.element_limit = effective_element_limit(ELEMENT_LIMIT_DATA);
  ArrayStoreControl.access_fault = 0;
  Session.analysis_status = STATUS_DONE;
  const bool cases = ClusterChoice.objects == OBJECTS_CASES;
  const int64_t p = ClusterSpec.selected_variable_count;
  const int64_t k = ClusterChoice.clusters;
  const int64_t file_cases = std::max<int32_t>(Session.case_count, 0);

  // Rows the data reading may store: weighted copies can pass the file's case
  // count, and the reading stores one row past its limit before it refuses.
  const int64_t row_limit = cases ? MAX_STORED_OBJECTS : MAX_KMEANS_DIMENSIONS + 1;
  const int64_t rows = WeightSpec.on != 0 ? row_limit : std::min(file_cases, row_limit);
  // Room for the data and its copy and for the centres, whatever the reading finds.
  const int64_t dimensions = cases ? p : rows;
  // Counted in 64 bits so that the limit test below sees the true size. For 100 cases, 4 variables
  // and 3 clusters it is 36 + 800 = 836 elements.
  const int64_t total = 3 * k * dimensions + 2 * p * std::max<int64_t>(rows, 1);
  if (total > INT32_MAX || open_array_store(static_cast<int32_t>(total)) != 0) {
    show_scratch_space_failure();
    return;
  }

  // The data matrix gets its place before the first value is read.
  const int32_t limit = ArrayStoreControl.element_limit;
  // Memory mode needs the matrix to fit both the element limit and the work table. When variables
  // are clustered the number of dimensions is not known until the cases are read, so that limit is
  // tested again later.
  ArrayStoreControl.in_memory =
      rows * p <= limit && rows * p <= WORK_TABLE_ELEMENTS && (!cases || p <= KMEANS_MEMORY_DIMENSIONS) ? 1
                                                                                                        : 0;
  if (read_cluster_data() != 0) {
    show_status_message(Session.analysis_status);
    return;
  }
  const int64_t objects = ClusterSpec.object_count;
  // These limits are tested after the reading, when the number of cases actually stored is known.
  if (!cases && objects > MAX_KMEANS_DIMENSIONS) Session.analysis_status = STATUS_TOO_MANY_DIMENSIONS;
  if (cases && p > MAX_KMEANS_DIMENSIONS) Session.analysis_status = STATUS_TOO_MANY_CASE_DIMENSIONS;
  if (Session.analysis_status != STATUS_DONE) {
    show_status_message(Session.analysis_status);
    return;
  }
  // More than 50 dimensions are worked through the store; what the reading
  // left in WorkArray moves there first.
  const int64_t d = cases ? p : objects;
  // This can happen only for variables, since for cases the same limit already kept memory mode
  // off. The switch has to come before the arrays are defined and the data turned round.
  if (ArrayStoreControl.in_memory != 0 && d > KMEANS_MEMORY_DIMENSIONS) {
    ArrayStoreControl.in_memory = 0;
    put_store_array(DATA_ARRAY, static_cast<int32_t>(objects * p), work_table_linear(WA_DATA1));
  }
  if (!cases) {
    if (!define_arrays(p * objects, p * objects)) {
      show_scratch_space_failure();
      return;
    }
    if (transpose_cluster_data() != 0) {
      show_status_message(Session.analysis_status);
      return;
    }
  }
  // Comes after the transposition and before the keys are computed, so distances and centres
  // already include the substituted values.
  if (ClusterSpec.missing_data_mode == MISSING_MEANS) substitute_missing_by_means();

  int16_t iterations = 0;
  const int result = compute_kmeans_solution(iterations);
  if (result == KMEANS_NO_STORE) {
    show_scratch_space_failure();
    return;
  }
  // A failed solution has already been dealt with in compute_kmeans_solution, so nothing more is
  // shown for it here. Results are shown only if no access fault is reported either.
  if (result != KMEANS_SOLVED || report_access_fault()) return;
  if (show_kmeans_results(iterations) == 1) show_status_message(Session.analysis_status);
}

}  // namespace qex
