#pragma once
// Two-way joining on the headless console of the joining results tests: a
// raw-data file of the cases given in use for two-way joining, and the
// orders, blocks and screens the analysis leaves.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/two_way_joining.h"
#include "modules/cluster/two_way_results.h"
#include "tests/cluster/joining_results_fixture.h"

namespace qex {

inline std::ostream& operator<<(std::ostream& out, const TwoWayBlock& b) {
  return out << "{" << b.first_case << "," << b.last_case << "," << b.first_variable << "," << b.last_variable
             << "}";
}

}  // namespace qex

namespace qex::test {

class TwoWayTest : public JoiningResultsTest {
 protected:
  // The cases (rows of values) as the data in use, two-way joined with the threshold.
  void use_two_way(const std::vector<std::vector<double>>& cases, float threshold, RawDataSpec spec = {}) {
    spec.cases = cases;
    use_data(spec);
    ClusterSpec.method = METHOD_TWO_WAY;
    ClusterChoice.threshold = threshold;
  }
  // Runs the analysis on the keys given (the results menu is left with Esc
  // when they do not say otherwise).
  void run(std::initializer_list<uint16_t> words = {KEY_ESC_WORD}) {
    keys(words);
    run_two_way_joining();
  }

  static std::vector<int> case_order(int n) {
    std::vector<int> order;
    for (int i = 1; i <= n; ++i) order.push_back(two_way_row_case(i));
    return order;
  }
  static std::vector<int> variable_order(int v) {
    std::vector<int> order;
    for (int j = 1; j <= v; ++j) order.push_back(two_way_column_variable(j));
    return order;
  }
  static std::vector<TwoWayBlock> blocks() {
    std::vector<TwoWayBlock> list;
    for (int k = 1; k <= TwoWayResults.blocks; ++k) list.push_back(get_two_way_block(k));
    return list;
  }
  // Cases with pseudo-random values 1 to 9 (the same for every run).
  static std::vector<std::vector<double>> scattered(int n, int v, unsigned seed = 7) {
    std::vector<std::vector<double>> cases(static_cast<size_t>(n),
                                           std::vector<double>(static_cast<size_t>(v)));
    unsigned x = seed;
    for (auto& row : cases)
      for (double& value : row) {
        x = x * 1103515245u + 12345u;
        value = 1 + (x >> 16) % 9;
      }
    return cases;
  }
};

}  // namespace qex::test
