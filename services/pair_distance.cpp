// The distance between two cases (or a case and a centre) over the
// coordinates both of them have.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "services/analysis_helpers.h"
#include "services/work_markers.h"

namespace qex {

namespace {

// The run time's real power in single precision, as the distances are kept.
float power(float base, float exponent) {
  static_assert(std::is_same_v<decltype(std::pow(base, exponent)), float>);
  return std::pow(base, exponent);
}

}  // namespace

float compute_pair_distance(float p, std::span<const float> x, std::span<const float> y, int n, int step) {
  const int last = std::min({n, static_cast<int>(x.size()), static_cast<int>(y.size())});
  // A step below 1 would never reach the end.
  const int s = std::max(step, 1);
  float sum = 0.0f;
  int used = 0;
  for (int i = 1; i <= last; i += s) {
    const float a = x[static_cast<size_t>(i - 1)];
    const float b = y[static_cast<size_t>(i - 1)];
    if (a == MARKER_MISSING_COORDINATE || b == MARKER_MISSING_COORDINATE) continue;
    ++used;
    const float d = std::fabs(a - b);
    if (p > 0.0f)
      sum += power(d, p);
    else if (d > -p)
      sum += 1.0f;
  }
  if (used == 0) return 0.0f;
  if (p > 0.0f) return power(sum / static_cast<float>(used), 1.0f / p);
  if (p < 0.0f) return sum / static_cast<float>(used);
  return sum;
}

}  // namespace qex
