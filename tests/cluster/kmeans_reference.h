#pragma once
// The committed k-means references (tests/reference/kmeans_hartigan_wong.R):
// per case the data in file order, the module's sorted order, the start
// centres and R's Hartigan-Wong solution from them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cluster/reference_fixtures.h"

namespace qex::test {

struct KMeansReference {
  std::string name;
  int m = 0, n = 0, k = 0;
  std::vector<std::vector<double>> data;   // file order
  std::vector<int> order;                  // sorted position r (from 0) holds object order[r] (from 1)
  std::vector<std::vector<double>> start;  // k x n
  int iterations = 0;
  std::vector<int> cluster;  // by sorted position
  std::vector<int> size;
  std::vector<std::vector<double>> centre;
  std::vector<double> wss;
  // The data in sorted order.
  std::vector<std::vector<double>> sorted() const {
    std::vector<std::vector<double>> s;
    for (int g : order) s.push_back(data[static_cast<size_t>(g - 1)]);
    return s;
  }
};

inline std::vector<KMeansReference> read_kmeans_references() {
  std::vector<KMeansReference> refs;
  std::ifstream in(reference_path("kmeans_hartigan_wong.txt"));
  EXPECT_TRUE(in.good());
  std::string line;
  auto row = [](std::istringstream& s) {
    std::vector<double> r;
    double x = 0;
    while (s >> x) r.push_back(x);
    return r;
  };
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string word;
    int index = 0;
    s >> word;
    if (word == "case") {
      refs.emplace_back();
      s >> refs.back().name >> refs.back().m >> refs.back().n >> refs.back().k;
      continue;
    }
    if (word == "end" || refs.empty()) continue;
    KMeansReference& r = refs.back();
    if (word == "iter") {
      s >> r.iterations;
      continue;
    }
    s >> index;
    int value = 0;
    if (word == "data") {
      r.data.push_back(row(s));
    } else if (word == "order") {
      s >> value;
      r.order.push_back(value);
    } else if (word == "start") {
      r.start.push_back(row(s));
    } else if (word == "cluster") {
      s >> value;
      r.cluster.push_back(value);
    } else if (word == "size") {
      s >> value;
      r.size.push_back(value);
    } else if (word == "centre") {
      r.centre.push_back(row(s));
    } else if (word == "wss") {
      double w = 0;
      s >> w;
      r.wss.push_back(w);
    }
  }
  return refs;
}

// Single-precision centres and sums against R's double ones: the final
// centres are float sums of up to a few dozen values, the sums of squares
// float sums of squared differences, so a few units of 1E-6 relative to the
// scale of the numbers.
inline void expect_near_scaled(double got, double want, double scale, const std::string& what) {
  EXPECT_NEAR(got, want, 4e-6 * scale) << what;
}

}  // namespace qex::test
