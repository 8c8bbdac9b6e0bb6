#pragma once
// The k-means transfer algorithm of Hartigan and Wong: objects move between k
// clusters until no move lowers the within-cluster sum of squared Euclidean
// distances.  Data and centres are reached through the element accessors, so
// both may lie in WorkArray or in the paged store; all arithmetic is 32-bit.
#include <cstdint>
#include <span>

#include "modules/cluster/work_array.h"
#include "platform/four_lanes.h"

namespace qex {

// Stands for an unbounded cost (a cluster of one object cannot give it away).
inline constexpr float TRANSFER_BIG = 1.0E10f;
// The quick-transfer stage gives up after this many steps per object: a stage
// that cycles must still end.
inline constexpr int32_t QUICK_TRANSFER_STEPS_PER_OBJECT = 50;

struct TransferControlRecord {
  // Steps per object that a quick-transfer stage may take (tests lower it to
  // make a stage run out).
  int32_t quick_steps_per_object = QUICK_TRANSFER_STEPS_PER_OBJECT;
};
extern TransferControlRecord TransferControl;

// Faults of the transfer algorithm.
inline constexpr int16_t TRANSFER_CONVERGED = 0;
inline constexpr int16_t TRANSFER_EMPTY_CLUSTER = 1;
inline constexpr int16_t TRANSFER_ITERATIONS_EXCEEDED = 2;
inline constexpr int16_t TRANSFER_BAD_CLUSTER_COUNT = 3;
inline constexpr int16_t TRANSFER_INTERRUPTED = 4;
inline constexpr int16_t TRANSFER_QUICK_STAGE_CYCLING = 5;
inline constexpr int16_t TRANSFER_QUICK_STAGE_FAILED = 6;

// Results of the quick-transfer stage.
inline constexpr int QUICK_STAGE_DONE = 0;
inline constexpr int QUICK_STAGE_FAILED = 1;  // a target cluster with AN2 = 0
inline constexpr int QUICK_STAGE_CYCLING = 2;
inline constexpr int QUICK_STAGE_INTERRUPTED = 3;

// A matrix of 32-bit reals through the element accessors, row by row.
struct TransferMatrix {
  WorkTable table;
  int array;  // its array in the store
};

// The per-object (m) and per-cluster (k) vectors of the algorithm, counted
// from 0 here for object or cluster 1.
struct TransferVectors {
  std::span<int16_t> ic1;    // cluster of each object
  std::span<int16_t> ic2;    // its second-best cluster
  std::span<float> d;        // AN1 of its cluster times its squared distance there
  std::span<int16_t> nc;     // cluster sizes
  std::span<float> an1;      // NC / (NC - 1), BIG for NC <= 1
  std::span<float> an2;      // NC / (NC + 1)
  std::span<int32_t> ncp;    // step at which the cluster was last updated
  std::span<int16_t> itran;  // 1 = updated in the last quick-transfer stage
  std::span<int32_t> live;   // last step at which the cluster is live
  std::span<float> wss;      // within-cluster sums of squares
};

// Clusters the m objects (rows of `a`, n dimensions) round the k centres that
// `c` holds at the start.  Afterwards `c` holds the final centres, the vectors
// the memberships and sums; `iterations` the iterations done, `ifault` one of
// the TRANSFER_ faults.  Each iteration shows its number on the progress row
// (column 46) and polls for a break.
void iterate_kmeans_transfer(const TransferMatrix& a, int32_t m, int32_t n, const TransferMatrix& c,
                             int16_t k, const TransferVectors& v, int16_t iter, int16_t& ifault,
                             int16_t& iterations, int progress_row);
// One optimal-transfer pass; `indx` counts the steps since the last transfer.
void run_optimal_transfer(const TransferMatrix& a, int32_t m, int32_t n, const TransferMatrix& c, int16_t k,
                          const TransferVectors& v, int32_t& indx);
// The quick-transfer stage: one of the QUICK_STAGE_ results.
int run_quick_transfer(const TransferMatrix& a, int32_t m, int32_t n, const TransferMatrix& c, int16_t k,
                       const TransferVectors& v, int32_t& indx);
// Object i leaves centre l1 (of al1 objects) / joins centre l2 (of al2).
void remove_point_from_centre(const TransferMatrix& a, int32_t i, int32_t n, const TransferMatrix& c,
                              int16_t l1, float al1);
void add_point_to_centre(const TransferMatrix& a, int32_t i, int32_t n, const TransferMatrix& c, int16_t l2,
                         float al2);

// The squared Euclidean distance of row i of `a` and row l of `c` over the n
// dimensions in order, its summation ended as soon as it reaches `stop`.
float transfer_distance(const TransferMatrix& a, int32_t i, int32_t n, const TransferMatrix& c, int32_t l,
                        float stop);

// The squared Euclidean distances of pairs of rows lying in memory, ra[p]
// against rc[p] over the n dimensions, into out[p]: each summed to its end,
// its terms taken in order as transfer_distance takes them, so that it has
// exactly the value of the plain loop.  Many pairs are summed side by side.
void sum_squared_distances(std::span<const uint8_t* const> ra, std::span<const uint8_t* const> rc, int32_t n,
                           std::span<float> out);

// The squared distances of one row in memory (n dimensions) to centres laid
// out dimension by dimension: `columns` holds n rows of `groups` vectors, lane
// q of vector g of row j being dimension j of centre 4 g + q + 1.  out[p] gets
// the distance to centre p + 1, summed as transfer_distance sums it.
void sum_column_distances(const uint8_t* ra, std::span<const FourFloats> columns, int32_t groups, int32_t n,
                          std::span<float> out);

}  // namespace qex
