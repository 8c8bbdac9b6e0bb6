#pragma once
// Axis limits and tick steps that start and end on round values, fixed by the
// graph builders before a description goes to the graph programs.  Both
// routines work on single-precision values and choose the step as a power of
// ten fitted to the span times 1, 2, 5, 10, 20 or 50, tried from the smallest.
#include <array>
#include <cstdint>

namespace qex {

inline constexpr std::array<float, 6> AXIS_STEP_FACTORS = {50, 20, 10, 5, 2, 1};

// The builders' scaling: a margin of a tenth of the span on each side, a step
// with at most min(limit_a, limit_b) intervals (never fewer than 5), margin
// steps dropped where the data do not need them, the step halved when fewer
// than 5 intervals remain.  min and max are replaced by the axis limits.
void fit_axis_range(float& min, float& max, float& step, int16_t limit_a, int16_t limit_b);

// The quick graph's scaling: at most 8 intervals, the first and last tick
// around [min, max] without a margin; min and max are replaced only when
// they are equal (widened).  Large values with a small spread get whole ticks.
void compute_axis_scale(float& min, float& max, float& first, float& last, float& step);

// The step search on [lo, hi] with at most `intervals` intervals.
void choose_axis_step(float lo, float hi, float& first, float& last, int intervals, float& step);
// 10^e times value / 10^e truncated, one multiple lower for a negative value.
void floor_to_power_of_ten(int e, float value, float& result);
// [min, max] widened by fraction f of its span (of 1 when it is empty) on each
// side, the fraction doubled until both limits move in single precision.
void widen_flat_range(float min, float max, float& new_min, float& new_max, float fraction);

}  // namespace qex
