#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "frame/key_reader.h"
#include "modules/cluster/array_store.h"
#include "modules/cluster/element_accessors.h"
#include "modules/cluster/transfer_algorithm.h"
#include "platform/key_decoder.h"
#include "tests/cluster/cluster_fixture.h"
#include "tests/cluster/kmeans_reference.h"

namespace qex {
namespace {

constexpr TransferMatrix DATA{WA_DATA1, 1};
constexpr TransferMatrix CENTRES{WA_DATA2, 2};
constexpr int PROGRESS_ROW = 16;

struct Vectors {
  std::vector<int16_t> ic1, ic2, nc, itran;
  std::vector<float> d, an1, an2, wss;
  std::vector<int32_t> ncp, live;
  Vectors(int m, int k) : ic1(m), ic2(m), nc(k), itran(k), d(m), an1(k), an2(k), wss(k), ncp(k), live(k) {}
  TransferVectors spans() { return {ic1, ic2, d, nc, an1, an2, ncp, itran, live, wss}; }
};

class TransferTest : public test::ClusterTest {
 protected:
  // The rows and start centres in WorkArray or, with `paged`, through a store
  // whose block holds a small share of them.
  void load(const std::vector<std::vector<double>>& rows, const std::vector<std::vector<double>>& start,
            bool paged) {
    const int m = static_cast<int>(rows.size());
    const int n = static_cast<int>(rows[0].size());
    const int k = static_cast<int>(start.size());
    ArrayStoreControl.in_memory = 1;
    if (paged) {
      leave_free_paragraphs(12);
      ASSERT_EQ(open_array_store(m * n + k * n), 0);
      ASSERT_EQ(define_store_arrays({m * n, k * n, 0, 0, 0, 0, 0, 0, 0}), 2);
      ArrayStoreControl.in_memory = 0;
    }
    for (int i = 1; i <= m; ++i)
      for (int j = 1; j <= n; ++j)
        put_real_element(static_cast<float>(rows[i - 1][j - 1]), WA_DATA1, i, j, n, 1);
    for (int l = 1; l <= k; ++l)
      for (int j = 1; j <= n; ++j)
        put_real_element(static_cast<float>(start[l - 1][j - 1]), WA_DATA2, l, j, n, 2);
  }
  float centre(int l, int j, int n) { return get_real_element(WA_DATA2, l, j, n, 2); }
  int16_t ifault = -1, iterations = -1;
};

TEST_F(TransferTest, SolutionsMatchRsHartiganWongInMemoryAndPaged) {
  const std::vector<test::KMeansReference> refs = test::read_kmeans_references();
  ASSERT_EQ(refs.size(), 4u);
  for (const test::KMeansReference& ref : refs) {
    for (bool paged : {false, true}) {
      SCOPED_TRACE(ref.name + (paged ? " paged" : " in memory"));
      load(ref.sorted(), ref.start, paged);
      Vectors v(ref.m, ref.k);
      iterate_kmeans_transfer(DATA, ref.m, ref.n, CENTRES, static_cast<int16_t>(ref.k), v.spans(), 50, ifault,
                              iterations, PROGRESS_ROW);
      EXPECT_EQ(ifault, TRANSFER_CONVERGED);
      EXPECT_EQ(iterations, ref.iterations);
      EXPECT_EQ(ArrayStoreControl.access_fault, 0);
      for (int i = 0; i < ref.m; ++i) EXPECT_EQ(v.ic1[i], ref.cluster[i]) << "object " << i + 1;
      double scale = 1.0;
      for (const auto& row : ref.data)
        for (double x : row) scale = std::max(scale, std::fabs(x));
      for (int l = 0; l < ref.k; ++l) {
        EXPECT_EQ(v.nc[l], ref.size[l]) << "cluster " << l + 1;
        for (int j = 0; j < ref.n; ++j)
          test::expect_near_scaled(centre(l + 1, j + 1, ref.n), ref.centre[l][j], scale, "centre");
        test::expect_near_scaled(v.wss[l], ref.wss[l], ref.wss[l] * 10, "within sum");
      }
      free_scratch_store();
    }
  }
}

TEST_F(TransferTest, TooFewIterationsLeaveTheLastStateAndFaultTwo) {
  const test::KMeansReference ref = test::read_kmeans_references()[2];
  ASSERT_GT(ref.iterations, 1);
  load(ref.sorted(), ref.start, false);
  Vectors v(ref.m, ref.k);
  iterate_kmeans_transfer(DATA, ref.m, ref.n, CENTRES, static_cast<int16_t>(ref.k), v.spans(), 1, ifault,
                          iterations, PROGRESS_ROW);
  EXPECT_EQ(ifault, TRANSFER_ITERATIONS_EXCEEDED);
  EXPECT_EQ(iterations, 1);
  // The centres and sums are those of the memberships reached, recomputed here.
  const auto rows = ref.sorted();
  for (int l = 1; l <= ref.k; ++l) {
    std::vector<double> mean(ref.n, 0.0);
    int count = 0;
    for (int i = 0; i < ref.m; ++i) {
      if (v.ic1[i] != l) continue;
      ++count;
      for (int j = 0; j < ref.n; ++j) mean[j] += rows[i][j];
    }
    ASSERT_EQ(count, v.nc[l - 1]);
    double wss = 0.0;
    for (int j = 0; j < ref.n; ++j) {
      mean[j] /= count;
      EXPECT_NEAR(centre(l, j + 1, ref.n), mean[j], 1e-4);
      for (int i = 0; i < ref.m; ++i)
        if (v.ic1[i] == l) wss += (rows[i][j] - mean[j]) * (rows[i][j] - mean[j]);
    }
    EXPECT_NEAR(v.wss[l - 1], wss, 1e-5 * wss);
  }
}

TEST_F(TransferTest, ClusterCountsAndEmptyClusters) {
  // Five points on a line.
  const std::vector<std::vector<double>> rows{{1}, {2}, {4}, {8}, {16}};
  struct Case {
    std::vector<std::vector<double>> start;
    int16_t fault;
  };
  const std::vector<Case> cases{
      {{{1}, {2}, {4}, {8}, {16}}, TRANSFER_BAD_CLUSTER_COUNT},  // k = m
      {{{1}}, TRANSFER_BAD_CLUSTER_COUNT},                       // k = 1
      {{{1}, {2}, {4}, {16}}, TRANSFER_CONVERGED},               // k = m - 1
      {{{1}, {1}, {16}}, TRANSFER_EMPTY_CLUSTER},                // two equal centres
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start.size());
    load(rows, c.start, false);
    const int16_t k = static_cast<int16_t>(c.start.size());
    Vectors v(5, k);
    iterate_kmeans_transfer(DATA, 5, 1, CENTRES, k, v.spans(), 10, ifault, iterations, PROGRESS_ROW);
    EXPECT_EQ(ifault, c.fault);
  }
}

TEST_F(TransferTest, ABreakDuringTheIterationsIsFaultFour) {
  const test::KMeansReference ref = test::read_kmeans_references()[2];
  load(ref.sorted(), ref.start, false);
  Vectors v(ref.m, ref.k);
  type_ahead({KEY_CTRL_BREAK});
  script({bios_word_for_char(static_cast<uint8_t>('y'))});
  iterate_kmeans_transfer(DATA, ref.m, ref.n, CENTRES, static_cast<int16_t>(ref.k), v.spans(), 50, ifault,
                          iterations, PROGRESS_ROW);
  EXPECT_EQ(ifault, TRANSFER_INTERRUPTED);
  EXPECT_EQ(iterations, 1);
}

// The quick-transfer stage itself: it polls for a break, ends when it runs
// out of steps, and refuses a target cluster whose factor is 0.
TEST_F(TransferTest, TheQuickTransferStageEndsOnABreakACapOrAFailure) {
  const std::vector<std::vector<double>> rows{{0}, {1}, {5}, {6}, {2.75}};
  auto prepare = [&](Vectors& v) {
    load(rows, {{0.5}, {5.5}}, false);
    // Object 5 sits in the far cluster although the near one is closer.
    v.ic1 = {1, 1, 2, 2, 2};
    v.ic2 = {2, 2, 1, 1, 1};
    v.nc = {2, 3};
    put_real_element(13.75f / 3.0f, WA_DATA2, 2, 1, 1, 2);
    v.an1 = {2.0f, 1.5f};
    v.an2 = {2.0f / 3.0f, 0.75f};
    v.ncp = {6, 6};  // both centres count as just updated
    v.itran = {0, 0};
  };
  int32_t indx = 0;
  {
    Vectors v(5, 2);
    prepare(v);
    EXPECT_EQ(run_quick_transfer(DATA, 5, 1, CENTRES, 2, v.spans(), indx), QUICK_STAGE_DONE);
    EXPECT_EQ(v.ic1[4], 1);
    EXPECT_EQ(v.nc[0], 3);
    EXPECT_FLOAT_EQ(centre(1, 1, 1), 3.75f / 3.0f);
  }
  {
    Vectors v(5, 2);
    prepare(v);
    type_ahead({KEY_CTRL_BREAK});
    script({bios_word_for_char(static_cast<uint8_t>('y'))});
    EXPECT_EQ(run_quick_transfer(DATA, 5, 1, CENTRES, 2, v.spans(), indx), QUICK_STAGE_INTERRUPTED);
  }
  {
    Vectors v(5, 2);
    prepare(v);
    TransferControl.quick_steps_per_object = 1;  // the transfer needs a second pass
    EXPECT_EQ(run_quick_transfer(DATA, 5, 1, CENTRES, 2, v.spans(), indx), QUICK_STAGE_CYCLING);
    TransferControl = TransferControlRecord{};
  }
  {
    Vectors v(5, 2);
    prepare(v);
    v.an2[0] = 0.0f;
    EXPECT_EQ(run_quick_transfer(DATA, 5, 1, CENTRES, 2, v.spans(), indx), QUICK_STAGE_FAILED);
  }
}

// The squared distance summed term by term from the first dimension: the
// order every fast form must keep.
float plain_distance(const float* a, const float* c, int n) {
  float sum = 0.0f;
  for (int j = 0; j < n; ++j) {
    const float d = a[j] - c[j];
    sum += d * d;
  }
  return sum;
}

// Random rows of n values with repeated values (ties, zero differences), one
// row equal to another, and, with `extremes`, infinities and huge values.
std::vector<std::vector<float>> random_rows(std::mt19937& rng, int count, int n, bool extremes) {
  std::uniform_real_distribution<float> value(-3.0f, 3.0f);
  std::vector<std::vector<float>> rows(static_cast<size_t>(count),
                                       std::vector<float>(static_cast<size_t>(n)));
  for (auto& row : rows)
    for (float& x : row) x = rng() % 4 == 0 ? 1.0f : value(rng);
  if (count > 1) rows[1] = rows[0];
  if (extremes) {
    rows[0][static_cast<size_t>(n - 1)] = std::numeric_limits<float>::infinity();
    rows.back()[0] = -std::numeric_limits<float>::infinity();
    rows[static_cast<size_t>(count / 2)][static_cast<size_t>(n / 2)] = 3.0e38f;
  }
  return rows;
}

bool same_bits(float x, float y) {
  return std::memcmp(&x, &y, sizeof x) == 0;
}

const uint8_t* bytes_of(const std::vector<float>& row) {
  return reinterpret_cast<const uint8_t*>(row.data());
}

// Rows one after another in memory, each `shift` floats past the start of a
// whole vector (0: every row can be read a vector at a time).
class RowBlock {
 public:
  RowBlock(const std::vector<std::vector<float>>& rows, int shift)
      : stride_(static_cast<int>((rows[0].size() + 4) / 4 * 4)), shift_(shift) {
    memory_.assign(rows.size() * static_cast<size_t>(stride_ / 4), FourFloats{});
    for (size_t p = 0; p < rows.size(); ++p)
      std::memcpy(reinterpret_cast<uint8_t*>(memory_.data()) + offset(static_cast<int>(p)), rows[p].data(),
                  rows[p].size() * 4);
  }
  const uint8_t* row(int p) const { return reinterpret_cast<const uint8_t*>(memory_.data()) + offset(p); }

 private:
  size_t offset(int p) const { return static_cast<size_t>(p * stride_ + shift_) * 4; }
  std::vector<FourFloats> memory_;
  int stride_, shift_;
};

// Pairs summed side by side give each pair exactly the plain loop's sum, for
// lengths and pair counts that are no multiple of the vector width, with rows
// on whole vectors or off them.
TEST(TransferKernels, PairSumsEqualThePlainLoop) {
  std::mt19937 rng(11);
  for (const int n : {1, 3, 4, 7, 300})
    for (const int count : {1, 3, 4, 6, 16, 21})
      for (const bool extremes : {false, true})
        for (const int shift : {0, 1}) {
          SCOPED_TRACE("n " + std::to_string(n) + ", pairs " + std::to_string(count) +
                       (extremes ? ", extremes" : "") + ", shift " + std::to_string(shift));
          const auto rows = random_rows(rng, count, n, extremes);
          const auto centres = random_rows(rng, 3, n, extremes);
          const RowBlock row_block(rows, shift), centre_block(centres, shift);
          std::vector<const uint8_t*> ra, rc;
          std::vector<const float*> plain_centres;
          for (int p = 0; p < count; ++p) {
            ra.push_back(row_block.row(p));
            // Ties: pairs meet the same centre, and one pair a row equal to its own.
            rc.push_back(p == 1 ? row_block.row(1) : centre_block.row(p % 3));
            plain_centres.push_back(p == 1 ? rows[1].data() : centres[static_cast<size_t>(p % 3)].data());
          }
          std::vector<float> out(static_cast<size_t>(count), -1.0f);
          sum_squared_distances(ra, rc, n, out);
          for (int p = 0; p < count; ++p) {
            const float plain =
                plain_distance(rows[static_cast<size_t>(p)].data(), plain_centres[static_cast<size_t>(p)], n);
            EXPECT_TRUE(same_bits(out[static_cast<size_t>(p)], plain))
                << "pair " << p << ": " << out[static_cast<size_t>(p)] << " vs " << plain;
          }
        }
}

// One row against centres laid out dimension by dimension: every centre gets
// the plain loop's sum, whatever the number of centres and lanes.
TEST(TransferKernels, ColumnSumsEqualThePlainLoop) {
  std::mt19937 rng(12);
  for (const int n : {1, 3, 4, 7, 300})
    for (const int k : {1, 3, 4, 10, 17, 50})
      for (const bool extremes : {false, true}) {
        SCOPED_TRACE("n " + std::to_string(n) + ", centres " + std::to_string(k) +
                     (extremes ? ", extremes" : ""));
        auto centres = random_rows(rng, k, n, extremes);
        const auto rows = random_rows(rng, 2, n, extremes);
        centres[0] = rows[0];  // a centre equal to the row
        const int groups = (k + 3) / 4;
        std::vector<FourFloats> columns(static_cast<size_t>(groups * n), FourFloats{});
        for (int l = 0; l < k; ++l)
          for (int j = 0; j < n; ++j)
            columns[static_cast<size_t>(j * groups + l / 4)][l % 4] =
                centres[static_cast<size_t>(l)][static_cast<size_t>(j)];
        for (const auto& row : rows) {
          std::vector<float> out(static_cast<size_t>(4 * groups), -1.0f);
          sum_column_distances(bytes_of(row), columns, groups, n, out);
          for (int l = 0; l < k; ++l) {
            const float plain = plain_distance(row.data(), centres[static_cast<size_t>(l)].data(), n);
            EXPECT_TRUE(same_bits(out[static_cast<size_t>(l)], plain))
                << "centre " << l << ": " << out[static_cast<size_t>(l)] << " vs " << plain;
          }
        }
      }
}

}  // namespace
}  // namespace qex
