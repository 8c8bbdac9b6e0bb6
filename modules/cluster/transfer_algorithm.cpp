#include "modules/cluster/transfer_algorithm.h"

#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "frame/key_reader.h"
#include "frame/screen_attributes.h"
#include "frame/video.h"
#include "modules/cluster/element_accessors.h"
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

void show_iteration(int row, int16_t number) {
  set_text_pos(row, 46);
  set_attr_highlight();
  show_int(number, 3);
  show_busy_dots();
  set_attr_normal();
}

}  // namespace

float transfer_distance(const TransferMatrix& a, int32_t i, int32_t n, const TransferMatrix& c, int32_t l,
                        float stop) {
  float sum = 0.0f;
  const uint8_t* ra = reading_row(a, i, n);
  const uint8_t* rc = reading_row(c, l, n);
  if (ra != nullptr && rc != nullptr) {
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

  for (int32_t i = 1; i <= m; ++i) {
    const size_t xi = static_cast<size_t>(i - 1);
    ++indx;
    const int16_t l1 = v.ic1[xi];
    const size_t x1 = static_cast<size_t>(l1 - 1);
    if (v.nc[x1] != 1) {
      // The distance to the own centre is known unless that centre moved.
      if (v.ncp[x1] != 0) v.d[xi] = v.an1[x1] * transfer_distance(a, i, n, c, l1, NO_STOP);
      const int16_t ll = v.ic2[xi];
      int16_t l2 = ll;
      float r2 = v.an2[static_cast<size_t>(l2 - 1)] * transfer_distance(a, i, n, c, l2, NO_STOP);
      for (int16_t l = 1; l <= k; ++l) {
        const size_t xl = static_cast<size_t>(l - 1);
        // Outside the live set only live clusters are worth a look.
        if ((i >= v.live[x1] && i >= v.live[xl]) || l == l1 || l == ll) continue;
        const float rr = r2 / v.an2[xl];
        const float dc = transfer_distance(a, i, n, c, l, rr);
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
        if (istep <= v.ncp[x1]) v.d[xi] = v.an1[x1] * transfer_distance(a, i, n, c, l1, NO_STOP);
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

  for (int32_t i = 1; i <= m; ++i) {
    const size_t xi = static_cast<size_t>(i - 1);
    v.ic1[xi] = 1;
    v.ic2[xi] = 2;
    float dt1 = transfer_distance(a, i, n, c, 1, NO_STOP);
    float dt2 = transfer_distance(a, i, n, c, 2, NO_STOP);
    if (dt1 > dt2) {
      v.ic1[xi] = 2;
      v.ic2[xi] = 1;
      std::swap(dt1, dt2);
    }
    for (int16_t l = 3; l <= k; ++l) {
      const float db = transfer_distance(a, i, n, c, l, dt2);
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
