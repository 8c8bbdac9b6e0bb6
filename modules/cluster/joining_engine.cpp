#include "modules/cluster/joining_engine.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "frame/key_reader.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "modules/cluster/cluster_data.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/cluster_status.h"
#include "modules/cluster/element_accessors.h"
#include "modules/cluster/tree_rows.h"
#include "platform/four_lanes.h"
#include "services/analysis_helpers.h"
#include "services/data_file.h"
#include "services/line_buffer.h"
#include "services/number_format.h"
#include "services/output_channel.h"

namespace qex {

JoiningStepRecord JoiningStep;

namespace {

int32_t objects() {
  return JoiningStep.objects;
}

float distance(int32_t i, int32_t j) {
  return get_real_element(WA_DISTANCES, i, j, objects(), distance_array());
}

void set_distance(int32_t i, int32_t j, float value) {
  put_real_element(value, WA_DISTANCES, i, j, objects(), distance_array());
}

// The distance matrix read and written in place when the whole of it lies in
// memory (WorkArray, or the store's window), else through the accessors.
struct DistanceMatrix {
  int32_t n = objects();
  uint8_t* run = real_elements_for_updating(WA_DISTANCES, 1, n* n, distance_array());

  float get(int32_t i, int32_t j) const {
    return run != nullptr ? run_element(run, (i - 1) * n + j) : distance(i, j);
  }
  void set(int32_t i, int32_t j, float value) const {
    if (run != nullptr)
      set_run_element(run, (i - 1) * n + j, value);
    else
      set_distance(i, j, value);
  }
};

// Every active row's nearest later active column: its distance and the first
// column at that distance (0, with the start value, when none is closer than
// the start value).
// `order` lists the active objects in ascending order (its first `count`
// entries), so that the searches visit only them and in the same order.
// `shut` holds 0 for an active column and infinity for one that left, so
// that a row in memory is searched straight through: a distance plus its
// column's `shut` is the distance itself, or no candidate.
struct RowMinimaRecord {
  std::array<float, MAX_JOINED_OBJECTS + 1> distance{};
  std::array<int32_t, MAX_JOINED_OBJECTS + 1> column{};
  std::array<float, MAX_JOINED_OBJECTS + 1> shut{};
  std::array<int32_t, MAX_JOINED_OBJECTS> order{};
  int32_t count = 0;

  std::span<const int32_t> actives() const { return {order.data(), static_cast<size_t>(count)}; }
  // The active objects after i.
  std::span<const int32_t> actives_after(int32_t i) const {
    const auto all = actives();
    return all.subspan(static_cast<size_t>(std::upper_bound(all.begin(), all.end(), i) - all.begin()));
  }
  void drop(int32_t j) {
    shut[static_cast<size_t>(j)] = std::numeric_limits<float>::infinity();
    auto* end = order.data() + count;
    auto* at = std::lower_bound(order.data(), end, j);
    assert(at != end && *at == j);
    std::copy(at + 1, end, at);
    --count;
  }
};
RowMinimaRecord RowMinima;

// The first column j of first .. last of a row in memory with the smallest
// value + shut(j) below `least` (0 when none lies below it), as the search
// column by column finds it.  `row` holds element 1 at its start, in the
// layout of run_element.  With the processor's four-lane minimum the least
// value is found first, sixteen columns at a time, then the first column
// holding it; comparisons only, so every value is compared exactly.
int32_t first_least_column(const uint8_t* row, int32_t first, int32_t last, float least) {
  const float* shut = RowMinima.shut.data();
  const auto value = [row, shut](int32_t j) { return run_element(row, j) + shut[j]; };
#if defined(__SSE2__)
  if (last - first + 1 >= 16) {
    const auto four = [row, shut](int32_t j) {
      return _mm_add_ps(_mm_loadu_ps(reinterpret_cast<const float*>(row + static_cast<size_t>(j - 1) * 4)),
                        _mm_loadu_ps(shut + j));
    };
    // _mm_min_ps(v, m) keeps m when v is no number, as `least > v` does.
    __m128 m0 = _mm_set1_ps(least), m1 = m0, m2 = m0, m3 = m0;
    int32_t j = first;
    for (; j + 15 <= last; j += 16) {
      m0 = _mm_min_ps(four(j), m0);
      m1 = _mm_min_ps(four(j + 4), m1);
      m2 = _mm_min_ps(four(j + 8), m2);
      m3 = _mm_min_ps(four(j + 12), m3);
    }
    std::array<float, 4> lanes{};
    _mm_storeu_ps(lanes.data(), _mm_min_ps(_mm_min_ps(m0, m1), _mm_min_ps(m2, m3)));
    float smallest = least;
    for (const float lane : lanes)
      if (smallest > lane) smallest = lane;
    for (; j <= last; ++j)
      if (smallest > value(j)) smallest = value(j);
    if (!(smallest < least)) return 0;
    const __m128 wanted = _mm_set1_ps(smallest);
    int32_t c = first;
    for (; c + 3 <= last; c += 4) {
      const int hits = _mm_movemask_ps(_mm_cmpeq_ps(four(c), wanted));
      if (hits != 0) return c + __builtin_ctz(static_cast<unsigned>(hits));
    }
    for (; c <= last; ++c)
      if (value(c) == smallest) return c;
    assert(false);
    return 0;
  }
#endif
  int32_t column = 0;
  for (int32_t j = first; j <= last; ++j) {
    const float v = value(j);
    if (least > v) {
      least = v;
      column = j;
    }
  }
  return column;
}

void find_row_minimum(const DistanceMatrix& d, int32_t i) {
  float least = JoiningStep.start_value;
  int32_t column = 0;
  if (d.run != nullptr) {
    const uint8_t* row = d.run + static_cast<size_t>(i - 1) * static_cast<size_t>(d.n) * 4;
    column = first_least_column(row, i + 1, d.n, least);
    // The distance itself (a sum with 0 would turn -0 into +0).
    if (column != 0) least = run_element(row, column);
  } else {
    for (const int32_t j : RowMinima.actives_after(i)) {
      const float v = d.get(i, j);
      if (least > v) {
        least = v;
        column = j;
      }
    }
  }
  RowMinima.distance[static_cast<size_t>(i)] = least;
  RowMinima.column[static_cast<size_t>(i)] = column;
}

// The pair (i, j) at positions (pos_i, pos_j) becomes the step's pair.
void take_pair(float least, int32_t i, int32_t j, int32_t pos_i, int32_t pos_j) {
  JoiningStep.minimum = least;
  JoiningStep.a = i;
  JoiningStep.b = j;
  JoiningStep.pa = pos_i;
  JoiningStep.pb = pos_j;
  WA_SCHEDULE.set(JoiningStep.steps + 1, least);
  const int16_t na = WA_CLUSTER_SIZES.get(i);
  const int16_t nb = WA_CLUSTER_SIZES.get(j);
  WA_CLUSTER_SIZES.set(SIZE_SLOT_A, na);
  WA_CLUSTER_SIZES.set(SIZE_SLOT_B, nb);
  WA_CLUSTER_SIZES.set(i, static_cast<int16_t>(na + nb));
  WA_CLUSTER_SIZES.set(j, 0);
}

void set_member(int32_t p, int32_t e, int16_t value) {
  put_short_element(value, WA_MEMBER_LISTS, p, e, objects(), member_list_array());
}

// The slot (from `from` on) whose item is `item`, or 0 when the sequence ends
// or its slots run out first.  Four slots are compared at a time; the first
// of them that holds the item or the end mark decides.
int32_t find_item(float item, int32_t from) {
  const uint8_t* base = work_array_bytes();
  if (base == nullptr) return 0;
  const uint8_t* sequence = base + WA_TREE_SEQUENCE.offset;
  const auto slot = [sequence](int32_t s) {
    float v;
    std::memcpy(&v, sequence + static_cast<size_t>(s - 1) * 4, 4);
    return v;
  };
  int32_t s = from;
  const FourFloats items = {item, item, item, item};
  const FourFloats ends = {0.0f, 0.0f, 0.0f, 0.0f};
  for (; s + 3 <= TREE_SEQUENCE_SLOTS; s += 4) {
    const FourFloats v = load_four(sequence + static_cast<size_t>(s - 1) * 4);
    if (any_lane((v == items) | (v == ends))) break;
  }
  for (; s <= TREE_SEQUENCE_SLOTS; ++s) {
    const float v = slot(s);
    if (v == item) return s;
    if (v == 0.0f) return 0;
  }
  return 0;
}

void show_step_count(int status_row) {
  set_attr_highlight();
  set_text_pos(status_row, 32);
  show_int(JoiningStep.steps, 3);
  set_attr_normal();
}

// The 8-character name of object i.
FixedText<OBJECT_NAME_LENGTH> object_name(int32_t i, bool cases) {
  if (!cases) return WA_VARIABLE_NAMES.get(WA_SELECTED_VARIABLES.get(i)).view();
  const int32_t case_number = WA_OBJECT_CASES.get(i);
  if (DataFileLayout.case_name_length >= 1 && DataFileLayout.case_name_length <= 20) {
    FixedText<20> name;
    read_case_name(case_number, name);
    return name.view().substr(0, OBJECT_NAME_LENGTH);
  }
  clear_print_line();
  put_print_text(1, 2, "C:");
  int16_t length = 0;
  int16_t column = 3;
  emit_long_field(case_number, 6, length, column, FMT_LINE);
  FixedText<OBJECT_NAME_LENGTH> name(LineBuffer.text(1, OBJECT_NAME_LENGTH));
  clear_print_line();
  return name;
}

}  // namespace

int16_t member_list_element(int32_t p, int32_t e) {
  return get_short_element(WA_MEMBER_LISTS, p, e, objects(), member_list_array());
}

int16_t step_member_element(int32_t s, int32_t e) {
  return get_short_element(WA_STEP_MEMBERS, s, e, objects(), step_member_array());
}

namespace {

// The pieces of the Lance-Williams value for one object k (Real float, Count
// int32_t) or for four side by side (FourFloats, FourInts): every lane does
// the operations of one object.
template <class Real>
Real every_lane(float x);
template <>
inline float every_lane<float>(float x) {
  return x;
}
template <>
inline FourFloats every_lane<FourFloats>(float x) {
  return four_of(x);
}
inline float real_of(int32_t x) {
  return static_cast<float>(x);
}
inline FourFloats real_of(FourInts x) {
  return __builtin_convertvector(x, FourFloats);
}
inline float magnitude(float x) {
  return std::fabs(x);
}
inline FourFloats magnitude(FourFloats x) {
  return lanes_fabs(x);
}

// The Lance-Williams value, inlined into the update loops: the coefficients
// that depend on n(k) (Ward's) are worked for each object, the others once.
template <class Real, class Count>
inline Real linkage_value(int16_t rule, int32_t na, int32_t nb, Count nk, Real dka, Real dkb, float dab) {
  const int32_t nab = na + nb;
  Real alpha_a = every_lane<Real>(0.5f);
  Real alpha_b = every_lane<Real>(0.5f);
  Real beta = every_lane<Real>(0.0f);
  Real gamma = every_lane<Real>(0.0f);
  switch (rule) {
    case RULE_COMPLETE:
      gamma = every_lane<Real>(0.5f);
      break;
    case RULE_UNWEIGHTED_AVERAGE:
      alpha_a = every_lane<Real>(static_cast<float>(na) / static_cast<float>(nab));
      alpha_b = every_lane<Real>(static_cast<float>(nb) / static_cast<float>(nab));
      break;
    case RULE_WEIGHTED_AVERAGE:
      break;
    case RULE_UNWEIGHTED_CENTROID:
      alpha_a = every_lane<Real>(static_cast<float>(na) / static_cast<float>(nab));
      alpha_b = every_lane<Real>(static_cast<float>(nb) / static_cast<float>(nab));
      beta = every_lane<Real>(-static_cast<float>(na * nb) / static_cast<float>(nab * nab));
      break;
    case RULE_MEDIAN:
      beta = every_lane<Real>(-0.25f);
      break;
    case RULE_WARD:
      alpha_a = real_of(na + nk) / real_of(nk + nab);
      alpha_b = real_of(nb + nk) / real_of(nk + nab);
      beta = -real_of(nk) / real_of(nk + nab);
      break;
    default:  // single linkage
      gamma = every_lane<Real>(-0.5f);
      break;
  }
  return alpha_a * dka + alpha_b * dkb + beta * dab + gamma * magnitude(dka - dkb);
}

inline float linkage_distance(int16_t rule, int32_t na, int32_t nb, int32_t nk, float dka, float dkb,
                              float dab) {
  return linkage_value<float, int32_t>(rule, na, nb, nk, dka, dkb, dab);
}

// The objects k after B (k from `from` to n): d(k, A) and d(k, B) lie in rows
// A and B, four columns side by side.  An object that left keeps its value.
template <int16_t Rule>
void update_after_b(uint8_t* row_a, const uint8_t* row_b, const uint8_t* sizes, int32_t from, int32_t n,
                    int32_t na, int32_t nb, float dab) {
  int32_t k = from;
  for (; k + 3 <= n; k += 4) {
    const FourFloats dka = load_four(row_a + static_cast<size_t>(k - 1) * 4);
    const FourFloats dkb = load_four(row_b + static_cast<size_t>(k - 1) * 4);
    std::array<int16_t, 4> n16{};
    std::memcpy(n16.data(), sizes + static_cast<size_t>(k - 1) * 2, sizeof n16);
    const FourInts nk = {n16[0], n16[1], n16[2], n16[3]};
    const FourInts live = nk > FourInts{0, 0, 0, 0};
    store_four(row_a + static_cast<size_t>(k - 1) * 4,
               lanes_where(live, linkage_value<FourFloats, FourInts>(Rule, na, nb, nk, dka, dkb, dab), dka));
  }
  for (; k <= n; ++k) {
    int16_t nk;
    std::memcpy(&nk, sizes + static_cast<size_t>(k - 1) * 2, 2);
    if (nk <= 0) continue;
    const float v = linkage_distance(Rule, na, nb, nk, run_element(row_a, k), run_element(row_b, k), dab);
    set_run_element(row_a, k, v);
  }
}

// The updates on the matrix of n objects in memory: column A above row A,
// then row A itself.  Only the objects listed in `candidates` (ascending)
// before B can be active; after B every object is looked at.
template <int16_t Rule>
void update_linkage_in_memory(uint8_t* run, int32_t n, std::span<const int32_t> candidates, int32_t a,
                              int32_t b, int32_t na, int32_t nb, float dab) {
  const auto at = [run, n](int32_t i, int32_t j) {
    return run + (static_cast<size_t>(i - 1) * static_cast<size_t>(n) + static_cast<size_t>(j - 1)) * 4;
  };
  // The cluster sizes of objects 1..n, read in place (n never exceeds the table).
  assert(n <= WA_CLUSTER_SIZES.count && work_array_bytes() != nullptr);
  const uint8_t* sizes = work_array_bytes() + WA_CLUSTER_SIZES.offset;
  assert(a < b);
  for (const int32_t k : candidates) {
    if (k >= b) break;
    if (k == a) continue;
    int16_t nk16;
    std::memcpy(&nk16, sizes + static_cast<size_t>(k - 1) * 2, 2);
    const int32_t nk = nk16;
    if (nk <= 0) continue;
    uint8_t* ka = k < a ? at(k, a) : at(a, k);
    const uint8_t* kb = at(k, b);
    float dka, dkb;
    std::memcpy(&dka, ka, 4);
    std::memcpy(&dkb, kb, 4);
    const float v = linkage_distance(Rule, na, nb, nk, dka, dkb, dab);
    std::memcpy(ka, &v, 4);
  }
  update_after_b<Rule>(at(a, 1), at(b, 1), sizes, b + 1, n, na, nb, dab);
}

}  // namespace

float lance_williams_distance(int16_t rule, int32_t na, int32_t nb, int32_t nk, float dka, float dkb,
                              float dab) {
  return linkage_distance(rule, na, nb, nk, dka, dkb, dab);
}

void init_amalgamation() {
  const int32_t n = objects();
  for (int32_t i = 1; i <= n; ++i) {
    WA_CLUSTER_SIZES.set(i, 1);
    set_member(i, 1, 1);
    set_member(i, 2, static_cast<int16_t>(i));
    WA_TREE_SEQUENCE.set(i, static_cast<float>(i));
    WA_TREE_SCRATCH.set(i, 0.0f);
  }
  WA_CLUSTER_SIZES.set(SIZE_SLOT_A, 0);
  WA_CLUSTER_SIZES.set(SIZE_SLOT_B, 0);
  WA_TREE_SEQUENCE.set(n + 1, 0.0f);
  WA_TREE_SCRATCH.set(n + 1, 0.0f);
}

bool find_closest_pair() {
  const int32_t n = objects();
  float least = JoiningStep.start_value;
  int32_t best_i = 0, best_j = 0, best_pi = 0, best_pj = 0;
  int32_t pos_i = 0;
  for (int32_t i = 1; i < n; ++i) {
    if (WA_CLUSTER_SIZES.get(i) <= 0) continue;
    ++pos_i;
    int32_t pos_j = pos_i;
    for (int32_t j = i + 1; j <= n; ++j) {
      if (WA_CLUSTER_SIZES.get(j) <= 0) continue;
      ++pos_j;
      const float d = distance(i, j);
      if (least > d) {
        least = d;
        best_i = i;
        best_j = j;
        best_pi = pos_i;
        best_pj = pos_j;
      }
    }
  }
  if (best_i == 0) return false;
  take_pair(least, best_i, best_j, best_pi, best_pj);
  return true;
}

void init_row_minima() {
  const DistanceMatrix d;
  RowMinima.count = 0;
  for (int32_t i = 1; i <= d.n; ++i) {
    const bool active = WA_CLUSTER_SIZES.get(i) > 0;
    RowMinima.shut[static_cast<size_t>(i)] = active ? 0.0f : std::numeric_limits<float>::infinity();
    if (active) RowMinima.order[static_cast<size_t>(RowMinima.count++)] = i;
  }
  for (const int32_t i : RowMinima.actives()) find_row_minimum(d, i);
}

bool find_closest_pair_by_rows() {
  const int32_t n = objects();
  // The first row with the smallest row minimum holds the first closest pair
  // in (i, j) order, at the first column of that row's minimum (the rows of
  // objects that left are shut out like their columns; row n has no later
  // column).  Positions count the active objects from 1.
  const int32_t a = first_least_column(reinterpret_cast<const uint8_t*>(RowMinima.distance.data() + 1), 1,
                                       n - 1, JoiningStep.start_value);
  if (a == 0) return false;
  const float least = RowMinima.distance[static_cast<size_t>(a)];
  const int32_t b = RowMinima.column[static_cast<size_t>(a)];
  assert(RowMinima.shut[static_cast<size_t>(a)] == 0.0f);
  assert(b > a && RowMinima.shut[static_cast<size_t>(b)] == 0.0f);
  const auto all = RowMinima.actives();
  const auto position = [&all](int32_t i) {
    return static_cast<int32_t>(std::lower_bound(all.begin(), all.end(), i) - all.begin()) + 1;
  };
  take_pair(least, a, b, position(a), position(b));
  return true;
}

void update_row_minima() {
  // After the merge only row A's distances changed (its row, and column A in
  // the rows above it), and column B left: every other row keeps its minimum
  // unless that lay in column A or B, or the new distance to A undercuts it.
  const DistanceMatrix d;
  const int32_t a = JoiningStep.a;
  const int32_t b = JoiningStep.b;
  RowMinima.drop(b);
  find_row_minimum(d, a);
  for (const int32_t k : RowMinima.actives()) {
    if (k >= b) break;
    if (k == a) continue;
    float& least = RowMinima.distance[static_cast<size_t>(k)];
    int32_t& column = RowMinima.column[static_cast<size_t>(k)];
    if (k > a) {
      // Column B is gone from this row, column A lies before it.
      if (column == b) find_row_minimum(d, k);
      continue;
    }
    const float v = d.get(k, a);
    if (column == a || column == b) {
      // Every column before the old minimum's lies above it, every other one
      // at or above it: a new distance to A at or below it is the minimum, at
      // A.  One above it (or no number) leaves the row to be searched again.
      if (v <= least) {
        least = v;
        column = a;
      } else {
        find_row_minimum(d, k);
      }
    } else if (least > v || (least == v && a < column)) {
      least = v;
      column = a;
    }
  }
}

int merge_tree_order() {
  const int32_t na = WA_CLUSTER_SIZES.get(SIZE_SLOT_A);
  const int32_t nb = WA_CLUSTER_SIZES.get(SIZE_SLOT_B);
  const float a_last = static_cast<float>(member_list_element(JoiningStep.pa, na + 1));
  const float b_first = static_cast<float>(member_list_element(JoiningStep.pb, 2));
  const int32_t k = find_item(a_last, 1);
  if (k == 0) return 1;
  const int32_t kb = find_item(b_first, k + 1);
  if (kb == 0) return 1;
  const int32_t b_items = 2 * nb - 1;
  // The sequence holds the n objects and a height for each step so far: its
  // end mark follows them.
  const int32_t end = objects() + JoiningStep.steps + 1;
  assert(end >= kb + b_items && WA_TREE_SEQUENCE.get(end) == 0.0f);
  // The sequence grows by one: the height between A's block and B's block.
  if (end + 1 > TREE_SEQUENCE_SLOTS) return 1;

  // A height of 0 or less could not be told from the end mark or an object.
  const float height = JoiningStep.minimum > 0.0f ? JoiningStep.minimum : JOINING_ZERO_DISTANCE;
  // B's block waits in the scratch column while the stretches after A's block
  // move right: the rest after B's block by one slot, the stretch between the
  // blocks past where B's block will lie.  The height and B's block then fill
  // the gap after A's block.
  uint8_t* base = work_array_bytes();
  assert(base != nullptr);
  uint8_t* sequence = base + WA_TREE_SEQUENCE.offset;
  uint8_t* scratch = base + WA_TREE_SCRATCH.offset;
  const auto slots = [](uint8_t* column, int32_t slot) { return column + static_cast<size_t>(slot - 1) * 4; };
  const auto bytes = [](int32_t count) { return static_cast<size_t>(count) * 4; };
  std::memcpy(slots(scratch, 1), slots(sequence, kb), bytes(b_items));
  std::memmove(slots(sequence, kb + b_items + 1), slots(sequence, kb + b_items), bytes(end - kb - b_items));
  std::memmove(slots(sequence, k + 2 + b_items), slots(sequence, k + 1), bytes(kb - k - 1));
  WA_TREE_SEQUENCE.set(k + 1, -height);
  std::memcpy(slots(sequence, k + 2), slots(scratch, 1), bytes(b_items));
  WA_TREE_SEQUENCE.set(end + 1, 0.0f);
  return 0;
}

void merge_member_lists() {
  const int32_t na = WA_CLUSTER_SIZES.get(SIZE_SLOT_A);
  const int32_t nb = WA_CLUSTER_SIZES.get(SIZE_SLOT_B);
  const int32_t pa = JoiningStep.pa;
  const int32_t pb = JoiningStep.pb;
  const int32_t n = objects();
  JoiningStep.clusters_left = static_cast<int16_t>(JoiningStep.clusters_left - 1);
  // In memory the lists are moved in place; the same moves as below.
  const ShortRun lists = short_elements_for_updating(WA_MEMBER_LISTS, 1, n * n, member_list_array());
  const ShortRun steps =
      short_elements_for_writing(WA_STEP_MEMBERS, JoiningStep.steps * n + 1, n, step_member_array());
  if (lists && steps) {
    const auto at = [n](int32_t p, int32_t e) { return (p - 1) * n + e; };
    lists.copy(at(pa, na + 2), at(pb, 2), nb);
    lists.set(at(pa, 1), static_cast<int16_t>(na + nb));
    for (int32_t p = pb; p <= JoiningStep.clusters_left; ++p)
      lists.copy(at(p, 1), at(p + 1, 1), lists.get(at(p + 1, 1)) + 1);
    JoiningStep.steps = static_cast<int16_t>(JoiningStep.steps + 1);
    for (int32_t e = 1; e <= na + nb; ++e) steps.set(e, lists.get(at(pa, e + 1)));
    return;
  }
  for (int32_t t = 1; t <= nb; ++t) set_member(pa, na + 1 + t, member_list_element(pb, 1 + t));
  set_member(pa, 1, static_cast<int16_t>(na + nb));
  for (int32_t p = pb; p <= JoiningStep.clusters_left; ++p) {
    const int32_t count = member_list_element(p + 1, 1);
    for (int32_t e = 1; e <= count + 1; ++e) set_member(p, e, member_list_element(p + 1, e));
  }
  JoiningStep.steps = static_cast<int16_t>(JoiningStep.steps + 1);
  for (int32_t e = 1; e <= na + nb; ++e)
    put_short_element(member_list_element(pa, e + 1), WA_STEP_MEMBERS, JoiningStep.steps, e, objects(),
                      step_member_array());
}

void update_linkage_distances() {
  const int32_t n = objects();
  const int32_t a = JoiningStep.a;
  const int32_t b = JoiningStep.b;
  const int32_t na = WA_CLUSTER_SIZES.get(SIZE_SLOT_A);
  const int32_t nb = WA_CLUSTER_SIZES.get(SIZE_SLOT_B);
  const DistanceMatrix d;
  const float dab = d.get(a, b);
  if (d.run != nullptr) {
    // The row search keeps the active objects in order; the full scan looks
    // at every object.
    static const std::array<int32_t, MAX_JOINED_OBJECTS> every_object = [] {
      std::array<int32_t, MAX_JOINED_OBJECTS> all{};
      for (size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int32_t>(k + 1);
      return all;
    }();
    assert(n <= MAX_JOINED_OBJECTS);
    const std::span<const int32_t> candidates =
        JoiningStep.search != SEARCH_FULL_SCAN
            ? RowMinima.actives()
            : std::span<const int32_t>(every_object.data(), static_cast<size_t>(n));
    // One loop for each rule, so that its coefficients are worked out once.
    switch (JoiningStep.rule) {
      case RULE_COMPLETE:
        update_linkage_in_memory<RULE_COMPLETE>(d.run, n, candidates, a, b, na, nb, dab);
        break;
      case RULE_UNWEIGHTED_AVERAGE:
        update_linkage_in_memory<RULE_UNWEIGHTED_AVERAGE>(d.run, n, candidates, a, b, na, nb, dab);
        break;
      case RULE_WEIGHTED_AVERAGE:
        update_linkage_in_memory<RULE_WEIGHTED_AVERAGE>(d.run, n, candidates, a, b, na, nb, dab);
        break;
      case RULE_UNWEIGHTED_CENTROID:
        update_linkage_in_memory<RULE_UNWEIGHTED_CENTROID>(d.run, n, candidates, a, b, na, nb, dab);
        break;
      case RULE_MEDIAN:
        update_linkage_in_memory<RULE_MEDIAN>(d.run, n, candidates, a, b, na, nb, dab);
        break;
      case RULE_WARD:
        update_linkage_in_memory<RULE_WARD>(d.run, n, candidates, a, b, na, nb, dab);
        break;
      default:
        update_linkage_in_memory<RULE_SINGLE>(d.run, n, candidates, a, b, na, nb, dab);
        break;
    }
    return;
  }
  for (int32_t k = 1; k <= n; ++k) {
    if (k == a || k == b) continue;
    const int32_t nk = WA_CLUSTER_SIZES.get(k);
    if (nk <= 0) continue;
    const float dka = d.get(std::min(k, a), std::max(k, a));
    const float dkb = d.get(std::min(k, b), std::max(k, b));
    d.set(std::min(k, a), std::max(k, a),
          lance_williams_distance(JoiningStep.rule, na, nb, nk, dka, dkb, dab));
  }
}

int amalgamate_clusters(int32_t n, int16_t rule, int status_row, int16_t& inner_status) {
  JoiningStep.start_value = NO_PAIR_DISTANCE;
  JoiningStep.objects = n;
  JoiningStep.rule = rule;
  inner_status = 0;
  init_amalgamation();
  JoiningStep.clusters_left = static_cast<int16_t>(n);
  JoiningStep.steps = 0;
  const bool by_rows = JoiningStep.search != SEARCH_FULL_SCAN;
  if (by_rows) init_row_minima();
  while (JoiningStep.clusters_left > 1) {
    // No pair closer than the start value (distances that are no numbers):
    // the step fails.
    if (!(by_rows ? find_closest_pair_by_rows() : find_closest_pair())) return 1;
    show_step_count(status_row);
    if (check_user_break()) {
      inner_status = STATUS_INTERRUPTED;
      return 1;
    }
    if (merge_tree_order() != 0) return 1;
    merge_member_lists();
    update_linkage_distances();
    if (by_rows) update_row_minima();
  }
  build_tree_rows(n);
  return 0;
}

int join_and_draw_tree() {
  const bool cases = ClusterChoice.objects == OBJECTS_CASES;
  const int32_t n = cases ? ClusterSpec.object_count : ClusterSpec.selected_variable_count;
  JoiningStep.objects = n;
  show_analysis_status(6, 73, " Initializing arrays ", true);
  std::array<uint8_t, TREE_ROW_WIDTH> blank_row{};
  blank_row.fill(' ');
  const ShortRun lists = short_elements_for_writing(WA_MEMBER_LISTS, 1, n * n, member_list_array());
  const ShortRun steps = short_elements_for_writing(WA_STEP_MEMBERS, 1, n * n, step_member_array());
  const bool runs = lists && steps;
  if (runs) {
    lists.clear(n * n);
    steps.clear(n * n);
  }
  for (int32_t i = 1; i <= n; ++i) {
    put_tree_row(i, blank_row, tree_row_array());
    WA_OBJECT_NAMES.set(i, object_name(i, cases).view());
    for (int32_t e = 1; e <= n && !runs; ++e) {
      set_member(i, e, 0);
      put_short_element(0, WA_STEP_MEMBERS, i, e, n, step_member_array());
    }
  }
  for (int32_t s = 1; s <= std::min(2 * n, WA_CLUSTER_SIZES.count); ++s) WA_CLUSTER_SIZES.set(s, 0);
  for (int32_t s = 1; s <= std::min(2 * n, WA_TREE_SEQUENCE.count); ++s) {
    WA_TREE_SEQUENCE.set(s, 0.0f);
    WA_TREE_SCRATCH.set(s, 0.0f);
  }

  show_analysis_status(6, 73, cases ? " Joining cases; now step    0 " : " Joining variables; step    0 ",
                       false);
  int16_t inner = 0;
  if (amalgamate_clusters(n, ClusterChoice.amalgamation_rule, Session.panel_cursor_row, inner) != 0) {
    Session.analysis_status = inner == STATUS_INTERRUPTED ? STATUS_INTERRUPTED : STATUS_JOINING_FAILED;
    return 1;
  }

  show_analysis_status(6, 73, " Preparing output ", true);
  std::vector<uint8_t> rows(static_cast<size_t>(n) * TREE_ROW_WIDTH);
  for (int32_t r = 1; r <= n; ++r)
    get_tree_row(r,
                 std::span<uint8_t, TREE_ROW_WIDTH>(rows.data() + (r - 1) * TREE_ROW_WIDTH, TREE_ROW_WIDTH),
                 tree_row_array());
  draw_tree_lines(rows, n);
  for (int32_t r = 1; r <= n; ++r)
    put_tree_row(
        r, std::span<const uint8_t, TREE_ROW_WIDTH>(rows.data() + (r - 1) * TREE_ROW_WIDTH, TREE_ROW_WIDTH),
        tree_row_array());
  return 0;
}

}  // namespace qex
