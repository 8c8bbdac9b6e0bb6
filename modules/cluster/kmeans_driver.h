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

// The root mean square difference of two rows over their first d values: the
// root of the mean squared difference, every value counting (k-means data hold
// no missing marker, so 99999.0 counts as any other); 0 for no values.  It is
// the sort key of a row (against the overall mean vector) and the distance of
// an object from its centre.
float root_mean_square_difference(std::span<const float> x, std::span<const float> y, int32_t d);

// Root mean square differences of pairs of rows of d values that lie in runs
// of memory, worked four pairs at a time: the four sums run side by side, each
// taking its terms in order with the rounding of one pair alone.  A result is
// written when its batch is worked, at the fourth pair or at flush(), which
// must come before any of the runs may move.
class RowDifferences {
 public:
  explicit RowDifferences(int32_t d) : d_(d) {}
  void add(const uint8_t* x, const uint8_t* y, float& result);
  void flush();

 private:
  int32_t d_;
  int count_ = 0;
  std::array<const uint8_t*, 4> x_{};
  std::array<const uint8_t*, 4> y_{};
  std::array<float*, 4> results_{};
};

}  // namespace qex
