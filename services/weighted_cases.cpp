/*
 * Supplies the steps of a pass over the cases that need no template, and the bulk test for missing
 * values. The header's loop calls begin_weighted_cases once, count_case_uses after each successful
 * read and weighted_repeat_broken before each repeat. Its exits all go through end_weighted_cases,
 * so the rewind and the closing of the box happen on failure too.
 */
#include "services/weighted_cases.h"

#include <cassert>
#include <cmath>
#include <string>

#include "frame/key_reader.h"
#include "frame/progress_box.h"
#include "frame/session.h"
#include "platform/bytes.h"
#include "platform/four_lanes.h"
#include "services/analysis_helpers.h"
#include "services/case_weight.h"
#include "services/file_units.h"

namespace qex {

namespace {

// 2^63: the first count that a signed 64-bit word cannot hold.
constexpr double FIRST_UNCOUNTABLE = 9223372036854775808.0;

}  // namespace

bool take_single_case_values(std::span<const uint8_t> vector, int first, std::span<const uint32_t> codes,
                             double limit, float mark, std::span<float> values) {
  const std::span<const uint8_t> bytes = variable_value_bytes(vector, first);
  assert(case_value_size() == 4 && !bytes.empty() && codes.size() >= values.size());
  assert(static_cast<size_t>(bytes.data() - vector.data()) + 4 * values.size() <= vector.size());
  const float bound = static_cast<float>(limit);
  const FourFloats bounds = four_of(bound);
  const FourFloats marks = four_of(mark);
  // Gathers the missing lanes of all blocks, so the result needs one test after the loop instead
  // of a branch per block.
  FourInts any = {0, 0, 0, 0};
  size_t i = 0;
  for (; i + 4 <= values.size(); i += 4) {
    const FourFloats x = load_four(bytes.data() + 4 * i);
    const FourFloats code = load_four(reinterpret_cast<const uint8_t*>(codes.data() + i));
    // is_missing_single_value lane by lane: a NaN is the only value unequal
    // to itself.
    const FourInts missing = (x != x) | (x == code) | (lanes_fabs(x) > bounds);
    store_four(reinterpret_cast<uint8_t*>(values.data() + i), lanes_where(missing, marks, x));
    any |= missing;
  }
  bool missing_seen = any_lane(any);
  // The last one to three values, too few for a block: of 10 values, indexes 8 and 9 are tested
  // here by the scalar form of the same test.
  for (; i < values.size(); ++i) {
    const float x = get_f32(bytes.data(), 4 * i);
    const bool missing = is_missing_single_value(x, codes[i], bound);
    values[i] = missing ? mark : x;
    missing_seen = missing_seen || missing;
  }
  return missing_seen;
}

uint64_t missing_code_bits(std::span<const uint8_t> codes, int p, int value_size) {
  if (p < 1) return 0;
  // Position 3 of a table of 4-byte codes starts at byte 8.
  const size_t at = static_cast<size_t>(p - 1) * static_cast<size_t>(value_size);
  if (value_size == 8 && codes.size() >= at + 8) return get_le<uint64_t>(codes.data(), at);
  if (value_size == 4 && codes.size() >= at + 4) return get_u32(codes.data(), at);
  return 0;
}

bool count_case_uses(int64_t& uses) {
  uses = 1;
  const double w = WeightSpec.weight_double;
  // Written as a negation so that a NaN weight also counts as one use; 1.5 gives one use, 2.5
  // gives three.
  if (WeightSpec.on == 0 || !(w >= 2.0)) return true;
  const double c = std::ceil(w);
  // Tested before the cast, which is undefined for a value outside the 64-bit range; an infinite
  // weight is refused here as well.
  if (!(c < FIRST_UNCOUNTABLE)) return false;
  uses = static_cast<int64_t>(c);
  return true;
}

void report_weight_too_large(int32_t case_number) {
  const std::string text = " Case weight too large to be counted: case " + std::to_string(case_number);
  show_error_and_wait(text, static_cast<int>(text.size()));
}

int begin_weighted_cases() {
  open_progress_for_cases();
  return Session.case_count;
}

int end_weighted_cases(int result) {
  rewind_data_unit();
  if (progress_box_open()) close_progress_box();
  return result;
}

bool weighted_repeat_broken() {
  return check_user_break() != 0;
}

}  // namespace qex
