#include "modules/cluster/transfer_algorithm.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "frame/key_reader.h"
#include "frame/screen_attributes.h"
#include "frame/video.h"
#include "modules/cluster/element_accessors.h"
#include "modules/cluster/kmeans_driver.h"
#include "services/analysis_helpers.h"
#include "services/number_format.h"

namespace qex {

TransferControlRecord TransferControl;

namespace {

// A distance summed to its end.
constexpr float NO_STOP = std::numeric_limits<float>::infinity();

// Row r of a matrix of row length n as one run of memory (WorkArray, or the
// store's window holding it), or nullptr: the element accessors serve it.
const uint8_t* reading_row(const TransferMatrix& t, int32_t r, int32_t n) {
  return real_row_for_reading(t.table, r, n, t.array);
}

// Rows first .. first + count - 1 of a matrix of row length n, looked up once
// as one run of memory when the store serves them so, else row by row.
class RowRun {
 public:
  RowRun(const TransferMatrix& t, int32_t first, int32_t count, int32_t n)
      : t_(t), first_(first), count_(count), n_(n) {
    const int64_t start = (int64_t{first} - 1) * n + 1;
    const int64_t elements = int64_t{count} * n;
    if (first >= 1 && count >= 1 && start + elements - 1 <= INT32_MAX)
      run_ = real_elements_for_reading(t.table, static_cast<int32_t>(start), static_cast<int32_t>(elements),
                                       t.array);
  }
  const uint8_t* row(int32_t r) const {
    if (run_ == nullptr || r < first_ || r >= first_ + count_) return reading_row(t_, r, n_);
    return run_ + static_cast<size_t>(r - first_) * static_cast<size_t>(n_) * 4;
  }

 private:
  const TransferMatrix& t_;
  int32_t first_, count_, n_;
  const uint8_t* run_ = nullptr;
};

uint8_t* updating_row(const TransferMatrix& t, int32_t r, int32_t n) {
  return real_row_for_updating(t.table, r, n, t.array);
}

float load(const uint8_t* row, int32_t j) {
  return run_element(row, j);
}

void store(uint8_t* row, int32_t j, float x) {
  set_run_element(row, j, x);
}

float get(const TransferMatrix& t, int32_t r, int32_t j, int32_t n) {
  return get_real_element(t.table, r, j, n, t.array);
}

void put(const TransferMatrix& t, int32_t r, int32_t j, int32_t n, float x) {
  put_real_element(x, t.table, r, j, n, t.array);
}

// Row i of A added to the sums in row l of C.
void add_object_to_sums(const TransferMatrix& a, int32_t i, int32_t n, const TransferMatrix& c, int16_t l) {
  const uint8_t* ra = reading_row(a, i, n);
  uint8_t* rc = ra != nullptr ? updating_row(c, l, n) : nullptr;
  if (rc != nullptr) {
    for (int32_t j = 1; j <= n; ++j) store(rc, j, load(rc, j) + load(ra, j));
    return;
  }
  for (int32_t j = 1; j <= n; ++j) put(c, l, j, n, get(c, l, j, n) + get(a, i, j, n));
}

// The final division of the centre sums and the within-cluster sums, in the
// accessors' order (dimension by dimension), when every row of both matrices
// lies in memory; false (nothing done) otherwise.
bool finish_centres_in_memory(const TransferMatrix& a, int32_t m, int32_t n, const TransferMatrix& c,
                              int16_t k, const TransferVectors& v) {
  std::vector<const uint8_t*> rows(static_cast<size_t>(m));
  std::vector<uint8_t*> centres(static_cast<size_t>(k));
  for (int32_t i = 1; i <= m; ++i)
    if ((rows[static_cast<size_t>(i - 1)] = reading_row(a, i, n)) == nullptr) return false;
  for (int16_t l = 1; l <= k; ++l)
    if ((centres[static_cast<size_t>(l - 1)] = updating_row(c, l, n)) == nullptr) return false;
  for (int32_t j = 1; j <= n; ++j) {
    for (size_t x = 0; x < centres.size(); ++x)
      store(centres[x], j, load(centres[x], j) / static_cast<float>(v.nc[x]));
    for (size_t xi = 0; xi < rows.size(); ++xi) {
      const size_t x = static_cast<size_t>(v.ic1[xi] - 1);
      const float da = load(rows[xi], j) - load(centres[x], j);
      v.wss[x] += da * da;
    }
  }
  return true;
}

// Object i moves from cluster l1 to l2: centres, sizes and factors follow.
void transfer_object(const TransferMatrix& a, int32_t i, int32_t n, const TransferMatrix& c,
                     const TransferVectors& v, int16_t l1, int16_t l2) {
  const size_t x1 = static_cast<size_t>(l1 - 1);
  const size_t x2 = static_cast<size_t>(l2 - 1);
  const float al1 = v.nc[x1];
  const float alw = al1 - 1.0f;
  const float al2 = v.nc[x2];
  const float alt = al2 + 1.0f;
  remove_point_from_centre(a, i, n, c, l1, al1);
  add_point_to_centre(a, i, n, c, l2, al2);
  v.nc[x1] = static_cast<int16_t>(v.nc[x1] - 1);
  v.nc[x2] = static_cast<int16_t>(v.nc[x2] + 1);
  v.an2[x1] = alw / al1;
  v.an1[x1] = alw > 1.0f ? alw / (alw - 1.0f) : TRANSFER_BIG;
  v.an1[x2] = alt / al2;
  v.an2[x2] = alt / (alt + 1.0f);
  v.ic1[static_cast<size_t>(i - 1)] = l2;
  v.ic2[static_cast<size_t>(i - 1)] = l1;
}

// The clusters whose distances from one object are wanted, and the
// distances once summed, taken in order.
// (More clusters than the driver allows are summed one by one.)
struct ClusterDistances {
  std::array<int16_t, MAX_KMEANS_CLUSTERS> clusters{};
  std::array<float, MAX_KMEANS_CLUSTERS> sums{};
  int count = 0;
  int taken = 0;
  bool overflow = false;
  void add(int16_t l) {
    if (count == MAX_KMEANS_CLUSTERS) {
      overflow = true;
      return;
    }
    clusters[static_cast<size_t>(count++)] = l;
  }
  float next() {
    assert(taken < count);
    return sums[static_cast<size_t>(taken++)];
  }
};

// Elements j .. j + 3 of a run; with `Aligned`, the caller knows that they
// start on a whole vector, and they are read straight from memory.
template <bool Aligned = false>
FourFloats load_four(const uint8_t* row, int32_t j) {
  const uint8_t* at = row + static_cast<size_t>(j - 1) * 4;
  FourFloats x;
  std::memcpy(&x, Aligned ? __builtin_assume_aligned(at, 16) : at, sizeof x);
  return x;
}

// Whether every row of a batch starts on a whole vector.
bool all_aligned(const uint8_t* const* rows, size_t count) {
  uintptr_t bits = 0;
  for (size_t x = 0; x < count; ++x) bits |= reinterpret_cast<uintptr_t>(rows[x]);
  return bits % 16 == 0;
}

// The sums of 4 x G pairs, lane p of group g for pair 4 g + p.  Four
// dimensions at a time each pair's differences come as one vector; turned
// round, the vectors hold dimension j, j + 1, j + 2, j + 3 of all four pairs,
// and their squares go to the lanes in that order: every lane adds its pair's
// squares one by one from j = 1, as the plain loop does.  The G groups'
// chains of additions run side by side.
template <int G, bool Aligned>
void sum_pair_groups(const uint8_t* const* ra, const uint8_t* const* rc, int32_t n, float* out) {
  std::array<FourFloats, G> s{};
  int32_t j = 1;
  for (; j + 3 <= n; j += 4) {
    for (int g = 0; g < G; ++g) {
      const uint8_t* const* a = ra + 4 * g;
      const uint8_t* const* c = rc + 4 * g;
      const FourFloats d0 = load_four<Aligned>(a[0], j) - load_four<Aligned>(c[0], j);
      const FourFloats d1 = load_four<Aligned>(a[1], j) - load_four<Aligned>(c[1], j);
      const FourFloats d2 = load_four<Aligned>(a[2], j) - load_four<Aligned>(c[2], j);
      const FourFloats d3 = load_four<Aligned>(a[3], j) - load_four<Aligned>(c[3], j);
      const FourFloats lo01 = __builtin_shufflevector(d0, d1, 0, 4, 1, 5);
      const FourFloats lo23 = __builtin_shufflevector(d2, d3, 0, 4, 1, 5);
      const FourFloats hi01 = __builtin_shufflevector(d0, d1, 2, 6, 3, 7);
      const FourFloats hi23 = __builtin_shufflevector(d2, d3, 2, 6, 3, 7);
      const FourFloats e0 = __builtin_shufflevector(lo01, lo23, 0, 1, 4, 5);
      const FourFloats e1 = __builtin_shufflevector(lo01, lo23, 2, 3, 6, 7);
      const FourFloats e2 = __builtin_shufflevector(hi01, hi23, 0, 1, 4, 5);
      const FourFloats e3 = __builtin_shufflevector(hi01, hi23, 2, 3, 6, 7);
      FourFloats& sg = s[static_cast<size_t>(g)];
      sg += e0 * e0;
      sg += e1 * e1;
      sg += e2 * e2;
      sg += e3 * e3;
    }
  }
  for (; j <= n; ++j)
    for (int g = 0; g < G; ++g) {
      const uint8_t* const* a = ra + 4 * g;
      const uint8_t* const* c = rc + 4 * g;
      const FourFloats d = {load(a[0], j) - load(c[0], j), load(a[1], j) - load(c[1], j),
                            load(a[2], j) - load(c[2], j), load(a[3], j) - load(c[3], j)};
      s[static_cast<size_t>(g)] += d * d;
    }
  for (int g = 0; g < G; ++g)
    for (int p = 0; p < 4; ++p) out[4 * g + p] = s[static_cast<size_t>(g)][p];
}

// The distances of one row to the 4 x G centres of `columns` (rows of
// `groups` vectors), lane p of group g for centre 4 g + p: at each dimension
// the row's value against four centres at once, each lane adding its square in
// the order of the dimensions.  The row's values are read four at a time and
// spread over the lanes one by one.
template <int G>
void sum_column_groups(const uint8_t* ra, const FourFloats* columns, int32_t groups, int32_t n, float* out) {
  std::array<FourFloats, G> s{};
  const FourFloats* row = columns;
  const auto add_dimension = [&](const FourFloats& xs) {
    for (int g = 0; g < G; ++g) {
      const FourFloats d = xs - row[g];
      s[static_cast<size_t>(g)] += d * d;
    }
    row += groups;
  };
  int32_t j = 1;
  for (; j + 3 <= n; j += 4) {
    const FourFloats x = load_four(ra, j);
    add_dimension(__builtin_shufflevector(x, x, 0, 0, 0, 0));
    add_dimension(__builtin_shufflevector(x, x, 1, 1, 1, 1));
    add_dimension(__builtin_shufflevector(x, x, 2, 2, 2, 2));
    add_dimension(__builtin_shufflevector(x, x, 3, 3, 3, 3));
  }
  for (; j <= n; ++j) {
    const float x = load(ra, j);
    add_dimension(FourFloats{x, x, x, x});
  }
  for (int g = 0; g < G; ++g)
    for (int p = 0; p < 4; ++p) out[4 * g + p] = s[static_cast<size_t>(g)][p];
}

}  // namespace

void sum_squared_distances(std::span<const uint8_t* const> ra, std::span<const uint8_t* const> rc, int32_t n,
                           std::span<float> out) {
  assert(ra.size() == rc.size() && out.size() == ra.size());
  // Up to four groups at a time; a short last batch repeats its last pair.
  constexpr size_t BATCH = 16;
  for (size_t x = 0; x < ra.size(); x += BATCH) {
    const size_t count = std::min(BATCH, ra.size() - x);
    std::array<const uint8_t*, BATCH> a{}, c{};
    std::array<float, BATCH> sums{};
    for (size_t y = 0; y < BATCH; ++y) {
      a[y] = ra[x + std::min(y, count - 1)];
      c[y] = rc[x + std::min(y, count - 1)];
    }
    // The kernel for ceil(count / 4) groups, reading whole vectors when it can.
    using Kernel = void (*)(const uint8_t* const*, const uint8_t* const*, int32_t, float*);
    static constexpr std::array<Kernel, 8> kernels{sum_pair_groups<1, false>, sum_pair_groups<2, false>,
                                                   sum_pair_groups<3, false>, sum_pair_groups<4, false>,
                                                   sum_pair_groups<1, true>,  sum_pair_groups<2, true>,
                                                   sum_pair_groups<3, true>,  sum_pair_groups<4, true>};
    const bool aligned = all_aligned(a.data(), BATCH) && all_aligned(c.data(), BATCH);
    kernels[(count - 1) / 4 + (aligned ? 4 : 0)](a.data(), c.data(), n, sums.data());
    std::copy_n(sums.begin(), count, out.begin() + static_cast<std::ptrdiff_t>(x));
  }
}

void sum_column_distances(const uint8_t* ra, std::span<const FourFloats> columns, int32_t groups, int32_t n,
                          std::span<float> out) {
  assert(groups >= 1 && columns.size() >= static_cast<size_t>(groups) * static_cast<size_t>(n));
  assert(out.size() == 4 * static_cast<size_t>(groups));
  // Up to four groups at a time: their sums stay in registers.
  using Kernel = void (*)(const uint8_t*, const FourFloats*, int32_t, int32_t, float*);
  static constexpr std::array<Kernel, 4> kernels{sum_column_groups<1>, sum_column_groups<2>,
                                                 sum_column_groups<3>, sum_column_groups<4>};
  for (int32_t x = 0; x < groups; x += 4)
    kernels[static_cast<size_t>(std::min(groups - x, 4) - 1)](ra, columns.data() + x, groups, n,
                                                              out.data() + 4 * x);
}

namespace {

// The centres turned round while a stage runs, for the distances of one
// object to many of them: row j holds dimension j of every centre, centre l
// in lane l - 1, the lanes padded to whole vectors.  It is a copy of C: every
// change of a centre must refresh its column.
struct CentreColumns {
  int32_t n = 0;
  int32_t groups = 0;  // 0 while some centre does not lie in memory
  std::vector<FourFloats> values;
  std::vector<float> sums;  // the last object's distances, lane by lane

  CentreColumns(const TransferMatrix& c, int16_t k, int32_t n_) : n(n_) {
    const int32_t padded = (k + 3) / 4;
    values.assign(static_cast<size_t>(padded) * static_cast<size_t>(n), FourFloats{});
    sums.assign(4 * static_cast<size_t>(padded), 0.0f);
    groups = padded;
    for (int16_t l = 1; l <= k; ++l)
      if (!refresh(c, l)) {
        groups = 0;
        return;
      }
  }
  // Column l again from row l of C; false when the row is not in memory.
  bool refresh(const TransferMatrix& c, int16_t l) {
    const uint8_t* rc = reading_row(c, l, n);
    if (rc == nullptr) return false;
    const size_t group = static_cast<size_t>((l - 1) / 4);
    const int lane = (l - 1) % 4;
    for (int32_t j = 1; j <= n; ++j)
      values[static_cast<size_t>(j - 1) * static_cast<size_t>(groups) + group][lane] = load(rc, j);
    return true;
  }
};

// The distances of row i of A to the wanted centres, every one summed over
// all n dimensions, when the rows lie in memory; false (nothing summed)
// otherwise.  transfer_distance stops a sum once it reaches its threshold,
// but every caller only asks whether a distance lies below its threshold, and
// a sum of squares only grows: the full sum gives the same answer, and below
// the threshold the same value.  When most centres are wanted, the row goes
// against all columns at once; else pair by pair.
bool transfer_distances(const TransferMatrix& a, int32_t i, int32_t n, const TransferMatrix& c,
                        CentreColumns& columns, ClusterDistances& wanted) {
  if (wanted.overflow || wanted.count == 0) return false;
  const uint8_t* ra = reading_row(a, i, n);
  if (ra == nullptr) return false;
  const size_t count = static_cast<size_t>(wanted.count);
  if (columns.groups > 0 && wanted.count >= 3 * columns.groups) {
    sum_column_distances(ra, columns.values, columns.groups, n, columns.sums);
    for (size_t x = 0; x < count; ++x)
      wanted.sums[x] = columns.sums[static_cast<size_t>(wanted.clusters[x] - 1)];
    return true;
  }
  std::array<const uint8_t*, MAX_KMEANS_CLUSTERS> rows{};
  for (size_t x = 0; x < count; ++x) {
    rows[x] = reading_row(c, wanted.clusters[x], n);
    if (rows[x] == nullptr) return false;
  }
  std::array<const uint8_t*, MAX_KMEANS_CLUSTERS> own{};
  std::fill_n(own.begin(), count, ra);
  sum_squared_distances(std::span(own).first(count), std::span(rows).first(count), n,
                        std::span(wanted.sums).first(count));
  return true;
}

// The own-centre distances of the objects just ahead in the quick-transfer
// stage, summed side by side.  While no object moves, the centres and the
// steps' conditions stay as they are: each object then needs exactly the sum
// predicted for it, and takes it from here.  A move empties it.
struct OwnDistancesAhead {
  static constexpr int32_t SPAN = 8;
  int32_t first = 0;  // the object of slot 0; 0 while nothing is held
  std::array<float, SPAN> sums{};
  std::array<uint8_t, SPAN> held{};

  // The sum for object i at step istep, or false when it must be summed alone.
  bool take(const TransferMatrix& a, int32_t i, int32_t m, int32_t n, const TransferMatrix& c,
            const TransferVectors& v, int32_t istep, float& sum) {
    if (first == 0 || i < first || i >= first + SPAN || held[static_cast<size_t>(i - first)] == 0)
      if (!fill(a, i, m, n, c, v, istep)) return false;
    sum = sums[static_cast<size_t>(i - first)];
    return true;
  }

  // Sums for objects i, i + 1, ... up to SPAN of them, as each will need one
  // at its step if nothing moves before.
  bool fill(const TransferMatrix& a, int32_t i, int32_t m, int32_t n, const TransferMatrix& c,
            const TransferVectors& v, int32_t istep) {
    first = 0;
    held.fill(0);
    std::array<int32_t, SPAN> slots{};
    std::array<const uint8_t*, SPAN> rows{};
    std::array<const uint8_t*, SPAN> centres{};
    const RowRun objects(a, i, std::min(SPAN, m - i + 1), n);
    const RowRun all_centres(c, 1, static_cast<int32_t>(v.nc.size()), n);
    int32_t count = 0;
    for (int32_t t = 0; t < SPAN && i + t <= m; ++t) {
      const size_t xo = static_cast<size_t>(i + t - 1);
      const size_t x1 = static_cast<size_t>(v.ic1[xo] - 1);
      if (v.nc[x1] == 1 || istep + t > v.ncp[x1]) continue;
      rows[static_cast<size_t>(count)] = objects.row(i + t);
      centres[static_cast<size_t>(count)] = all_centres.row(v.ic1[xo]);
      if (rows[static_cast<size_t>(count)] == nullptr || centres[static_cast<size_t>(count)] == nullptr)
        return false;
      slots[static_cast<size_t>(count++)] = t;
    }
    if (count == 0) return false;
    std::array<float, SPAN> found{};
    const size_t found_count = static_cast<size_t>(count);
    sum_squared_distances(std::span(rows).first(found_count), std::span(centres).first(found_count), n,
                          std::span(found).first(found_count));
    for (size_t x = 0; x < found_count; ++x) {
      const size_t slot = static_cast<size_t>(slots[x]);
      sums[slot] = found[x];
      held[slot] = 1;
    }
    first = i;
    return held[0] != 0;
  }
};

void show_iteration(int row, int16_t number) {
  set_text_pos(row, 46);
  set_attr_highlight();
  show_int(number, 3);
  show_busy_dots();
  set_attr_normal();
}

// The same squares as transfer_distance summed in sixteen interleaved runs
// (the last few whole vectors into the first four): fast, but rounded
// differently from the sum in order.  Rows that start on a
// whole vector are read a vector at a time straight from memory.
template <bool Aligned>
float rough_sum(const uint8_t* ra, const uint8_t* rc, int32_t n) {
  std::array<FourFloats, 4> part{};
  int32_t j = 1;
  for (; j + 15 <= n; j += 16)
    for (int32_t b = 0; b < 4; ++b) {
      const FourFloats dd = load_four<Aligned>(ra, j + 4 * b) - load_four<Aligned>(rc, j + 4 * b);
      part[static_cast<size_t>(b)] += dd * dd;
    }
  for (; j + 3 <= n; j += 4) {
    const FourFloats dd = load_four<Aligned>(ra, j) - load_four<Aligned>(rc, j);
    part[0] += dd * dd;
  }
  const FourFloats halves = (part[0] + part[1]) + (part[2] + part[3]);
  float sum = (halves[0] + halves[1]) + (halves[2] + halves[3]);
  for (; j <= n; ++j) {
    const float dd = load(ra, j) - load(rc, j);
    sum += dd * dd;
  }
  return sum;
}

float rough_distance(const uint8_t* ra, const uint8_t* rc, int32_t n) {
  const std::array<const uint8_t*, 2> rows{ra, rc};
  return all_aligned(rows.data(), rows.size()) ? rough_sum<true>(ra, rc, n) : rough_sum<false>(ra, rc, n);
}

// Whether the sum in order surely reaches the stop, judged from the rough
// sum.  Both add the same n squares (none negative), so each lies within a
// relative n x 2^-24 (and a little) of their true sum; a rough sum that passes
// the stop by a margin of 8 n x 2^-24 leaves the sum in order at or above it.
// Callers only ask whether a distance lies below its stop, so the rough sum
// then answers as the sum in order would.  Anything not finite is summed in
// order.
bool clearly_reaches(float rough, float stop, int32_t n) {
  if (!(stop > 0.0f) || !std::isfinite(stop) || !std::isfinite(rough)) return false;
  const float margin = 1.0f - static_cast<float>(8.0 * n / 16777216.0);
  return rough * margin >= stop;
}

}  // namespace

float transfer_distance(const TransferMatrix& a, int32_t i, int32_t n, const TransferMatrix& c, int32_t l,
                        float stop) {
  float sum = 0.0f;
  const uint8_t* ra = reading_row(a, i, n);
  const uint8_t* rc = reading_row(c, l, n);
  if (ra != nullptr && rc != nullptr) {
    const float rough = rough_distance(ra, rc, n);
    if (clearly_reaches(rough, stop, n)) return rough;
    for (int32_t j = 1; j <= n; ++j) {
      const float dd = load(ra, j) - load(rc, j);
      sum += dd * dd;
      if (sum >= stop) return sum;
    }
    return sum;
  }
  for (int32_t j = 1; j <= n; ++j) {
    const float dd = get_real_difference(a.table, i, j, n, a.array, c.table, l, j, n, c.array);
    sum += dd * dd;
    if (sum >= stop) return sum;
  }
  return sum;
}

void remove_point_from_centre(const TransferMatrix& a, int32_t i, int32_t n, const TransferMatrix& c,
                              int16_t l1, float al1) {
  const float alw = al1 - 1.0f;
  const uint8_t* ra = reading_row(a, i, n);
  uint8_t* rc = updating_row(c, l1, n);
  for (int32_t j = 1; j <= n; ++j) {
    const float x = ra != nullptr ? load(ra, j) : get(a, i, j, n);
    if (rc != nullptr)
      store(rc, j, (al1 * load(rc, j) - x) / alw);
    else
      put(c, l1, j, n, (al1 * get(c, l1, j, n) - x) / alw);
  }
}

void add_point_to_centre(const TransferMatrix& a, int32_t i, int32_t n, const TransferMatrix& c, int16_t l2,
                         float al2) {
  const float alt = al2 + 1.0f;
  const uint8_t* ra = reading_row(a, i, n);
  uint8_t* rc = updating_row(c, l2, n);
  for (int32_t j = 1; j <= n; ++j) {
    const float x = ra != nullptr ? load(ra, j) : get(a, i, j, n);
    if (rc != nullptr)
      store(rc, j, (al2 * load(rc, j) + x) / alt);
    else
      put(c, l2, j, n, (al2 * get(c, l2, j, n) + x) / alt);
  }
}

void run_optimal_transfer(const TransferMatrix& a, int32_t m, int32_t n, const TransferMatrix& c, int16_t k,
                          const TransferVectors& v, int32_t& indx) {
  // Clusters updated in the last quick-transfer stage belong to the live set
  // through the whole of this pass.
  for (int16_t l = 1; l <= k; ++l)
    if (v.itran[static_cast<size_t>(l - 1)] == 1) v.live[static_cast<size_t>(l - 1)] = m + 1;
  CentreColumns columns(c, k, n);

  for (int32_t i = 1; i <= m; ++i) {
    const size_t xi = static_cast<size_t>(i - 1);
    ++indx;
    const int16_t l1 = v.ic1[xi];
    const size_t x1 = static_cast<size_t>(l1 - 1);
    if (v.nc[x1] != 1) {
      // The distance to the own centre is known unless that centre moved.
      const int16_t ll = v.ic2[xi];
      // Outside the live set only live clusters are worth a look.
      const auto skipped = [&](int16_t l) {
        const size_t xl = static_cast<size_t>(l - 1);
        return (i >= v.live[x1] && i >= v.live[xl]) || l == l1 || l == ll;
      };
      // In memory the distances this object needs are summed side by side
      // first, in the order the steps below take them.
      ClusterDistances pending;
      if (v.ncp[x1] != 0) pending.add(l1);
      pending.add(ll);
      for (int16_t l = 1; l <= k; ++l)
        if (!skipped(l)) pending.add(l);
      const bool batched = transfer_distances(a, i, n, c, columns, pending);
      const auto next_distance = [&](int16_t l, float stop) {
        return batched ? pending.next() : transfer_distance(a, i, n, c, l, stop);
      };

      if (v.ncp[x1] != 0) v.d[xi] = v.an1[x1] * next_distance(l1, NO_STOP);
      int16_t l2 = ll;
      float r2 = v.an2[static_cast<size_t>(l2 - 1)] * next_distance(l2, NO_STOP);
      for (int16_t l = 1; l <= k; ++l) {
        const size_t xl = static_cast<size_t>(l - 1);
        if (skipped(l)) continue;
        const float rr = r2 / v.an2[xl];
        const float dc = next_distance(l, rr);
        if (dc < rr) {
          r2 = dc * v.an2[xl];
          l2 = l;
        }
      }
      if (r2 >= v.d[xi]) {
        v.ic2[xi] = l2;
      } else {
        indx = 0;
        const size_t x2 = static_cast<size_t>(l2 - 1);
        v.live[x1] = m + i;
        v.live[x2] = m + i;
        v.ncp[x1] = i;
        v.ncp[x2] = i;
        transfer_object(a, i, n, c, v, l1, l2);
        if (columns.groups > 0 && !(columns.refresh(c, l1) && columns.refresh(c, l2))) columns.groups = 0;
      }
    }
    if (indx == m) return;
  }
  for (int16_t l = 1; l <= k; ++l) {
    v.itran[static_cast<size_t>(l - 1)] = 0;
    v.live[static_cast<size_t>(l - 1)] -= m;
  }
}

int run_quick_transfer(const TransferMatrix& a, int32_t m, int32_t n, const TransferMatrix& c, int16_t /*k*/,
                       const TransferVectors& v, int32_t& indx) {
  int32_t icoun = 0;
  int32_t istep = 0;
  const int64_t step_cap = int64_t{TransferControl.quick_steps_per_object} * m;
  OwnDistancesAhead ahead;
  for (;;) {
    // A stage that keeps moving objects about must stay breakable.
    if (check_user_break()) return QUICK_STAGE_INTERRUPTED;
    for (int32_t i = 1; i <= m; ++i) {
      const size_t xi = static_cast<size_t>(i - 1);
      ++icoun;
      ++istep;
      if (istep > step_cap) return QUICK_STAGE_CYCLING;
      const int16_t l1 = v.ic1[xi];
      const int16_t l2 = v.ic2[xi];
      const size_t x1 = static_cast<size_t>(l1 - 1);
      const size_t x2 = static_cast<size_t>(l2 - 1);
      if (v.nc[x1] != 1) {
        // A centre last updated exactly m steps ago still needs the distance.
        if (istep <= v.ncp[x1]) {
          float own = 0.0f;
          if (!ahead.take(a, i, m, n, c, v, istep, own)) own = transfer_distance(a, i, n, c, l1, NO_STOP);
          v.d[xi] = v.an1[x1] * own;
        }
        if (istep < v.ncp[x1] || istep < v.ncp[x2]) {
          if (v.an2[x2] == 0.0f) return QUICK_STAGE_FAILED;
          const float r2 = v.d[xi] / v.an2[x2];
          const float dd = transfer_distance(a, i, n, c, l2, r2);
          if (dd < r2) {
            icoun = 0;
            indx = 0;
            v.itran[x1] = 1;
            v.itran[x2] = 1;
            v.ncp[x1] = istep + m;
            v.ncp[x2] = istep + m;
            transfer_object(a, i, n, c, v, l1, l2);
            ahead.first = 0;
          }
        }
      }
      if (icoun == m) return QUICK_STAGE_DONE;
    }
  }
}

void iterate_kmeans_transfer(const TransferMatrix& a, int32_t m, int32_t n, const TransferMatrix& c,
                             int16_t k, const TransferVectors& v, int16_t iter, int16_t& ifault,
                             int16_t& iterations, int progress_row) {
  iterations = 0;
  ifault = TRANSFER_BAD_CLUSTER_COUNT;
  if (k <= 1 || k >= m) return;
  const size_t kk = static_cast<size_t>(k);

  // Each object to its nearest and second-nearest initial centre.
  CentreColumns columns(c, k, n);

  for (int32_t i = 1; i <= m; ++i) {
    const size_t xi = static_cast<size_t>(i - 1);
    v.ic1[xi] = 1;
    v.ic2[xi] = 2;
    ClusterDistances pending;
    for (int16_t l = 1; l <= k; ++l) pending.add(l);
    const bool batched = transfer_distances(a, i, n, c, columns, pending);
    const auto next_distance = [&](int16_t l, float stop) {
      return batched ? pending.next() : transfer_distance(a, i, n, c, l, stop);
    };
    float dt1 = next_distance(1, NO_STOP);
    float dt2 = next_distance(2, NO_STOP);
    if (dt1 > dt2) {
      v.ic1[xi] = 2;
      v.ic2[xi] = 1;
      std::swap(dt1, dt2);
    }
    for (int16_t l = 3; l <= k; ++l) {
      const float db = next_distance(l, dt2);
      if (db >= dt2) continue;
      if (db < dt1) {
        dt2 = dt1;
        v.ic2[xi] = v.ic1[xi];
        dt1 = db;
        v.ic1[xi] = l;
      } else {
        dt2 = db;
        v.ic2[xi] = l;
      }
    }
  }

  // The centres become the means of their objects.
  for (int16_t l = 1; l <= k; ++l) {
    v.nc[static_cast<size_t>(l - 1)] = 0;
    for (int32_t j = 1; j <= n; ++j) put(c, l, j, n, 0.0f);
  }
  for (int32_t i = 1; i <= m; ++i) {
    const int16_t l = v.ic1[static_cast<size_t>(i - 1)];
    v.nc[static_cast<size_t>(l - 1)] = static_cast<int16_t>(v.nc[static_cast<size_t>(l - 1)] + 1);
    add_object_to_sums(a, i, n, c, l);
  }
  for (int16_t l = 1; l <= k; ++l) {
    if (v.nc[static_cast<size_t>(l - 1)] == 0) {
      ifault = TRANSFER_EMPTY_CLUSTER;
      return;
    }
  }
  for (size_t x = 0; x < kk; ++x) {
    const float aa = v.nc[x];
    for (int32_t j = 1; j <= n; ++j) {
      const int16_t l = static_cast<int16_t>(x + 1);
      put(c, l, j, n, get(c, l, j, n) / aa);
    }
    v.an2[x] = aa / (aa + 1.0f);
    v.an1[x] = aa > 1.0f ? aa / (aa - 1.0f) : TRANSFER_BIG;
    v.itran[x] = 1;
    v.ncp[x] = -1;
  }
  int32_t indx = 0;
  ifault = TRANSFER_CONVERGED;

  bool converged = false;
  for (int16_t ij = 1; ij <= iter; ++ij) {
    iterations = ij;
    show_iteration(progress_row, ij);
    if (check_user_break()) {
      ifault = TRANSFER_INTERRUPTED;
      return;
    }
    run_optimal_transfer(a, m, n, c, k, v, indx);
    // No transfer in the last m steps: done.
    if (indx == m) {
      converged = true;
      break;
    }
    switch (run_quick_transfer(a, m, n, c, k, v, indx)) {
      case QUICK_STAGE_FAILED:
        ifault = TRANSFER_QUICK_STAGE_FAILED;
        return;
      case QUICK_STAGE_CYCLING:
        ifault = TRANSFER_QUICK_STAGE_CYCLING;
        return;
      case QUICK_STAGE_INTERRUPTED:
        ifault = TRANSFER_INTERRUPTED;
        return;
      default:
        break;
    }
    // With two clusters there is nothing the optimal-transfer stage could add.
    if (k == 2) {
      converged = true;
      break;
    }
    for (size_t x = 0; x < kk; ++x) v.ncp[x] = 0;
  }
  if (!converged) ifault = TRANSFER_ITERATIONS_EXCEEDED;

  // The final centres and within-cluster sums from the memberships.
  for (int16_t l = 1; l <= k; ++l) {
    v.wss[static_cast<size_t>(l - 1)] = 0.0f;
    for (int32_t j = 1; j <= n; ++j) put(c, l, j, n, 0.0f);
  }
  for (int32_t i = 1; i <= m; ++i) add_object_to_sums(a, i, n, c, v.ic1[static_cast<size_t>(i - 1)]);
  if (finish_centres_in_memory(a, m, n, c, k, v)) return;
  for (int32_t j = 1; j <= n; ++j) {
    for (int16_t l = 1; l <= k; ++l)
      put(c, l, j, n, get(c, l, j, n) / static_cast<float>(v.nc[static_cast<size_t>(l - 1)]));
    for (int32_t i = 1; i <= m; ++i) {
      const int16_t l = v.ic1[static_cast<size_t>(i - 1)];
      const float da = get(a, i, j, n) - get(c, l, j, n);
      v.wss[static_cast<size_t>(l - 1)] += da * da;
    }
  }
}

}  // namespace qex
