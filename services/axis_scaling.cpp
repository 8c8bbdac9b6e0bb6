#include "services/axis_scaling.h"

#include <algorithm>
#include <cmath>

namespace qex {

namespace {

// Every loop below ends within a few hundred rounds on finite values; the
// caps only keep infinities and NaNs from holding the program.
constexpr int WIDEN_ROUNDS = 256;
constexpr int TICK_ROUNDS = 100000;
// Powers of ten that single precision can hold.
constexpr int LOWEST_EXPONENT = -40;
constexpr int HIGHEST_EXPONENT = 40;

float power_of_ten(int e) {
  return std::pow(10.0f, static_cast<float>(e));
}

// A flat range is widened by 0.01 on each side.  From 262144 on that vanishes
// in single precision and the range would stay flat: there the widening is a
// share of the value, doubled until both limits move, so that the axis keeps
// room for a step the graph programs can draw.
void widen_flat_value_range(float& min, float& max) {
  float w = 0.01f;
  if (!(min - w < min && max + w > max)) w = std::fabs(min) * 1e-5f;
  for (int round = 0; round < WIDEN_ROUNDS; ++round) {
    const float lo = min - w, hi = max + w;
    if (lo < min && hi > max) {
      min = lo;
      max = hi;
      return;
    }
    w *= 2;
  }
}

}  // namespace

void floor_to_power_of_ten(int e, float value, float& result) {
  const float p = power_of_ten(e);
  float q = value / p;
  if (value < 0) q = q - 1;
  result = p * std::trunc(q);
}

void widen_flat_range(float min, float max, float& new_min, float& new_max, float fraction) {
  float d = max - min;
  if (d == 0) d = 1;
  float f = fraction;
  float w = d * f;
  new_min = min - w;
  new_max = max + w;
  for (int round = 0; round < WIDEN_ROUNDS && (new_min == min || new_max == max); ++round) {
    f = 2 * f;
    w = std::max(d * f, 1.0f);
    new_min = min - w;
    new_max = max + w;
  }
}

void choose_axis_step(float lo, float hi, float& first, float& last, int intervals, float& step) {
  // The search needs a positive span: an empty or reversed one is widened
  // around its lower limit first.
  if (!(hi - lo > 0)) {
    float wider_lo = lo, wider_hi = lo;
    widen_flat_range(lo, lo, wider_lo, wider_hi, 0.01f);
    lo = wider_lo;
    hi = wider_hi;
  }
  const float span = hi - lo;
  const float exponent = std::trunc(std::log10(span) + 1);
  const int e = std::isfinite(exponent)
                    ? static_cast<int>(std::clamp(exponent, float(LOWEST_EXPONENT), float(HIGHEST_EXPONENT)))
                    : HIGHEST_EXPONENT;
  float base = 0;
  floor_to_power_of_ten(e, lo, base);
  const float unit = power_of_ten(e - 2);
  for (int k = static_cast<int>(AXIS_STEP_FACTORS.size()); k >= 1; --k) {
    step = unit * AXIS_STEP_FACTORS[size_t(k - 1)];
    first = base;
    for (int i = 1; i < TICK_ROUNDS && base + float(i) * step < lo; ++i) first = base + float(i) * step;
    last = base + step;
    for (int i = 2; i < TICK_ROUNDS && last < hi; ++i) last = base + float(i) * step;
    if (span / step <= float(intervals) || k == 1) return;
  }
}

void fit_axis_range(float& min, float& max, float& step, int16_t limit_a, int16_t limit_b) {
  const float min0 = min, max0 = max;
  if (max - min < 0.00001f) widen_flat_value_range(min, max);
  const float margin = (max - min) / 10;
  min = min - margin;
  max = max + margin;
  const int intervals = std::max<int>(std::min(limit_a, limit_b), 5);
  float first = 0, last = 0;
  choose_axis_step(min, max, first, last, intervals, step);
  if (first + step < min0 - margin) first = first + step;
  min = first;
  if (last - step > max0 + margin) last = last - step;
  max = last;
  if ((last - first) / step < 5) step = step / 2;
}

void compute_axis_scale(float& min, float& max, float& first, float& last, float& step) {
  const bool whole = max - min <= 36 && std::fabs(min) > 999999;
  if (min == max) {
    float new_min = min, new_max = max;
    widen_flat_range(min, max, new_min, new_max, 0.01f);
    min = new_min;
    max = new_max;
  }
  choose_axis_step(min, max, first, last, 8, step);
  if (whole) {
    first = std::round(first);
    last = std::round(last);
    step = 1;
  }
}

}  // namespace qex
