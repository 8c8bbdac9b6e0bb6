#pragma once
// Element (i, j), both from 1, of a matrix stored by columns with a given
// leading dimension: (j - 1) * leading + i - 1.  The canonical computation
// and its solvers write their loops in this 1-based form.
#include <cstddef>
#include <span>

namespace qex {

struct ColumnMatrix {
  std::span<double> v;
  int leading;
  double& operator()(int i, int j) const {
    return v[static_cast<size_t>(j - 1) * static_cast<size_t>(leading) + static_cast<size_t>(i - 1)];
  }
};

}  // namespace qex
