#pragma once
// The k-means results screen and its menu: the per-cluster statistics worked
// out once after the solution, the printed results header, the analysis of
// variance of every dimension, the descriptive statistics of a cluster and
// the list of its members, each table shown (or printed) through the results
// table viewer; in batch printing a fixed series of tables is printed.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "modules/cluster/cluster_results_buffer.h"
#include "modules/cluster/kmeans_driver.h"

namespace qex {

inline constexpr std::string_view KMEANS_RESULTS_TITLE = "k - Means Clustering Results";
inline constexpr std::string_view KMEANS_MENU_STATUS = " Select output (a, d, g, or m) or <esc> ";
inline constexpr std::string_view KMEANS_ANOVA_LIMIT_TEXT =
    " Results for first 400 dimension only will be computed. ";
inline constexpr std::string_view KMEANS_MEMBER_LIMIT_TEXT =
    " To review this cluster save classifications & distances.";
inline constexpr std::array<std::string_view, 6> KMEANS_MENU_ITEMS = {
    "a - Analysis of variance",
    "e - cluster mEans and Euclidean distances",
    "g - Graph of means",
    "d - Descriptive statistics for each cluster",
    "m - Members of each cluster and distances",
    "s - Save classifications and distances",
};

// The store arrays of the cluster means and deviations (k rows of d values)
// that the first pass of the results works out.  In memory (at most 50
// clusters of 50 dimensions) they share the distance table's room, which
// k-means leaves unused.
inline constexpr int KMEANS_MEAN_ARRAY = 3;
inline constexpr int KMEANS_DEVIATION_ARRAY = 4;
inline constexpr int32_t KMEANS_MEMORY_CLUSTER_TABLE = MAX_KMEANS_CLUSTERS * KMEANS_MEMORY_DIMENSIONS;
inline constexpr WorkTable WA_CLUSTER_MEANS{work_layout::DISTANCES, KMEANS_MEMORY_CLUSTER_TABLE};
inline constexpr WorkTable WA_CLUSTER_DEVIATIONS{work_layout::DISTANCES + 4 * KMEANS_MEMORY_CLUSTER_TABLE,
                                                 KMEANS_MEMORY_CLUSTER_TABLE};

// The k-means results' own working data (alive while the results run; their
// tables go to the viewer through ClusterResultsBuffer).  The first pass finds
// the objects per cluster and each object's distance from its centre, working
// in an object's values and its centre; the members table is sorted by the
// member numbers.
struct KMeansWorkRecord {
  std::array<float, MAX_KMEANS_CLUSTERS> counts{};
  std::array<float, MAX_STORED_OBJECTS> distances{};
  std::array<float, MAX_KMEANS_DIMENSIONS> object_values{};
  std::array<float, MAX_KMEANS_DIMENSIONS> centre_values{};
  std::array<int32_t, MAX_LISTED_MEMBERS> member_numbers{};
};
extern KMeansWorkRecord KMeansWork;

// The state of one call of the results.
struct KMeansResultsStateRecord {
  uint8_t batch = 0;
  int16_t batch_pass = 0;
  int16_t batch_cluster = 0;
  int16_t menu_item = 1;
  int32_t cluster = 1;  // the cluster of items d and m
};
extern KMeansResultsStateRecord KMeansResultsState;

// Called once after a solution is found, with its number of iterations.
// 0 after Esc or a batch run; 1 when the store cannot hold the results' arrays.
int16_t show_kmeans_results(int16_t iterations);

// Sorts the first m members ascending by number (Shell's method; equal
// numbers keep their order), moving each member's distance (the first real of
// its two-real table column) and its two heading texts with it.  The table is
// given as reals, or as the bytes of the viewer's cells (8 a column).
void sort_cluster_members(int16_t m, std::span<int32_t> numbers, std::span<uint8_t> headings2,
                          std::span<uint8_t> headings1, std::span<float> table);
void sort_cluster_members(int16_t m, std::span<int32_t> numbers, std::span<uint8_t> headings2,
                          std::span<uint8_t> headings1, std::span<uint8_t> table);

}  // namespace qex
