#pragma once
// The joining engine: n objects (2 to 300) joined into a hierarchical tree
// from an n x n distance matrix.  Each step finds the closest pair of active
// clusters (the first in (i, j) order among equals), records it, merges the
// pair and updates the distances from the merged cluster to all others with
// the Lance-Williams formula of the amalgamation rule.  The tree, the
// schedule and the member lists stay in the work tables for the results.
//
// Tables (element accessors): the distance matrix D, of which only the upper
// triangle is read and written, a cluster being addressed by its lowest object
// index; the member lists, one row of n 16-bit numbers per active cluster
// (count, then the members in tree order), rows in the order of the clusters;
// the step member table, row s the members of the cluster formed at step s;
// the tree rows.  In WorkArray: the cluster sizes, the schedule, and the tree
// sequence o1, -h1, o2, -h2, ..., on, 0 (objects in tree order, between two
// neighbours the height at which they meet, negated).
#include <cstdint>

#include "modules/cluster/work_array.h"

namespace qex {

inline constexpr float NO_PAIR_DISTANCE = 3.36E+37f;
// Distances of 0 or less are joined at this height: the tree sequence tells
// heights from objects and from its end mark by their sign.
inline constexpr float JOINING_ZERO_DISTANCE = 1.0E-35f;
// The cluster-size slots that hold the sizes of the pair being merged.
inline constexpr int32_t SIZE_SLOT_A = MAX_JOINED_OBJECTS + 1;
inline constexpr int32_t SIZE_SLOT_B = MAX_JOINED_OBJECTS + 2;

// How each step finds its pair.  Both give the same pair, the first closest
// one in (i, j) order: the row search keeps every active row's nearest later
// column and looks at those n values per step; the full scan looks at the
// whole upper triangle (kept as the reference the row search is tested by).
inline constexpr int16_t SEARCH_ROW_MINIMA = 0;
inline constexpr int16_t SEARCH_FULL_SCAN = 1;

struct JoiningStepRecord {
  int16_t search = SEARCH_ROW_MINIMA;
  float start_value = NO_PAIR_DISTANCE;
  float minimum = 0.0f;  // the distance of the pair found
  int32_t a = 0;         // lower object index of the pair
  int32_t b = 0;         // higher object index
  int32_t pa = 0;        // positions of the two among the active clusters, pa < pb
  int32_t pb = 0;
  int16_t steps = 0;  // completed steps
  int16_t clusters_left = 0;
  int32_t objects = 0;  // n
  int16_t rule = 1;
};
extern JoiningStepRecord JoiningStep;

// 0 done; 1 failed with the analysis status 4 (break) or 13 (a failed step).
int join_and_draw_tree();
// The step loop over n objects with an amalgamation rule, the step count shown
// on the status row.  0 done; 1 failed, inner status 4 after a break, else 0.
int amalgamate_clusters(int32_t n, int16_t rule, int status_row, int16_t& inner_status);
void init_amalgamation();
// False when no active pair is closer than the start value.  The full scan
// of the upper triangle, and the same search from the rows' nearest columns
// (which init_row_minima sets up and update_row_minima keeps after a merge).
bool find_closest_pair();
bool find_closest_pair_by_rows();
void init_row_minima();
void update_row_minima();
// 1 when the tree sequence would pass its slots.
int merge_tree_order();
void merge_member_lists();
void update_linkage_distances();
// The Lance-Williams value of d(k, A u B) for a rule (codes outside 1 to 7 act
// as 1), sizes nA, nB of the pair and nk of k, in single precision.
float lance_williams_distance(int16_t rule, int32_t na, int32_t nb, int32_t nk, float dka, float dkb,
                              float dab);

// Member and table helpers for the results.
int16_t member_list_element(int32_t p, int32_t e);
int16_t step_member_element(int32_t s, int32_t e);

}  // namespace qex
