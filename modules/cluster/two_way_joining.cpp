/*
 * Clusters the cases and the variables of a small data matrix together, joining the nearest pair
 * on either side step by step, and then puts both sides in the order found. Control passes from
 * reading the data through preparation, joining and reordering to the results display, and most
 * early exits show a message. The steps share the work vectors: during the joining the working
 * matrix carries labels in row 1 and column 1, and its cells turn into block minima and maxima.
 * The data copy must therefore be taken before the joining starts. The position accessors at the
 * end are meaningful only after the reordering.
 */
#include "modules/cluster/two_way_joining.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "frame/key_reader.h"
#include "frame/progress_box.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "modules/cluster/cluster_data.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/cluster_status.h"
#include "modules/cluster/element_accessors.h"
#include "modules/cluster/two_way_results.h"
#include "services/analysis_helpers.h"
#include "services/number_format.h"

namespace qex {

namespace {

constexpr int DATA_ARRAY = 1;
constexpr int MESSAGE_ROW = 24;
constexpr int BUSY_MARKER_COLUMN = 34;
constexpr int BLOCK_COUNT_COLUMN = 54;
// Both starts lie outside the range of the data, so the first value read replaces the maximum and
// the minimum alike.
constexpr float OVERALL_MAXIMUM_START = -3.0E+38f;
constexpr float OVERALL_MINIMUM_START = 3.0E+38f;

// With the text starting at column 6, its dots (characters 29 to 31) fall on columns 34 to 36 and
// its 0 (character 49) on column 54. Those are the places the busy marker and the block count
// overwrite, so a change of wording must keep them aligned.
constexpr std::string_view JOINING_STATUS = " Performing two-way joining ... ; no. of blocks 0    ";
static_assert(JOINING_STATUS.size() == 53);

bool g_marker_shown = false;

// The two sides of the matrix: the cases are its columns, the variables its
// rows.  An object of one side crossed with an object of the other names a cell.
enum class Side { cases, variables };

Side other(Side side) {
  return side == Side::cases ? Side::variables : Side::cases;
}

// The matrix is stored as [variable][case]. Swapping the indices here lets one body of joining
// code serve both sides.
float cell(Side side, int32_t object, int32_t crossing) {
  return side == Side::cases ? get_two_way_cell(crossing, object) : get_two_way_cell(object, crossing);
}

void set_cell(Side side, int32_t object, int32_t crossing, float value) {
  if (side == Side::cases)
    put_two_way_cell(crossing, object, value);
  else
    put_two_way_cell(object, crossing, value);
}

// Labels are whole numbers kept as reals; their integer part counts.
int32_t label(Side side, int32_t object) {
  // During the joining a positive label marks an active cluster, kept at its lowest index, and
  // names its last member. A negative label marks an absorbed object, and its magnitude is the
  // member just before it in the merged order. After 2 and 3 are joined, label 2 is 3 and label 3
  // is -2.
  return static_cast<int32_t>(cell(side, object, 1));
}

void set_label(Side side, int32_t object, int32_t value) {
  set_cell(side, object, 1, static_cast<float>(value));
}

// These tables change meaning: they hold nearest partners while clusters are joined, then
// build_order overwrites them with the final order.
const WorkVector<int16_t>& partners(Side side) {
  return side == Side::cases ? WA_TWO_WAY_CASE_PARTNERS : WA_TWO_WAY_VARIABLE_PARTNERS;
}

const WorkVector<float>& distances(Side side) {
  return side == Side::cases ? WA_TWO_WAY_CASE_DISTANCES : WA_TWO_WAY_VARIABLE_DISTANCES;
}

// The nearest active object of the same side to object s, by the mean over
// the active objects of the other side of the range of the two blocks taken
// together (a range above the threshold counts as the penalty).
void find_nearest(Side side, int32_t objects, int32_t crossings, int32_t s, int16_t& partner, float& best,
                  int32_t active_crossings, float threshold) {
  const float penalty = two_way_penalty(threshold);
  // This pair of values is the answer when nothing is found. Index 2 is also a real object, so the
  // distance, not the partner, tells whether a neighbour exists.
  best = TWO_WAY_NO_JOIN;
  partner = 2;
  const int32_t ls = label(side, s);
  if (ls < 0) return;
  const Side across = other(side);
  for (int32_t j = 2; j <= objects; ++j) {
    if (j == s) continue;
    const int32_t lj = label(side, j);
    if (lj < 0) continue;
    float sum = 0.0f;
    float count = 0.0f;
    bool lost = false;
    for (int32_t r = 2; r <= crossings; ++r) {
      const int32_t lr = label(across, r);
      if (lr < 0) continue;
      // A block's minimum sits where the first indices cross and its maximum where the last ones
      // cross, so four cells give the joint range. Blocks spanning 1 to 3 and 2 to 6 give 6 - 1 =
      // 5.
      const float range =
          std::max(cell(side, lj, lr), cell(side, ls, lr)) - std::min(cell(side, s, r), cell(side, j, r));
      count += 1.0f;
      // With threshold 2, ranges of 1, 5 and 0 add 1, 2 and 0, a mean distance of 1.
      sum += range <= threshold ? range : penalty;
      // Even if every remaining range were 0 this candidate could not win.
      if (best * static_cast<float>(active_crossings) <= sum) {
        // With a best of 0.5 over three active crossings, a sum of 1.5 already drops the
        // candidate. Equality drops it too, so the lower index wins a tie.
        lost = true;
        break;
      }
    }
    if (lost) continue;
    const float distance = count > 0.0f ? sum / count : threshold;
    if (best > distance) {
      best = distance;
      partner = static_cast<int16_t>(j);
    }
  }
}

// The state of one joining.
struct Joining {
  int32_t slots[2] = {0, 0};   // n + 1 cases, v + 1 variables
  // join lowers this by one each time. The early exit in find_nearest relies on it: a count that
  // is too small would drop candidates that could still win.
  int32_t active[2] = {0, 0};  // active cases and variables
  float threshold = 0.0f;
  int32_t max_blocks = 0;
  int32_t blocks = 0;
  int status_row = 0;

  // The joining stops two short of the table: one row can add two blocks.
  int32_t limit() const { return max_blocks - (MAX_TWO_WAY_BLOCKS - TWO_WAY_BLOCK_LIMIT); }
  int32_t slots_of(Side side) const { return slots[side == Side::cases ? 0 : 1]; }
  int32_t& active_of(Side side) { return active[side == Side::cases ? 0 : 1]; }

  // Stores the result in the side's partner and distance tables. An entry goes stale when labels
  // or cells it was computed from change, so join has to search again.
  void search(Side side, int32_t s) {
    int16_t partner = 2;
    float distance = TWO_WAY_NO_JOIN;
    find_nearest(side, slots_of(side), slots_of(other(side)), s, partner, distance, active_of(other(side)),
                 threshold);
    partners(side).set(s, partner);
    distances(side).set(s, distance);
  }

  void record_block(const TwoWayBlock& block) {
    // Blocks are numbered from 1, so the count rises before the store. Room in the table must be
    // ensured by the caller through limit().
    ++blocks;
    put_two_way_block(blocks, block);
    set_attr_highlight();
    set_text_pos(status_row, BLOCK_COUNT_COLUMN);
    show_int(static_cast<int16_t>(std::min<int32_t>(blocks, INT16_MAX)), 4);
    set_attr_normal();
  }

  // A block of an object's cluster of one side (first a, last la) crossed
  // with the cluster (r, lr) of the other, as cases and variables.
  static TwoWayBlock block_of(Side side, int32_t a, int32_t la, int32_t r, int32_t lr) {
    return side == Side::cases ? TwoWayBlock{a, la, r, lr} : TwoWayBlock{r, lr, a, la};
  }

  // Joins the clusters a < b of one side; true when the user broke off.
  bool join(Side side, int32_t a, int32_t b) {
    const Side across = other(side);
    const int32_t objects = slots_of(side);
    const int32_t crossings = slots_of(across);
    const WorkVector<int16_t>& partner = partners(side);
    const WorkVector<float>& distance = distances(side);

    // Each one's nearest other than the other: the third cluster comes from them.
    set_label(side, a, -label(side, a));
    // The negative label hides a from this search; the roles are then exchanged for the search
    // from a. Label b stays negative afterwards because b is the cluster being absorbed.
    search(side, b);
    set_label(side, b, -label(side, b));
    set_label(side, a, -label(side, a));
    search(side, a);
    if (stage_broken()) return true;

    // On a tie a's neighbour is taken. The three last members below must be read before the labels
    // are rewritten.
    const int32_t k = distance.get(a) <= distance.get(b) ? partner.get(a) : partner.get(b);
    const int32_t la = label(side, a);
    const int32_t lb = -label(side, b);
    const int32_t lk = label(side, k);
    // Chains are linked end to end. Joining 2-3 (label 2 is 3) with 4-5 (label 4 is 5) sets label
    // 2 to 5 and label 4 to -3, so walking back from 5 gives 5, 4, 3, 2.
    set_label(side, a, lb);
    set_label(side, b, -la);
    active_of(side) -= 1;
    if (stage_broken()) return true;

    // Row by row of the other side: the merged cluster's block keeps its
    // minimum at (r, a) and its maximum at (lr, lb).  The new values come
    // from the cells as they were before this row's changes.
    for (int32_t r = 2; r <= crossings && blocks < limit(); ++r) {
      const int32_t lr = label(across, r);
      if (lr < 0) continue;
      const float min_a = cell(side, a, r), min_b = cell(side, b, r);
      const float max_a = cell(side, la, lr), max_b = cell(side, lb, lr);
      const float r_ab = std::max(max_a, max_b) - std::min(min_a, min_b);
      // The two blocks fit together and become one, so nothing is recorded. With threshold 3,
      // blocks of 1 to 3 and 2 to 4 have a joint range of 3 and merge.
      if (r_ab <= threshold) {
        set_cell(side, a, r, std::min(min_a, min_b));
        set_cell(side, lb, lr, std::max(max_b, max_a));
        continue;
      }
      // The third cluster with index 2 stands for none.
      const float min_k = cell(side, k, r), max_k = cell(side, lk, lr);
      float r_ak = TWO_WAY_NO_JOIN, r_bk = TWO_WAY_NO_JOIN;
      if (k != 2) {
        r_ak = std::max(max_a, max_k) - std::min(min_a, min_k);
        r_bk = std::max(max_b, max_k) - std::min(min_b, min_k);
      }
      // The merged cell keeps the values that can still grow with the third cluster, and a block
      // that does not fit it is recorded as finished. With threshold 2, a at 1 to 2, b at 8 to 9
      // and k at 2 to 3, r_ak is 2 and r_bk is 7: the cell keeps 1 to 2 and b's block is recorded.
      // If neither fits, k's values are taken over; if both fit, b's minimum and a's maximum stay.
      if (threshold >= r_ak) set_cell(side, lb, lr, max_a);
      if (threshold >= r_bk) set_cell(side, a, r, min_b);
      if (threshold < r_ak && threshold < r_bk) {
        set_cell(side, a, r, min_k);
        set_cell(side, lb, lr, max_k);
      }
      if (threshold < r_ak) record_block(block_of(side, a, la, r, lr));
      if (threshold < r_bk) record_block(block_of(side, b, lb, r, lr));
    }
    if (stage_broken()) return true;

    // Entries that point at a or b describe clusters that have since changed, so they are searched
    // anew along with a itself. The others on this side keep their entries.
    for (int32_t c = 2; c <= objects; ++c) {
      if (label(side, c) < 0) continue;
      if (c == a || partner.get(c) == a || partner.get(c) == b) search(side, c);
    }
    const int32_t p = partner.get(a);
    // The merged cluster may now be nearer to p than p's stored partner is. When a has no partner
    // its distance is TWO_WAY_NO_JOIN, and the test fails.
    if (distance.get(a) < distance.get(p)) {
      partner.set(p, static_cast<int16_t>(a));
      distance.set(p, distance.get(a));
    }
    // The join may have altered cells in each active crossing and leaves one object fewer in the
    // means, so the whole other side is searched again.
    for (int32_t c = 2; c <= crossings; ++c)
      if (label(across, c) >= 0) search(across, c);
    return stage_broken();
  }

  static bool stage_broken() {
    blink_busy_marker();
    return check_user_break() != 0;
  }

  // The order of one side from its chain of labels, into its index table;
  // false when the chain does not cover the side.
  bool build_order(Side side) {
    const int32_t n1 = slots_of(side);
    const WorkVector<int16_t>& order = partners(side);
    int32_t k = label(side, 2);
    // The chain runs from last member to first, so the table is filled from the end. Index 2 is
    // the lowest and therefore heads its cluster. If other clusters remain, the chain reaches 2
    // too early and the next k is negative, which is the failure caught here.
    for (int32_t p = n1; p >= 2; --p) {
      if (k < 2 || k > n1) {
        note_access_fault();
        return false;
      }
      order.set(p, static_cast<int16_t>(k));
      k = -label(side, k);
    }
    // Labels may be overwritten only now that the whole chain has been read. From here on a label
    // is the object's position in the final order.
    for (int32_t p = 2; p <= n1; ++p) set_label(side, order.get(p), p);
    return true;
  }
};

// Restores the interrupt question at key waits whichever way the joining ends.
struct InterruptGuardOff {
  // The destructor writes 1 whatever the value was before, so these guards must not be nested.
  InterruptGuardOff() { InterruptGuard.on = 0; }
  ~InterruptGuardOff() { InterruptGuard.on = 1; }
};

void show_end_message(std::string_view text, bool beep) {
  set_text_pos(MESSAGE_ROW, 1);
  blank_rows_here(2);
  set_attr_message();
  write_text_at(MESSAGE_ROW, 1, static_cast<int>(text.size()), text);
  set_attr_normal();
  if (beep) beep_times(1);
  wait_key_at(MESSAGE_ROW + 1, 1);
}

void show_two_way_status(int16_t status) {
  // The joining has already dealt with the user under this status, so nothing more is displayed.
  if (status == STATUS_TWO_WAY_ENDED) return;
  set_text_pos(MESSAGE_ROW, 1);
  blank_rows_here(2);
  set_attr_message();
  std::string_view text;
  switch (status) {
    case STATUS_TOO_FEW_OBJECTS:
      text = TEXT_TWO_WAY_FEW_CASES;
      break;
    case STATUS_INTERRUPTED:
      set_attr_normal();
      return;
    case STATUS_TWO_WAY_TOO_MANY_CASES:
      text = TEXT_TWO_WAY_TOO_MANY_CASES;
      break;
    case STATUS_TWO_WAY_TOO_MANY_CELLS:
      text = TEXT_TWO_WAY_TOO_MANY_CELLS;
      break;
    default:
      break;
  }
  if (!text.empty()) {
    std::string line(text);
    // Padding to 80 characters carries the message attribute across the row.
    line.resize(80, ' ');
    write_text_at(MESSAGE_ROW, 1, 80, line);
  }
  beep_times(1);
  set_attr_normal();
  wait_key_at(MESSAGE_ROW + 1, 1);
  clear_to_bottom(MESSAGE_ROW);
}

int32_t cell_index(int32_t r, int32_t q) {
  // Rows have a fixed stride whatever the number of cases, and both indices start at 1.
  return (r - 1) * TWO_WAY_ROW_LENGTH + q;
}

}  // namespace

TwoWayBlock get_two_way_block(int32_t k) {
  // Each block takes four consecutive slots: block 1 uses 1 to 4, block 2 uses 5 to 8.
  const int32_t at = 4 * (k - 1);
  return {WA_TWO_WAY_BLOCKS.get(at + 1), WA_TWO_WAY_BLOCKS.get(at + 2), WA_TWO_WAY_BLOCKS.get(at + 3),
          WA_TWO_WAY_BLOCKS.get(at + 4)};
}

void put_two_way_block(int32_t k, const TwoWayBlock& block) {
  const int32_t at = 4 * (k - 1);
  WA_TWO_WAY_BLOCKS.set(at + 1, block.first_case);
  WA_TWO_WAY_BLOCKS.set(at + 2, block.last_case);
  WA_TWO_WAY_BLOCKS.set(at + 3, block.first_variable);
  WA_TWO_WAY_BLOCKS.set(at + 4, block.last_variable);
}

float get_two_way_cell(int32_t r, int32_t q) {
  // Without this test a column one past the row length would silently address column 1 of the next
  // row.
  if (q < 1 || q > TWO_WAY_ROW_LENGTH) {
    note_access_fault();
    return 0.0f;
  }
  return WA_TWO_WAY_MATRIX.get(cell_index(r, q));
}

void put_two_way_cell(int32_t r, int32_t q, float value) {
  if (q < 1 || q > TWO_WAY_ROW_LENGTH) {
    note_access_fault();
    return;
  }
  WA_TWO_WAY_MATRIX.set(cell_index(r, q), value);
}

float two_way_threshold() {
  // The comparison is exact. The alternative reads the overall deviation, so prepare_two_way_data
  // must have run first; a deviation of 3.0 gives a threshold of 1.5.
  if (ClusterChoice.threshold != TWO_WAY_THRESHOLD_FROM_DATA) return ClusterChoice.threshold;
  return WA_TWO_WAY_STATISTICS.get(TWO_WAY_DEVIATION) / 2.0f;
}

float two_way_penalty(float threshold) {
  // With a threshold of 0 the penalty would also be 0, and differing blocks would look as near as
  // identical ones.
  return threshold == 0.0f ? 1.0f : threshold;
}

void blink_busy_marker() {
  g_marker_shown = !g_marker_shown;
  set_attr_highlight();
  write_text_at(Session.panel_cursor_row, BUSY_MARKER_COLUMN, 3, g_marker_shown ? "..." : "   ");
  set_attr_normal();
}

void find_nearest_case(int32_t case_slots, int32_t variable_slots, int32_t s, int16_t& partner,
                       float& distance, int32_t active_variables, float threshold) {
  find_nearest(Side::cases, case_slots, variable_slots, s, partner, distance, active_variables, threshold);
}

void find_nearest_variable(int32_t case_slots, int32_t variable_slots, int32_t s, int16_t& partner,
                           float& distance, int32_t active_cases, float threshold) {
  find_nearest(Side::variables, variable_slots, case_slots, s, partner, distance, active_cases, threshold);
}

int16_t form_two_way_blocks(int32_t case_slots, int32_t variable_slots, int32_t max_blocks,
                            int32_t& block_count, float threshold, int status_row) {
  // Declared first so that it lasts until each return, including the key waits of the end
  // messages.
  const InterruptGuardOff guard;
  Joining j;
  j.slots[0] = case_slots;
  j.slots[1] = variable_slots;
  j.active[0] = case_slots - 1;
  j.active[1] = variable_slots - 1;
  j.threshold = threshold;
  j.max_blocks = max_blocks;
  j.status_row = status_row;
  block_count = 0;
  // Each object starts as a cluster of its own, being both first and last member. All labels must
  // be in place before the first search reads them.
  for (int32_t q = 1; q <= case_slots; ++q) set_label(Side::cases, q, q);
  for (int32_t r = 1; r <= variable_slots; ++r) set_label(Side::variables, r, r);
  for (int32_t q = 2; q <= case_slots; ++q) j.search(Side::cases, q);
  if (Joining::stage_broken()) return 1;
  for (int32_t r = 2; r <= variable_slots; ++r) j.search(Side::variables, r);
  if (Joining::stage_broken()) return 1;

  for (;;) {
    float case_min = TWO_WAY_NO_JOIN;
    int32_t a = 2, b = 2;
    for (int32_t q = 2; q <= case_slots; ++q) {
      if (label(Side::cases, q) < 0) continue;
      const float d = WA_TWO_WAY_CASE_DISTANCES.get(q);
      if (d < case_min) {
        case_min = d;
        a = q;
        b = WA_TWO_WAY_CASE_PARTNERS.get(q);
      }
    }
    // Starting from the case minimum means a variable pair is taken only when it is strictly
    // nearer.
    float variable_min = case_min;
    int32_t va = 2, vb = 2;
    for (int32_t r = 2; r <= variable_slots; ++r) {
      if (label(Side::variables, r) < 0) continue;
      const float d = WA_TWO_WAY_VARIABLE_DISTANCES.get(r);
      if (d < variable_min) {
        variable_min = d;
        va = r;
        vb = WA_TWO_WAY_VARIABLE_PARTNERS.get(r);
      }
    }
    // join expects the lower index first, which keeps a cluster at its lowest index. A real pair
    // then has b of at least 3, so b equal to 2 means that no case pair was found.
    if (a > b) std::swap(a, b);
    if (va > vb) std::swap(va, vb);
    // Equal distances join the cases.
    bool broken = false;
    if (variable_min < case_min)
      broken = j.join(Side::variables, va, vb);
    else if (b == 2)
      break;
    else
      broken = j.join(Side::cases, a, b);
    block_count = j.blocks;
    if (broken) return 1;
    // No join from here on can record a block: the outcome is settled.
    if (j.blocks >= j.limit()) break;
  }
  block_count = j.blocks;

  if (block_count >= j.limit()) {
    show_end_message(TEXT_TOO_MANY_BLOCKS, true);
    return 1;
  }
  if (block_count == 0) {
    show_end_message(TEXT_NO_BLOCKS, false);
    return 1;
  }

  if (!j.build_order(Side::cases) || !j.build_order(Side::variables)) return 1;
  // Blocks were recorded as matrix indices and are now turned into positions. Later joins append
  // whole chains, so a block's members stay adjacent and converting its two ends is enough.
  for (int32_t k = 1; k <= block_count; ++k) {
    const TwoWayBlock b = get_two_way_block(k);
    put_two_way_block(k, {label(Side::cases, b.first_case), label(Side::cases, b.last_case),
                          label(Side::variables, b.first_variable), label(Side::variables, b.last_variable)});
  }
  // The whole-matrix block is already given in positions, so it must be added after the
  // conversion.
  j.record_block({2, case_slots, 2, variable_slots});
  block_count = j.blocks;
  return 0;
}

void reorder_two_way_matrix(int32_t case_slots, int32_t variable_slots) {
  for (int32_t r = 2; r <= variable_slots; ++r) {
    // The values come from the data copy because the joining has overwritten cells of the working
    // matrix.
    const int32_t variable = WA_TWO_WAY_VARIABLE_PARTNERS.get(r);
    for (int32_t q = 2; q <= case_slots; ++q)
      put_two_way_cell(r, q, WA_TWO_WAY_DATA_COPY.get(cell_index(variable, WA_TWO_WAY_CASE_PARTNERS.get(q))));
  }
  // Ascending order makes the shift work in place: each target cell was read, or held only a
  // label, before it is overwritten. The labels are lost here.
  for (int32_t r = 2; r <= variable_slots; ++r)
    for (int32_t q = 2; q <= case_slots; ++q) put_two_way_cell(r - 1, q - 1, get_two_way_cell(r, q));
}

int16_t prepare_two_way_data() {
  const int32_t n = ClusterSpec.object_count;
  const int32_t v = ClusterSpec.selected_variable_count;
  const WorkVector<float>& stats = WA_TWO_WAY_STATISTICS;
  float mean = 0.0f, squares = 0.0f, count = 0.0f;
  float maximum = OVERALL_MAXIMUM_START, minimum = OVERALL_MINIMUM_START;
  for (int32_t i = 1; i <= n; ++i) {
    // Case statistics are stored behind the first v slots, at v + 1 to v + n.
    WA_OBJECT_MEANS.set(v + i, 0.0);
    WA_OBJECT_DEVIATIONS.set(v + i, 0.0);
  }

  show_analysis_status(6, 73, " Preparing data matrix for analysis ... ", false);
  open_progress_box(n + 1);
  for (int32_t q = 1; q <= n + 1; ++q) put_two_way_cell(1, q, static_cast<float>(q));
  for (int32_t r = 1; r <= v + 1; ++r) put_two_way_cell(r, 1, static_cast<float>(r));
  for (int32_t i = 1; i <= n; ++i) {
    double case_mean = 0.0, case_squares = 0.0;
    for (int32_t j = 1; j <= v; ++j) {
      const float x = get_real_element(WA_DATA1, i, j, v, DATA_ARRAY);
      // Mean and sum of squared deviations are updated value by value, so no second pass is
      // needed. For 2 and then 4, the mean goes from 2 to 3 and the sum from 0 to 2, giving a
      // deviation of 1 after division by the count of 2.
      const double dc = static_cast<double>(x) - case_mean;
      case_mean += dc / static_cast<double>(j);
      case_squares += (static_cast<double>(x) - case_mean) * dc;
      count += 1.0f;
      const float d = x - mean;
      mean += d / count;
      squares += (x - mean) * d;
      maximum = std::max(maximum, x);
      minimum = std::min(minimum, x);
      // The data are transposed, variable j to row j + 1 and case i to column i + 1, leaving row
      // and column 1 to the labels.
      put_two_way_cell(j + 1, i + 1, x);
    }
    WA_OBJECT_MEANS.set(v + i, case_mean);
    WA_OBJECT_DEVIATIONS.set(v + i, case_squares);
    update_progress(i);
  }
  if (progress_box_open()) close_progress_box();

  show_analysis_status(6, 73, " Please wait ... ", false);
  open_progress_box(n + 1);
  for (int32_t q = 2; q <= n + 1; ++q) {
    for (int32_t r = 2; r <= v + 1; ++r) WA_TWO_WAY_DATA_COPY.set(cell_index(r, q), get_two_way_cell(r, q));
    update_progress(q - 1);
  }
  // The sums already in this vector are replaced by deviations with divisor n. A second run over
  // the same vector would change them again.
  for (int32_t j = 1; j <= v; ++j)
    WA_SUM_SQUARES.set(j, std::sqrt(WA_SUM_SQUARES.get(j) / static_cast<float>(n)));
  for (int32_t i = 1; i <= n; ++i)
    WA_OBJECT_DEVIATIONS.set(v + i, std::sqrt(WA_OBJECT_DEVIATIONS.get(v + i) / static_cast<double>(v)));
  stats.set(TWO_WAY_MEAN, mean);
  stats.set(TWO_WAY_DEVIATION, count > 0.0f ? std::sqrt(squares / count) : 0.0f);
  stats.set(TWO_WAY_COUNT, count);
  stats.set(TWO_WAY_MAXIMUM, maximum);
  stats.set(TWO_WAY_MINIMUM, minimum);
  if (progress_box_open()) close_progress_box();
  return 0;
}

int16_t join_two_way_blocks(int16_t& block_count) {
  const int32_t n = ClusterSpec.object_count;
  const int32_t v = ClusterSpec.selected_variable_count;
  const int row = Session.panel_cursor_row;
  show_analysis_status(6, 73, JOINING_STATUS, false);
  int32_t count = 0;
  if (form_two_way_blocks(n + 1, v + 1, MAX_TWO_WAY_BLOCKS, count, two_way_threshold(), row) != 0) {
    // This status keeps the caller from displaying a second message.
    Session.analysis_status = STATUS_TWO_WAY_ENDED;
    return 1;
  }
  show_analysis_status(6, 73, " Preparing output ... ", false);
  reorder_two_way_matrix(n + 1, v + 1);
  block_count = static_cast<int16_t>(count);
  return 0;
}

void run_two_way_joining() {
  ClusterChoice.objects = OBJECTS_VARIABLES;
  show_selection_box();
  // The data and every table of the analysis stay in WorkArray.
  ArrayStoreControl.element_limit = ELEMENT_LIMIT_DATA;
  ArrayStoreControl.access_fault = 0;
  ArrayStoreControl.in_memory = 1;
  Session.analysis_status = STATUS_DONE;
  if (read_cluster_data() == 0) {
    const int32_t n = ClusterSpec.object_count;
    const int32_t v = ClusterSpec.selected_variable_count;
    if (n > MAX_TWO_WAY_CASES) {
      Session.analysis_status = STATUS_TWO_WAY_TOO_MANY_CASES;
    } else if (n * v > MAX_TWO_WAY_CELLS) {
      Session.analysis_status = STATUS_TWO_WAY_TOO_MANY_CELLS;
    } else {
      for (int32_t i = 1; i <= n; ++i) WA_TWO_WAY_CASE_NUMBERS.set(i, WA_CASE_NUMBERS.get(i));
      // Substitution has to come before the preparation, which reads every value into the matrix
      // and the statistics.
      if (ClusterSpec.missing_data_mode == MISSING_MEANS) substitute_missing_by_means();
      prepare_two_way_data();
      int16_t blocks = 0;
      if (join_two_way_blocks(blocks) == 0) {
        if (report_access_fault()) return;
        show_two_way_results(blocks);
        return;
      }
    }
  }
  show_two_way_status(Session.analysis_status);
}

int32_t two_way_row_case(int32_t i) {
  // The order table starts at slot 2 and holds matrix indices, hence both shifts. If slot 3 holds
  // 5, row position 2 is case 4.
  return WA_TWO_WAY_CASE_PARTNERS.get(i + 1) - 1;
}

int32_t two_way_column_variable(int32_t j) {
  return WA_TWO_WAY_VARIABLE_PARTNERS.get(j + 1) - 1;
}

float two_way_ordered_value(int32_t i, int32_t j) {
  // The indices swap because the matrix keeps variables in rows, while positions here put cases in
  // rows. It relies on the shift made by reorder_two_way_matrix.
  return get_two_way_cell(j, i);
}

}  // namespace qex
