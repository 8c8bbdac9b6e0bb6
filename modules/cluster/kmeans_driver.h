#pragma once
// The k-means driver: it places the tables, reads the data (turned round when
// variables are clustered), builds the start configuration (objects sorted by
// their root mean square deviation from the overall mean, centres at evenly
// spaced sorted positions), runs the transfer algorithm and hands the solution
// to the results screen.  Every failure ends in its message on rows 24-25.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "modules/cluster/work_array.h"

namespace qex {

inline constexpr int16_t MAX_KMEANS_CLUSTERS = 50;
inline constexpr int32_t MAX_KMEANS_DIMENSIONS = 600;
// Up to this many dimensions the data may stay in WorkArray.
inline constexpr int32_t KMEANS_MEMORY_DIMENSIONS = 50;
// More than 600 variables as the dimensions of clustered cases.
inline constexpr int16_t STATUS_TOO_MANY_CASE_DIMENSIONS = 12;

// compute_kmeans_solution results.
inline constexpr int KMEANS_SOLVED = 0;
inline constexpr int KMEANS_FAILED = 1;
inline constexpr int KMEANS_NO_STORE = 2;

// What the solution leaves for the results: the objects in sorted order, their
// numbers (variable numbers, or the data file's case numbers), memberships and
// the per-cluster tables of the transfer algorithm.  Data (array 1) and
// centres (array 2) stay in WA_DATA1 and WA_DATA2 or the store.
struct KMeansSolutionRecord {
  int32_t objects = 0;     // n
  int32_t dimensions = 0;  // d
  int16_t clusters = 0;    // k
  int16_t iterations = 0;
  int16_t fault = 0;
  std::array<int32_t, MAX_STORED_OBJECTS> object_numbers{};
  std::array<float, MAX_STORED_OBJECTS> keys{};
  std::array<int16_t, MAX_STORED_OBJECTS> sort_index{};
  std::array<int16_t, MAX_STORED_OBJECTS> ic1{};
  std::array<int16_t, MAX_STORED_OBJECTS> ic2{};
  std::array<float, MAX_STORED_OBJECTS> d{};
  std::array<int16_t, MAX_KMEANS_CLUSTERS> nc{};
  std::array<int16_t, MAX_KMEANS_CLUSTERS> itran{};
  std::array<int32_t, MAX_KMEANS_CLUSTERS> ncp{};
  std::array<int32_t, MAX_KMEANS_CLUSTERS> live{};
  std::array<float, MAX_KMEANS_CLUSTERS> an1{};
  std::array<float, MAX_KMEANS_CLUSTERS> an2{};
  std::array<float, MAX_KMEANS_CLUSTERS> wss{};
  std::array<float, MAX_KMEANS_DIMENSIONS> means{};  // the overall mean vector
  std::array<float, MAX_KMEANS_DIMENSIONS> row{};    // one object's row
};
extern KMeansSolutionRecord KMeansSolution;

inline constexpr std::string_view KMEANS_TOO_FEW_TEXT =
    "ERROR:  at least one variable has less than 2 valid cases";
inline constexpr std::string_view KMEANS_EMPTY_CASE_TEXT = " ERROR: at least one case has no valid values ";
inline constexpr std::string_view KMEANS_TOO_MANY_OBJECTS_TEXT = " ERROR:  Too many objects (max=2000) ";
inline constexpr std::string_view KMEANS_TOO_MANY_DIMENSIONS_TEXT =
    " ERROR:  too many dimensions to cluster; max=600 ";

void run_kmeans();
// KMEANS_SOLVED, KMEANS_FAILED (reported, or interrupted) or KMEANS_NO_STORE.
int compute_kmeans_solution(int16_t& iterations);
// Heapsort of the first n keys, ascending, the index moved along.
void sort_keys_with_index(std::span<float> keys, std::span<int16_t> index, int n);
// The message of a transfer fault (empty for none, or a break).
std::string_view kmeans_fault_text(int16_t fault);

}  // namespace qex
