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

#include "modules/cluster/kmeans_driver.h"

namespace qex {

// The analysis of variance covers at most this many dimensions.
inline constexpr int32_t MAX_ANOVA_ROWS = 400;
// A members table lists at most this many members.
inline constexpr int32_t MAX_LISTED_MEMBERS = 1000;
// Case names label dimension rows up to this many rows.
inline constexpr int32_t MAX_CASE_NAME_ROWS = 400;
inline constexpr int RESULTS_TITLE_LENGTH = 62;
inline constexpr int RESULTS_NAME_LENGTH = 8;
// Row labels: 8 characters, 20 with case names.
inline constexpr int RESULTS_LABEL_LENGTH = 20;
// The message shown for a choice whose table cannot be shown yet.
inline constexpr int MESSAGE_NOT_AVAILABLE = 9;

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

// The tables handed to the results viewer and the working data of the k-means
// results (alive while the results run; the first pass fills the statistics).
struct KMeansResultsBufferRecord {
  // Cells, column after column: the largest table is the analysis of
  // variance (400 x 6); the members table takes 2 x 1000.
  std::array<float, MAX_ANOVA_ROWS * 6> cells{};
  std::array<uint8_t, MAX_ANOVA_ROWS * 6 * RESULTS_NAME_LENGTH> cell_texts{};
  std::array<int8_t, 50> formats{};
  // Heading lines 1 and 2, one entry per column (a member each for item m).
  std::array<uint8_t, MAX_LISTED_MEMBERS * RESULTS_NAME_LENGTH> headings1{};
  std::array<uint8_t, MAX_LISTED_MEMBERS * RESULTS_NAME_LENGTH> headings2{};
  std::array<uint8_t, MAX_KMEANS_DIMENSIONS * RESULTS_LABEL_LENGTH> row_labels{};
  std::array<uint8_t, 3 * RESULTS_TITLE_LENGTH> titles{};
  std::array<int32_t, MAX_LISTED_MEMBERS> member_numbers{};
  // The first pass: objects per cluster, each object's distance from its
  // centre, and an object's values and its centre.
  std::array<float, MAX_KMEANS_CLUSTERS> counts{};
  std::array<float, MAX_STORED_OBJECTS> distances{};
  std::array<float, MAX_KMEANS_DIMENSIONS> object_values{};
  std::array<float, MAX_KMEANS_DIMENSIONS> centre_values{};
};
extern KMeansResultsBufferRecord KMeansResultsBuffer;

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
// its two-real table column) and its two heading texts with it.
void sort_cluster_members(int16_t m, std::span<int32_t> numbers, std::span<uint8_t> headings2,
                          std::span<uint8_t> headings1, std::span<float> table);

// The distance of an object from its centre: the root of the mean squared
// difference over all d dimensions (k-means data hold no missing marker).
float member_distance(std::span<const float> x, std::span<const float> centre, int32_t d);

}  // namespace qex
