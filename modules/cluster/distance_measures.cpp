#include "modules/cluster/distance_measures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "frame/key_reader.h"
#include "frame/progress_box.h"
#include "frame/session.h"
#include "modules/cluster/cluster_data.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/cluster_status.h"
#include "modules/cluster/element_accessors.h"
#include "modules/cluster/work_array.h"
#include "platform/four_lanes.h"
#include "services/case_reader.h"
#include "services/case_vector.h"
#include "services/case_weight.h"
#include "services/file_units.h"

namespace qex {

namespace {

constexpr int DATA_ARRAY = 1;

int fail(int16_t status) {
  Session.analysis_status = status;
  if (progress_box_open()) close_progress_box();
  return 1;
}

// Where the distance sums of a road lie: the lower triangle of the distance
// matrix, or, for variables in the store, a packed triangle in the member-list
// array that is spread over the whole matrix at the end.
// The matrix is read and written in place while the whole of it lies in
// memory (WorkArray, or the store's window); `run` is then set.
struct DistanceSums {
  int32_t n;
  bool packed;
  uint8_t* run = nullptr;

  // Looks for the matrix in memory: to be written from scratch, or updated.
  void find_run(bool updating) {
    run = nullptr;
    if (packed || n < 1) return;
    run = updating ? real_elements_for_updating(WA_DISTANCES, 1, n * n, distance_array())
                   : real_elements_for_writing(WA_DISTANCES, 1, n * n, distance_array());
  }
  float get(int32_t i, int32_t j) const {
    if (run != nullptr) return run_element(run, (i - 1) * n + j);
    if (packed) return get_real_element(WA_DISTANCES, 1, i * (i - 1) / 2 + j, 0, member_list_array());
    return get_real_element(WA_DISTANCES, i, j, n, distance_array());
  }
  void put(int32_t i, int32_t j, float value) const {
    if (run != nullptr) {
      set_run_element(run, (i - 1) * n + j, value);
      return;
    }
    if (packed) {
      put_real_element(value, WA_DISTANCES, 1, i * (i - 1) / 2 + j, 0, member_list_array());
      return;
    }
    put_real_element(value, WA_DISTANCES, i, j, n, distance_array());
  }
  // The final value into (i, j) and (j, i) of the matrix (packed: once).
  void put_final(int32_t i, int32_t j, float value) const {
    put(i, j, value);
    if (!packed) put(j, i, value);
  }
  void spread() const {
    if (!packed) return;
    for (int32_t i = 1; i <= n; ++i)
      for (int32_t j = 1; j <= n; ++j)
        put_real_element(get(std::max(i, j), std::min(i, j)), WA_DISTANCES, i, j, n, distance_array());
  }
};

// sum(j) += (x - y(j))^2 for j = 1 .. count, four columns at a time: the same
// rounding in every column as one at a time.
void add_squared_differences(uint8_t* sums, float x, const float* y, int32_t count) {
  int32_t j = 1;
  const FourFloats xs = {x, x, x, x};
  for (; j + 3 <= count; j += 4) {
    FourFloats s4, y4;
    std::memcpy(&s4, sums + static_cast<size_t>(j - 1) * 4, sizeof s4);
    std::memcpy(&y4, y + j, sizeof y4);
    const FourFloats diff = xs - y4;
    s4 = s4 + diff * diff;
    std::memcpy(sums + static_cast<size_t>(j - 1) * 4, &s4, sizeof s4);
  }
  for (; j <= count; ++j) {
    const float diff = x - y[j];
    set_run_element(sums, j, run_element(sums, j) + diff * diff);
  }
}

// add_observation with the matrix in memory, for every measure but the power
// (whose overflow ends the pass at the term that overflows): the same terms in
// the same order, row by row, with the observation's values taken once.
template <class Value>
int add_observation_in_memory(const DistanceSums& sums, double count, int16_t measure, Value x,
                              int32_t progress_base) {
  const int32_t n = sums.n;
  std::vector<double> xd(static_cast<size_t>(n) + 1);
  std::vector<float> xf(static_cast<size_t>(n) + 1);
  std::vector<double> means(static_cast<size_t>(n) + 1);
  for (int32_t i = 1; i <= n; ++i) {
    xd[static_cast<size_t>(i)] = x(i);
    xf[static_cast<size_t>(i)] = static_cast<float>(xd[static_cast<size_t>(i)]);
  }
  for (int32_t i = 1; i <= n; ++i) {
    if (progress_base >= 0) {
      if (check_element_break()) return fail(STATUS_INTERRUPTED);
      update_progress(progress_base + i);
    }
    const double xi = xd[static_cast<size_t>(i)];
    const double mean_before = WA_OBJECT_MEANS.get(i);
    const float d = static_cast<float>(xi - mean_before);
    const double mean = mean_before + d / count;
    WA_OBJECT_MEANS.set(i, mean);
    means[static_cast<size_t>(i)] = mean;
    WA_OBJECT_DEVIATIONS.set(i, WA_OBJECT_DEVIATIONS.get(i) + (xi - mean) * d);
    uint8_t* r = sums.run + static_cast<size_t>(i - 1) * static_cast<size_t>(n) * 4;
    const float fi = xf[static_cast<size_t>(i)];
    switch (measure) {
      case MEASURE_ONE_MINUS_R:
        for (int32_t j = 1; j <= i; ++j) {
          const float value = run_element(r, j);
          set_run_element(
              r, j,
              static_cast<float>(value + (xd[static_cast<size_t>(j)] - means[static_cast<size_t>(j)]) * d));
        }
        break;
      case MEASURE_CITY_BLOCK:
        for (int32_t j = 1; j <= i; ++j)
          set_run_element(r, j, run_element(r, j) + std::fabs(fi - xf[static_cast<size_t>(j)]));
        break;
      case MEASURE_CHEBYCHEV:
        for (int32_t j = 1; j <= i; ++j) {
          const float a = std::fabs(fi - xf[static_cast<size_t>(j)]);
          const float value = run_element(r, j);
          set_run_element(r, j, value < a ? a : value);
        }
        break;
      case MEASURE_DISAGREEMENT:
        for (int32_t j = 1; j <= i; ++j) {
          const float value = run_element(r, j);
          set_run_element(r, j, fi != xf[static_cast<size_t>(j)] ? value + 1.0f : value);
        }
        break;
      default:
        add_squared_differences(r, fi, xf.data(), i);
        break;
    }
  }
  return 0;
}

// Row i of the sums (columns 1 .. i) for the objects' values in memory, v
// observations each: every sum takes its terms in the order of the
// observations.  Lanes is a vector of single-precision lanes, each doing
// exactly the scalar operations: four such vectors of columns side by side,
// then one, then column by column.
template <class Lanes>
inline __attribute__((always_inline)) void add_squares_to_row(uint8_t* r, const uint8_t* data, int32_t n,
                                                              int32_t v, int32_t i) {
  constexpr int32_t W = static_cast<int32_t>(sizeof(Lanes) / 4);
  const auto value = [data, n](int32_t k, int32_t j) { return run_element(data, (k - 1) * n + j); };
  const auto column = [data, n](int32_t k, int32_t j) {
    return data + (static_cast<size_t>(k - 1) * static_cast<size_t>(n) + static_cast<size_t>(j - 1)) * 4;
  };
  int32_t j = 1;
  for (; j + 4 * W - 1 <= i; j += 4 * W) {
    uint8_t* at = r + static_cast<size_t>(j - 1) * 4;
    Lanes s0, s1, s2, s3;
    std::memcpy(&s0, at, sizeof s0);
    std::memcpy(&s1, at + sizeof s0, sizeof s0);
    std::memcpy(&s2, at + 2 * sizeof s0, sizeof s0);
    std::memcpy(&s3, at + 3 * sizeof s0, sizeof s0);
    for (int32_t k = 1; k <= v; ++k) {
      const float x = value(k, i);
      const uint8_t* y = column(k, j);
      Lanes y0, y1, y2, y3;
      std::memcpy(&y0, y, sizeof y0);
      std::memcpy(&y1, y + sizeof y0, sizeof y0);
      std::memcpy(&y2, y + 2 * sizeof y0, sizeof y0);
      std::memcpy(&y3, y + 3 * sizeof y0, sizeof y0);
      const Lanes d0 = x - y0, d1 = x - y1, d2 = x - y2, d3 = x - y3;
      s0 = s0 + d0 * d0;
      s1 = s1 + d1 * d1;
      s2 = s2 + d2 * d2;
      s3 = s3 + d3 * d3;
    }
    std::memcpy(at, &s0, sizeof s0);
    std::memcpy(at + sizeof s0, &s1, sizeof s0);
    std::memcpy(at + 2 * sizeof s0, &s2, sizeof s0);
    std::memcpy(at + 3 * sizeof s0, &s3, sizeof s0);
  }
  for (; j + W - 1 <= i; j += W) {
    uint8_t* at = r + static_cast<size_t>(j - 1) * 4;
    Lanes sum;
    std::memcpy(&sum, at, sizeof sum);
    for (int32_t k = 1; k <= v; ++k) {
      Lanes y;
      std::memcpy(&y, column(k, j), sizeof y);
      const Lanes diff = value(k, i) - y;
      sum = sum + diff * diff;
    }
    std::memcpy(at, &sum, sizeof sum);
  }
  for (; j <= i; ++j) {
    float sum = run_element(r, j);
    for (int32_t k = 1; k <= v; ++k) {
      const float diff = value(k, i) - value(k, j);
      sum = sum + diff * diff;
    }
    set_run_element(r, j, sum);
  }
}

void add_squares_to_row_four(uint8_t* r, const uint8_t* data, int32_t n, int32_t v, int32_t i) {
  add_squares_to_row<FourFloats>(r, data, n, v, i);
}

#if defined(__x86_64__)
// Eight lanes where the processor has them (the same operations, twice as
// many at a time).
typedef float EightFloats __attribute__((vector_size(32)));
__attribute__((target("avx2"))) void add_squares_to_row_eight(uint8_t* r, const uint8_t* data, int32_t n,
                                                              int32_t v, int32_t i) {
  add_squares_to_row<EightFloats>(r, data, n, v, i);
}
#endif

// Every observation of the objects in memory for the measures of squared
// differences, object by object: the running means and second moments of
// object i, then row i of the sums, each sum taking its terms in the order of
// the observations, as the passes observation by observation give them.  The
// break keys are polled and the progress box advanced once for each object
// and observation, as there.
int add_squares_by_object(const DistanceSums& sums, const uint8_t* data, int32_t v) {
  const int32_t n = sums.n;
  auto add_row = add_squares_to_row_four;
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) add_row = add_squares_to_row_eight;
#endif
  int32_t step = 0;
  // Four objects at a time (fewer in the last group): their running means and
  // second moments side by side, each its own chain of the same operations,
  // then their rows.
  for (int32_t first = 1; first <= n; first += 4) {
    const int32_t group = std::min<int32_t>(4, n - first + 1);
    std::array<double, 4> mean{}, m2{};
    for (int32_t t = 0; t < group; ++t) {
      mean[static_cast<size_t>(t)] = WA_OBJECT_MEANS.get(first + t);
      m2[static_cast<size_t>(t)] = WA_OBJECT_DEVIATIONS.get(first + t);
    }
    for (int32_t k = 1; k <= v; ++k) {
      const double count = k;
      for (int32_t t = 0; t < group; ++t) {
        if (check_element_break()) return fail(STATUS_INTERRUPTED);
        update_progress(++step);
        const double xi = run_element(data, (k - 1) * n + first + t);
        const size_t x = static_cast<size_t>(t);
        const float d = static_cast<float>(xi - mean[x]);
        mean[x] = mean[x] + d / count;
        m2[x] = m2[x] + (xi - mean[x]) * d;
      }
    }
    for (int32_t t = 0; t < group; ++t) {
      const int32_t i = first + t;
      WA_OBJECT_MEANS.set(i, mean[static_cast<size_t>(t)]);
      WA_OBJECT_DEVIATIONS.set(i, m2[static_cast<size_t>(t)]);
      add_row(sums.run + static_cast<size_t>(i - 1) * static_cast<size_t>(n) * 4, data, n, v, i);
    }
  }
  return 0;
}

// One observation of every object: the running means, second moments and the
// lower triangle of sums.  x(i) gives the observation of object i.  With a
// progress base of 0 or more each object polls the break keys and advances
// the progress box.
template <class Value>
int add_observation(DistanceSums& sums, double count, int16_t measure, int16_t p, Value x,
                    int32_t progress_base) {
  sums.find_run(true);
  if (sums.run != nullptr && measure != MEASURE_POWER)
    return add_observation_in_memory(sums, count, measure, x, progress_base);
  for (int32_t i = 1; i <= sums.n; ++i) {
    if (progress_base >= 0) {
      if (check_element_break()) return fail(STATUS_INTERRUPTED);
      update_progress(progress_base + i);
    }
    const double xi = x(i);
    const double mean_before = WA_OBJECT_MEANS.get(i);
    const float d = static_cast<float>(xi - mean_before);
    const double mean = mean_before + d / count;
    WA_OBJECT_MEANS.set(i, mean);
    WA_OBJECT_DEVIATIONS.set(i, WA_OBJECT_DEVIATIONS.get(i) + (xi - mean) * d);
    for (int32_t j = 1; j <= i; ++j) {
      const double xj = j == i ? xi : x(j);
      float value = sums.get(i, j);
      if (measure == MEASURE_ONE_MINUS_R) {
        value = static_cast<float>(value + (xj - WA_OBJECT_MEANS.get(j)) * d);
      } else {
        accumulate_distance_term(value, static_cast<float>(xi), static_cast<float>(xj), measure, p);
        if (value == MISSING_MARK) return fail(STATUS_OVERFLOW);
      }
      sums.put(i, j, value);
    }
  }
  return 0;
}

// Elements 1 .. count of a run replaced by their square roots (each the
// correctly rounded root, as std::sqrt gives it), four at a time where the
// processor has the instruction.
void take_square_roots(uint8_t* run, int32_t count) {
  int32_t j = 1;
#if defined(__SSE2__)
  for (; j + 3 <= count; j += 4) {
    float* at = reinterpret_cast<float*>(run + static_cast<size_t>(j - 1) * 4);
    _mm_storeu_ps(at, _mm_sqrt_ps(_mm_loadu_ps(at)));
  }
#endif
  for (; j <= count; ++j) set_run_element(run, j, std::sqrt(run_element(run, j)));
}

// The lower triangle of an n x n matrix in memory copied into its upper
// triangle, (i, j) to (j, i), sixteen rows and columns at a time.
void mirror_lower_triangle(uint8_t* run, int32_t n) {
  constexpr int32_t BLOCK = 16;
  const size_t width = static_cast<size_t>(n) * 4;
  for (int32_t bi = 1; bi <= n; bi += BLOCK)
    for (int32_t bj = 1; bj <= bi; bj += BLOCK)
      for (int32_t i = bi; i < bi + BLOCK && i <= n; ++i)
        for (int32_t j = bj; j < bj + BLOCK && j < i; ++j)
          std::memcpy(run + static_cast<size_t>(j - 1) * width + static_cast<size_t>(i - 1) * 4,
                      run + static_cast<size_t>(i - 1) * width + static_cast<size_t>(j - 1) * 4, 4);
}

// Standard deviations with divisor N, and each sum turned into its distance.
int finish_distances(DistanceSums& sums, double count, int16_t measure, int16_t r) {
  sums.find_run(true);
  open_progress_box(sums.n);
  for (int32_t i = 1; i <= sums.n; ++i) {
    update_progress(i);
    const double m2 = WA_OBJECT_DEVIATIONS.get(i);
    if (m2 <= 0.0 && measure == MEASURE_ONE_MINUS_R) return fail(STATUS_ZERO_VARIANCE);
    const double sd_i = std::sqrt(m2 / count);
    WA_OBJECT_DEVIATIONS.set(i, sd_i);
    if (sums.run != nullptr && measure == MEASURE_EUCLIDEAN) {
      // The commonest measure on the matrix in memory: row i's sums turned
      // in place.
      take_square_roots(sums.run + static_cast<size_t>(i - 1) * static_cast<size_t>(sums.n) * 4, i);
      continue;
    }
    for (int32_t j = 1; j <= i; ++j) {
      float value = sums.get(i, j);
      switch (measure) {
        case MEASURE_EUCLIDEAN:
          value = std::sqrt(value);
          break;
        case MEASURE_POWER:
          value = std::pow(value, 1.0f / static_cast<float>(r));
          break;
        case MEASURE_DISAGREEMENT:
          value = static_cast<float>(value / count);
          break;
        case MEASURE_ONE_MINUS_R: {
          const float share = static_cast<float>(value / count);
          value = static_cast<float>(1.0 - share / (sd_i * WA_OBJECT_DEVIATIONS.get(j)));
          break;
        }
        default:
          break;
      }
      if (sums.run != nullptr)
        sums.put(i, j, value);
      else
        sums.put_final(i, j, value);
    }
  }
  if (progress_box_open()) close_progress_box();
  // The matrix in memory gets its upper triangle at the end, in blocks.
  if (sums.run != nullptr) mirror_lower_triangle(sums.run, sums.n);
  sums.spread();
  return 0;
}

// The passes of a case under its weight: ceil(w) for w >= 2, else one.
bool last_pass(double counter) {
  return !(WeightSpec.on != 0 && WeightSpec.weight_double >= 2.0 && counter < WeightSpec.weight_double);
}

}  // namespace

float accumulate_distance_term(float& sum, float x, float y, int16_t measure, int16_t p) {
  const float diff = x - y;
  const float a = std::fabs(diff);
  switch (measure) {
    case MEASURE_CITY_BLOCK:
      sum = sum + a;
      break;
    case MEASURE_CHEBYCHEV:
      if (sum < a) sum = a;
      break;
    case MEASURE_POWER:
      sum = a < DISTANCE_POWER_LIMIT ? sum + std::pow(a, static_cast<float>(p)) : MISSING_MARK;
      break;
    case MEASURE_DISAGREEMENT:
      if (x != y) sum = sum + 1.0f;
      break;
    default:
      sum = sum + diff * diff;
      break;
  }
  return sum;
}

int compute_joining_means() {
  rewind_data_unit();
  Session.analysis_status = STATUS_DONE;
  ClusterSpec.cases_read = 0;
  ClusterSpec.object_count = 0;
  ClusterSpec.cases_read_unweighted = 0.0;
  ClusterSpec.valid_cases = 0.0;
  show_analysis_status(6, 72, " Reading data & computing means ", true);
  const int32_t v = ClusterSpec.selected_variable_count;
  for (int32_t i = 1; i <= v; ++i) {
    WA_VARIABLE_MEANS.set(i, 0.0);
    WA_VARIABLE_COUNTS.set(i, 0.0f);
  }
  open_progress_for_cases();
  CaseVector vector;
  for (int32_t c = 1; c <= Session.case_count; ++c) {
    const int read = read_next_case(c, vector);
    if (read == CASE_SKIP) continue;
    if (read == CASE_FAILED) return fail(STATUS_INTERRUPTED);
    for (double counter = 1.0;; counter += 1.0) {
      const bool last = last_pass(counter);
      ClusterSpec.cases_read += 1;
      if (last) ClusterSpec.cases_read_unweighted += 1.0;
      for (int32_t i = 1; i <= v; ++i) {
        double x = 0.0;
        if (fetch_analysis_value(vector, WA_SELECTED_VARIABLES.get(i), x)) continue;
        const float count = WA_VARIABLE_COUNTS.get(i) + 1.0f;
        WA_VARIABLE_COUNTS.set(i, count);
        const double mean = WA_VARIABLE_MEANS.get(i);
        WA_VARIABLE_MEANS.set(i, mean + (x - mean) / count);
      }
      ClusterSpec.object_count += 1;
      if (last) {
        ClusterSpec.valid_cases += 1.0;
        break;
      }
    }
  }
  rewind_data_unit();
  if (progress_box_open()) close_progress_box();
  if (ClusterSpec.object_count < 2) return fail(STATUS_TOO_FEW_OBSERVATIONS);
  return 0;
}

int compute_variable_distances() {
  Session.analysis_status = STATUS_DONE;
  ClusterSpec.cases_read = 0;
  ClusterSpec.object_count = 0;
  ClusterSpec.cases_read_unweighted = 0.0;
  ClusterSpec.valid_cases = 0.0;
  double count = 0.0;
  show_analysis_status(6, 73, " Computing matrix ", true);

  const int32_t v = ClusterSpec.selected_variable_count;
  const int16_t measure = ClusterChoice.distance_measure;
  const int16_t p = power_exponent_p();
  DistanceSums sums{v, ArrayStoreControl.in_memory == 0};
  sums.find_run(false);
  for (int32_t i = 1; i <= v; ++i) {
    WA_OBJECT_MEANS.set(i, 0.0);
    WA_OBJECT_DEVIATIONS.set(i, 0.0);
    for (int32_t j = 1; j <= i; ++j) sums.put(i, j, 0.0f);
  }

  open_progress_for_cases();
  CaseVector vector;
  for (int32_t c = 1; c <= Session.case_count; ++c) {
    const int read = read_next_case(c, vector);
    if (read == CASE_SKIP) continue;
    if (read == CASE_FAILED) return fail(STATUS_INTERRUPTED);
    for (double counter = 1.0;; counter += 1.0) {
      const bool last = last_pass(counter);
      ClusterSpec.cases_read += 1;
      if (last) ClusterSpec.cases_read_unweighted += 1.0;
      bool complete = true;
      for (int32_t i = 1; i <= v && complete; ++i) {
        double x = 0.0;
        if (fetch_analysis_value(vector, WA_SELECTED_VARIABLES.get(i), x)) {
          if (ClusterSpec.missing_data_mode == MISSING_MEANS)
            x = WA_VARIABLE_MEANS.get(i);
          else
            complete = false;  // casewise deletion
        }
        WA_CASE_VALUES.set(i, x);
      }
      if (complete) {
        ClusterSpec.object_count += 1;
        if (last) ClusterSpec.valid_cases += 1.0;
        count += 1.0;
        if (add_observation(
                sums, count, measure, p, [](int32_t i) { return WA_CASE_VALUES.get(i); }, -1) != 0)
          return 1;
      }
      if (last) break;
    }
  }
  rewind_data_unit();
  if (progress_box_open()) close_progress_box();
  if (count < 2.0) return fail(STATUS_TOO_FEW_OBSERVATIONS);
  return finish_distances(sums, count, measure, power_exponent_r());
}

int compute_case_distances() {
  Session.analysis_status = STATUS_DONE;
  double count = 0.0;
  show_analysis_status(6, 73, " Computing matrix ", true);

  const int32_t n = ClusterSpec.object_count;
  const int32_t v = ClusterSpec.selected_variable_count;
  const int16_t measure = ClusterChoice.distance_measure;
  const int16_t p = power_exponent_p();
  DistanceSums sums{n, false};
  sums.find_run(false);
  for (int32_t i = 1; i <= n; ++i) {
    if (check_element_break()) return fail(STATUS_INTERRUPTED);
    WA_OBJECT_MEANS.set(i, 0.0);
    WA_OBJECT_DEVIATIONS.set(i, 0.0);
    if (sums.run != nullptr) {
      std::memset(sums.run + static_cast<size_t>(i - 1) * static_cast<size_t>(n) * 4, 0,
                  static_cast<size_t>(i) * 4);
      continue;
    }
    for (int32_t j = 1; j <= i; ++j) sums.put(i, j, 0.0f);
  }

  open_progress_box(v * n);
  const bool squares = measure != MEASURE_POWER && measure != MEASURE_ONE_MINUS_R &&
                       measure != MEASURE_CITY_BLOCK && measure != MEASURE_CHEBYCHEV &&
                       measure != MEASURE_DISAGREEMENT;
  const uint8_t* data = squares && sums.run != nullptr && v > 0
                            ? real_elements_for_reading(WA_DATA1, 1, v * n, DATA_ARRAY)
                            : nullptr;
  if (data != nullptr) {
    if (add_squares_by_object(sums, data, v) != 0) return 1;
    count = v;
  }
  for (int32_t k = 1; k <= v && data == nullptr; ++k) {
    count += 1.0;
    const auto x = [k, n](int32_t i) {
      return static_cast<double>(get_real_element(WA_DATA1, k, i, n, DATA_ARRAY));
    };
    if (add_observation(sums, count, measure, p, x, (k - 1) * n) != 0) return 1;
  }
  if (progress_box_open()) close_progress_box();
  if (count < 2.0) return fail(STATUS_TOO_FEW_OBSERVATIONS);
  return finish_distances(sums, count, measure, power_exponent_r());
}

}  // namespace qex
