#include "modules/cluster/kmeans_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "frame/session.h"
#include "modules/cluster/array_store.h"
#include "modules/cluster/cluster_data.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/element_accessors.h"
#include "modules/cluster/kmeans_results.h"
#include "modules/cluster/transfer_algorithm.h"
#include "modules/cluster/work_array.h"
#include "platform/extended_memory.h"
#include "tests/cluster/cluster_files.h"
#include "tests/cluster/cluster_fixture.h"
#include "tests/cluster/kmeans_reference.h"

namespace qex {
namespace {

constexpr uint16_t KEY_ENTER = 0x1C0D;
constexpr uint16_t KEY_ESC = 0x011B;

// Everything a k-means run leaves for the results, and what the results work
// out first (each object's distance from its centre, the cluster counts, means
// and deviations).
struct KMeansOutcome {
  std::vector<int32_t> numbers;
  std::vector<int16_t> ic1, nc;
  std::vector<float> keys, wss, data, centres;
  std::vector<float> distances, counts, means, deviations;
  int16_t iterations = 0;
  bool operator==(const KMeansOutcome&) const = default;
};

class KMeansDriverTest : public test::ClusterTest {
 protected:
  int16_t missing_mode = MISSING_CASEWISE;
  void open(const std::vector<std::vector<double>>& cases, int16_t objects, int16_t k) {
    test::RawDataSpec spec;
    spec.cases = cases;
    test::write_bytes(path("data.qex"), test::raw_data_file(spec));
    test::use_raw_data("data.qex");
    ClusterSpec.method = METHOD_KMEANS;
    ClusterSpec.missing_data_mode = missing_mode;
    ClusterChoice.objects = objects;
    ClusterChoice.clusters = k;
    ClusterChoice.iterations = 50;
    // Esc leaves the results menu that a solution opens.
    script({KEY_ESC});
  }
  KMeansOutcome outcome() {
    const KMeansSolutionRecord& s = KMeansSolution;
    KMeansOutcome o;
    o.iterations = s.iterations;
    for (int i = 0; i < s.objects; ++i) {
      o.numbers.push_back(s.object_numbers[i]);
      o.ic1.push_back(s.ic1[i]);
      o.keys.push_back(s.keys[i]);
    }
    for (int l = 0; l < s.clusters; ++l) {
      o.nc.push_back(s.nc[l]);
      o.wss.push_back(s.wss[l]);
    }
    for (int i = 1; i <= s.objects; ++i)
      for (int j = 1; j <= s.dimensions; ++j)
        o.data.push_back(get_real_element(WA_DATA1, i, j, s.dimensions, 1));
    for (int l = 1; l <= s.clusters; ++l)
      for (int j = 1; j <= s.dimensions; ++j)
        o.centres.push_back(get_real_element(WA_DATA2, l, j, s.dimensions, 2));
    for (int i = 0; i < s.objects; ++i) o.distances.push_back(KMeansWork.distances[i]);
    for (int l = 1; l <= s.clusters; ++l) {
      o.counts.push_back(KMeansWork.counts[l - 1]);
      for (int j = 1; j <= s.dimensions; ++j) {
        o.means.push_back(get_real_element(WA_CLUSTER_MEANS, l, j, s.dimensions, KMEANS_MEAN_ARRAY));
        o.deviations.push_back(
            get_real_element(WA_CLUSTER_DEVIATIONS, l, j, s.dimensions, KMEANS_DEVIATION_ARRAY));
      }
    }
    return o;
  }
  // The analysis in memory, then through a store of 12 paragraphs with every
  // table forced into it, then with that store in extended memory; all must
  // agree.  Returns the first.
  KMeansOutcome run_both_ways(const std::vector<std::vector<double>>& cases, int16_t objects, int16_t k) {
    free_scratch_store();
    reset_extended_memory(0);
    open(cases, objects, k);
    run_kmeans();
    EXPECT_EQ(Session.analysis_status, STATUS_DONE);
    EXPECT_EQ(KMeansSolution.fault, TRANSFER_CONVERGED);
    EXPECT_EQ(ArrayStoreControl.access_fault, 0);
    const KMeansOutcome first = outcome();
    free_scratch_store();

    leave_free_paragraphs(12);
    ArrayStoreControl.forced_limit = 1;
    open(cases, objects, k);
    run_kmeans();
    EXPECT_EQ(Session.analysis_status, STATUS_DONE);
    EXPECT_EQ(ArrayStoreControl.in_memory, 0);
    EXPECT_EQ(ArrayStoreControl.access_fault, 0);
    int64_t defined = 0;  // the windows really page
    for (const StorePageEntry& e : array_store_state().pages) defined += e.size;
    EXPECT_GT(defined, array_store_state().capacity);
    EXPECT_TRUE(first == outcome());
    free_scratch_store();

    // Once more in a store in extended memory: no scratch file, same results.
    reset_extended_memory(EXTENDED_MEMORY_DEFAULT_BYTES);
    open(cases, objects, k);
    run_kmeans();
    EXPECT_EQ(Session.analysis_status, STATUS_DONE);
    EXPECT_EQ(ArrayStoreControl.in_memory, 0);
    EXPECT_EQ(ArrayStoreControl.access_fault, 0);
    expect_store_in_extended_memory();
    EXPECT_TRUE(first == outcome());
    ArrayStoreControl.forced_limit = 0;
    free_scratch_store();
    return first;
  }
};

TEST_F(KMeansDriverTest, CasesAreSortedStartedAndClusteredAsTheReferenceInMemoryAndPaged) {
  for (const test::KMeansReference& ref : test::read_kmeans_references()) {
    SCOPED_TRACE(ref.name);
    const KMeansOutcome o = run_both_ways(ref.data, OBJECTS_CASES, static_cast<int16_t>(ref.k));
    ASSERT_EQ(o.numbers.size(), static_cast<size_t>(ref.m));
    EXPECT_EQ(o.iterations, ref.iterations);
    for (int r = 0; r < ref.m; ++r) {
      EXPECT_EQ(o.numbers[r], ref.order[r]) << "position " << r + 1;
      EXPECT_EQ(o.ic1[r], ref.cluster[r]) << "position " << r + 1;
    }
    double scale = 1.0;
    for (const auto& row : ref.data)
      for (double x : row) scale = std::max(scale, std::fabs(x));
    for (int l = 0; l < ref.k; ++l) {
      EXPECT_EQ(o.nc[l], ref.size[l]);
      for (int j = 0; j < ref.n; ++j)
        test::expect_near_scaled(o.centres[static_cast<size_t>(l * ref.n + j)], ref.centre[l][j], scale,
                                 "centre");
      test::expect_near_scaled(o.wss[l], ref.wss[l], ref.wss[l] * 10, "within sum");
    }
  }
}

TEST_F(KMeansDriverTest, VariablesAreClusteredOverTheCasesAsTheirDimensions) {
  // The reference's objects become variables: each case of this file is one
  // dimension, each variable one object.
  const test::KMeansReference ref = test::read_kmeans_references()[1];
  ASSERT_LE(ref.m, 300);
  std::vector<std::vector<double>> turned(static_cast<size_t>(ref.n), std::vector<double>(ref.m));
  for (int i = 0; i < ref.m; ++i)
    for (int j = 0; j < ref.n; ++j) turned[j][i] = ref.data[i][j];
  const KMeansOutcome o = run_both_ways(turned, OBJECTS_VARIABLES, static_cast<int16_t>(ref.k));
  ASSERT_EQ(o.numbers.size(), static_cast<size_t>(ref.m));
  for (int r = 0; r < ref.m; ++r) {
    EXPECT_EQ(o.numbers[r], ref.order[r]);
    EXPECT_EQ(o.ic1[r], ref.cluster[r]);
  }
}

TEST_F(KMeansDriverTest, ManyTransfersEndTheSameInMemoryPagedAndInExtendedMemory) {
  // Overlapping random clusters: many objects move in both stages, and the
  // sums taken ahead or ruled out early must decide every move as the plain
  // sums through the paged store do.  Both shapes: in WorkArray (few
  // dimensions) and only in the store (more than 50).
  std::mt19937 rng(99);
  for (const int dims : {6, 60}) {
    SCOPED_TRACE(dims);
    std::vector<std::vector<double>> cases(240, std::vector<double>(static_cast<size_t>(dims)));
    for (size_t c = 0; c < cases.size(); ++c)
      for (double& x : cases[c]) x = static_cast<double>(c % 5) * 3.0 + (rng() % 10000) / 1000.0;
    const KMeansOutcome o = run_both_ways(cases, OBJECTS_CASES, 7);
    EXPECT_GT(o.iterations, 1);
  }
}

TEST_F(KMeansDriverTest, MissingValuesTakeTheSameMeansInMemoryPagedAndInExtendedMemory) {
  // Codes scattered over the cases, in both shapes (in WorkArray and only in
  // the store); cases and variables clustered.
  std::mt19937 rng(3);
  missing_mode = MISSING_MEANS;
  for (const int dims : {6, 60}) {
    SCOPED_TRACE(dims);
    std::vector<std::vector<double>> cases(90, std::vector<double>(static_cast<size_t>(dims)));
    int codes = 0;
    for (size_t c = 0; c < cases.size(); ++c)
      for (double& x : cases[c]) {
        x = rng() % 7 == 0 && c % 9 != 0 ? -9999.0
                                         : static_cast<double>(c % 3) * 5.0 + (rng() % 1000) / 100.0;
        codes += x == -9999.0 ? 1 : 0;
      }
    ASSERT_GT(codes, 0);
    const KMeansOutcome o = run_both_ways(cases, OBJECTS_CASES, 3);
    EXPECT_EQ(std::count(o.data.begin(), o.data.end(), MISSING_MARK), 0);
  }
}

TEST_F(KMeansDriverTest, AGenuineValueOf99999CountsInTheSortKey) {
  // Case 3 lies far out in its second variable: its key is the largest.
  const std::vector<std::vector<double>> cases{{1, 2}, {2, 1}, {3, 99999.0}, {4, 3}, {1.5, 2.5}, {2.5, 0.5}};
  open(cases, OBJECTS_CASES, 2);
  run_kmeans();
  EXPECT_EQ(Session.analysis_status, STATUS_DONE);
  EXPECT_EQ(KMeansSolution.object_numbers[5], 3);
  EXPECT_GT(KMeansSolution.keys[5], 30000.0f);
  // It ends alone in its cluster.
  EXPECT_EQ(KMeansSolution.nc[KMeansSolution.ic1[5] - 1], 1);
}

// The plain root mean square difference, one term after the other: the
// reference of the four pairs worked side by side.
float plain_root_mean_square_difference(const std::vector<float>& x, const std::vector<float>& y) {
  float sum = 0.0f;
  for (size_t j = 0; j < x.size(); ++j) sum += std::pow(std::fabs(x[j] - y[j]), 2.0f);
  return std::pow(sum / static_cast<float>(x.size()), 0.5f);
}

TEST(RowDifferences, PairsWorkedFourAtATimeGiveThePlainSumBitForBit) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
  const float inf = std::numeric_limits<float>::infinity();
  for (const int32_t d : {1, 3, 4, 5, 7, 13, 300}) {
    SCOPED_TRACE(d);
    // Up to nine pairs: whole batches of four and the rest at the flush.
    for (const int pairs : {1, 3, 4, 5, 9}) {
      std::vector<std::vector<float>> x(static_cast<size_t>(pairs)), y(static_cast<size_t>(pairs));
      for (int p = 0; p < pairs; ++p) {
        for (int32_t j = 0; j < d; ++j) {
          const float a = value(rng);
          const unsigned pick = rng() % 12;
          // Ties, a genuine 99999, and infinities on one side or both.
          x[p].push_back(pick == 0 ? 99999.0f : pick == 1 ? inf : pick == 2 ? -inf : a);
          y[p].push_back(pick == 3 ? a : pick == 4 ? inf : pick == 5 ? x[p].back() : value(rng));
        }
      }
      // One pair of equal finite rows, whose difference is 0.
      if (pairs > 1) {
        for (float& a : x[1]) a = value(rng);
        y[1] = x[1];
      }
      std::vector<float> results(static_cast<size_t>(pairs), -1.0f);
      RowDifferences batch(d);
      for (int p = 0; p < pairs; ++p)
        batch.add(reinterpret_cast<const uint8_t*>(x[p].data()),
                  reinterpret_cast<const uint8_t*>(y[p].data()), results[static_cast<size_t>(p)]);
      batch.flush();
      for (int p = 0; p < pairs; ++p) {
        const float want = plain_root_mean_square_difference(x[p], y[p]);
        EXPECT_EQ(std::bit_cast<uint32_t>(results[static_cast<size_t>(p)]), std::bit_cast<uint32_t>(want))
            << pairs << " pairs, pair " << p;
        EXPECT_EQ(std::bit_cast<uint32_t>(root_mean_square_difference(x[p], y[p], d)),
                  std::bit_cast<uint32_t>(want));
      }
      if (pairs > 1) {
        EXPECT_EQ(results[1], 0.0f);
      }
    }
  }
}

TEST_F(KMeansDriverTest, TheHeapsortOrdersKeysAscendingWithTheirIndex) {
  std::vector<float> keys{5.5f, 1.25f, 9.0f, 3.0f, 7.75f, 0.5f, 2.0f};
  std::vector<int16_t> index{1, 2, 3, 4, 5, 6, 7};
  sort_keys_with_index(keys, index, 7);
  EXPECT_EQ(keys, (std::vector<float>{0.5f, 1.25f, 2.0f, 3.0f, 5.5f, 7.75f, 9.0f}));
  EXPECT_EQ(index, (std::vector<int16_t>{6, 2, 7, 4, 1, 5, 3}));
}

TEST_F(KMeansDriverTest, FaultsOfTheSolutionAreShownOnTheMessageRow) {
  const std::vector<std::vector<double>> five{{1}, {2}, {4}, {8}, {16}};
  struct Case {
    int16_t k;
    std::string text;
  };
  for (const Case& c : {Case{5, " Number of clusters <= 1; or Number of cluster >= number of objects"},
                        Case{1, " Number of clusters <= 1; or Number of cluster >= number of objects"}}) {
    SCOPED_TRACE(c.k);
    open(five, OBJECTS_CASES, c.k);
    script({KEY_ENTER});
    run_kmeans();
    std::string line = c.text;
    line.resize(80, ' ');
    EXPECT_EQ(text_at(24, 1, 80), line);
    EXPECT_EQ(text_at(Session.panel_cursor_row, 6, 11), " Error ... ");
    free_scratch_store();
  }
  // k = n - 1 runs.
  // The solution's iteration count reaches the results screen that opens.
  open(five, OBJECTS_CASES, 4);
  std::string note;
  backend().on_key_wait = [&](const Console&) {
    if (note.empty()) note = text_at(10, 10, 42);
  };
  run_kmeans();
  backend().on_key_wait = nullptr;
  EXPECT_EQ(KMeansSolution.fault, TRANSFER_CONVERGED);
  EXPECT_EQ(note, "Solution was obtained after " +
                      std::string(1, static_cast<char>('0' + KMeansSolution.iterations)) + "   iterations");
  free_scratch_store();

  // Too few iterations for the overlapping groups.
  const test::KMeansReference ref = test::read_kmeans_references()[2];
  open(ref.data, OBJECTS_CASES, static_cast<int16_t>(ref.k));
  ClusterChoice.iterations = 1;
  script({KEY_ENTER});
  run_kmeans();
  EXPECT_EQ(KMeansSolution.fault, TRANSFER_ITERATIONS_EXCEEDED);
  EXPECT_EQ(text_at(24, 1, 76),
            " The maximum number of iterations has been exceeded; select more iterations.");
  free_scratch_store();

  // A quick-transfer stage that runs out of steps has its own message.
  open(ref.data, OBJECTS_CASES, static_cast<int16_t>(ref.k));
  TransferControl.quick_steps_per_object = 1;
  script({KEY_ENTER});
  run_kmeans();
  TransferControl = TransferControlRecord{};
  EXPECT_EQ(KMeansSolution.fault, TRANSFER_QUICK_STAGE_CYCLING);
  EXPECT_EQ(text_at(24, 1, 40), std::string(kmeans_fault_text(TRANSFER_QUICK_STAGE_CYCLING).substr(0, 40)));
}

TEST_F(KMeansDriverTest, TooManyObjectsOrDimensionsAreRefused) {
  {
    std::vector<std::vector<double>> cases;
    for (int c = 0; c < 2001; ++c) cases.push_back({static_cast<double>(c), static_cast<double>(c % 7)});
    open(cases, OBJECTS_CASES, 3);
    script({KEY_ENTER});
    run_kmeans();
    EXPECT_EQ(Session.analysis_status, STATUS_TOO_MANY_POINTS);
    free_scratch_store();
  }
  {
    std::vector<std::vector<double>> cases;
    for (int c = 0; c < 601; ++c) cases.push_back({static_cast<double>(c), 1.0, static_cast<double>(c % 5)});
    open(cases, OBJECTS_VARIABLES, 2);
    script({KEY_ENTER});
    run_kmeans();
    EXPECT_EQ(Session.analysis_status, STATUS_TOO_MANY_DIMENSIONS);
  }
}

}  // namespace
}  // namespace qex
