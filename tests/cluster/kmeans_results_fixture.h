#pragma once
// A k-means solution on the headless console of the output tests (the screen
// at every wait for a key, a disk output file), and the committed reference
// of its tables (tests/reference/kmeans_results.R).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "modules/cluster/array_store.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/element_accessors.h"
#include "modules/cluster/kmeans_driver.h"
#include "modules/cluster/kmeans_results.h"
#include "modules/cluster/work_array.h"
#include "platform/bytes.h"
#include "tests/cluster/cluster_files.h"
#include "tests/cluster/cluster_tables.h"
#include "tests/cluster/reference_fixtures.h"
#include "tests/services/sheet_fixture.h"

namespace qex::test {

struct KMeansResultsReference {
  std::vector<std::vector<double>> data;
  std::vector<int> group;                                            // by case
  std::vector<std::vector<std::string>> anova;                       // BSS df1 WSS df2 F p, "NA" for none
  std::map<std::pair<int, int>, std::vector<double>> stats;          // (group, variable): mean sd var
  std::vector<double> distance;                                      // by case
  std::map<std::pair<int, int>, std::pair<double, double>> between;  // (g, h), g > h: d2, d
};

inline KMeansResultsReference read_kmeans_results_reference() {
  KMeansResultsReference r;
  std::ifstream in(reference_path("kmeans_results.txt"));
  EXPECT_TRUE(in.good());
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string word;
    s >> word;
    if (word == "data") {
      int i = 0;
      s >> i;
      std::vector<double> row;
      double x = 0;
      while (s >> x) row.push_back(x);
      r.data.push_back(row);
    } else if (word == "group") {
      int i = 0, g = 0;
      s >> i >> g;
      r.group.push_back(g);
    } else if (word == "anova") {
      int j = 0;
      s >> j;
      std::vector<std::string> row;
      std::string v;
      while (s >> v) row.push_back(v);
      r.anova.push_back(row);
    } else if (word == "stats") {
      int g = 0, j = 0;
      double a = 0, b = 0, c = 0;
      s >> g >> j >> a >> b >> c;
      r.stats[{g, j}] = {a, b, c};
    } else if (word == "between") {
      int g = 0, h = 0;
      double d2 = 0, d = 0;
      s >> g >> h >> d2 >> d;
      r.between[{g, h}] = {d2, d};
    } else if (word == "distance") {
      int i = 0;
      double d = 0;
      s >> i >> d;
      r.distance.push_back(d);
    }
  }
  return r;
}

inline bool is_missing_cell(float x) {
  return std::bit_cast<uint32_t>(x) == 0xFFFFFFFFu;
}

class KMeansResultsTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    console_->date_time = DosDateTime{4, 1991, 3, 7, 9, 5, 2, 0};
    Session.panel_cursor_row = 16;
    ASSERT_EQ(init_cluster_tables(), 0);
  }
  void TearDown() override {
    free_scratch_store();
    SheetTest::TearDown();
  }

  // The data as a raw-data file in use, clustered into k clusters; the
  // results then run on the keys given (Esc at the menu ends them).
  void solve(const std::vector<std::vector<double>>& cases, int16_t objects, int16_t k,
             std::initializer_list<uint16_t> words, RawDataSpec spec = {}) {
    spec.cases = cases;
    write_bytes(path("data.qex"), raw_data_file(spec));
    use_raw_data("data.qex");
    ClusterSpec.method = METHOD_KMEANS;
    ClusterSpec.missing_data_mode = MISSING_CASEWISE;
    ClusterChoice.objects = objects;
    ClusterChoice.clusters = k;
    ClusterChoice.iterations = 50;
    keys(words);
    run_kmeans();
    ASSERT_EQ(Session.analysis_status, STATUS_DONE);
  }
  // The k-means cluster of each case of the file (cases clustered).
  std::vector<int> clusters_by_case() const {
    std::vector<int> c(static_cast<size_t>(KMeansSolution.objects), 0);
    for (int i = 0; i < KMeansSolution.objects; ++i)
      c[static_cast<size_t>(KMeansSolution.object_numbers[static_cast<size_t>(i)] - 1)] =
          KMeansSolution.ic1[static_cast<size_t>(i)];
    return c;
  }
  float cell(int leading, int row, int column) const {
    return get_f32(ClusterResultsBuffer.values.data(),
                   static_cast<size_t>((column - 1) * leading + row - 1) * 4);
  }
  std::string title(int line) const {
    const auto& t = ClusterResultsBuffer.titles;
    return std::string(t.begin() + (line - 1) * SHEET_TITLE_LENGTH, t.begin() + line * SHEET_TITLE_LENGTH);
  }
  std::string heading(int line, int column) const {
    const auto& h = line == 1 ? ClusterResultsBuffer.headings1 : ClusterResultsBuffer.headings2;
    return std::string(h.begin() + (column - 1) * 8, h.begin() + column * 8);
  }
  std::string label(int row, int length) const {
    const auto& l = ClusterResultsBuffer.row_labels;
    return std::string(l.begin() + (row - 1) * length, l.begin() + row * length);
  }
};

}  // namespace qex::test

namespace qex::test {
inline std::string padded_title(std::string s) {
  s.resize(SHEET_TITLE_LENGTH, ' ');
  return s;
}
inline std::string padded_name(std::string s) {
  s.resize(8, ' ');
  return s;
}
}  // namespace qex::test
