/*
 * Copies a graph out of the module's arena into plain strings and numbers. read_graph_description
 * starts at the state record and follows its pointers to titles, options, legend and series, and
 * read_series walks the linked blocks of points. Each address goes through arena.resolve with the
 * size needed, and a null result ends the reading with false and a reason in why. On failure out
 * may hold what was read so far, so its contents count only after true. The small readers at the
 * top work on bytes the caller has already bounded.
 */
#include "tools/qxg/graph_description.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/bytes.h"
#include "services/graph_records.h"
#include "services/graph_viewer_state.h"

namespace qxg {

namespace {

using qex::FarPtr;
using qex::get_f32;
using qex::get_i16;
using qex::get_u32;

bool fail(std::string& why, std::string text) {
  why = std::move(text);
  return false;
}

}  // namespace

// The search stops after n bytes, so a text without a NUL is refused rather than read on; out is
// then left unchanged.
bool read_text(const uint8_t* p, uint32_t n, std::string& out) {
  const void* nul = std::memchr(p, 0, n);
  if (nul == nullptr) return false;
  out.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(static_cast<const uint8_t*>(nul) - p));
  return true;
}

// A comparison of bits finds the unset mark whatever float it happens to form; the other tests
// drop NaN, infinities and sizes above 1e15.
bool is_missing(float v) {
  uint32_t bits = 0;
  std::memcpy(&bits, &v, 4);
  return bits == qex::UNSET_DWORD || !std::isfinite(v) || std::fabs(v) > 1e15f;
}

// The three floats follow the mode byte with no padding: mode_at 20 puts them at 21, 25 and 29.
// They are filled in even when fixed comes out false, so callers must test fixed first. A fixed
// scale may have step 0.
Scale read_scale(const uint8_t* options, uint32_t mode_at) {
  Scale s;
  const uint8_t mode = options[mode_at];
  s.minimum = get_f32(options, mode_at + 1);
  s.maximum = get_f32(options, mode_at + 5);
  s.step = get_f32(options, mode_at + 9);
  s.fixed = (mode == qex::SCALE_FIXED || mode == qex::SCALE_FIXED_QUICK) && !is_missing(s.minimum) &&
            !is_missing(s.maximum) && s.minimum < s.maximum && !is_missing(s.step) && s.step >= 0;
  return s;
}

bool read_series_style(const uint8_t* h, Series& out) {
  out.type = h[qex::series_header::TYPE];
  out.bars = h[qex::series_header::BARS] == 1;
  // The mask keeps the colour inside a 16-entry palette: 0x1F gives 15.
  out.colour = h[qex::series_header::LINE_COLOUR] & 15;
  // A series name ends at its NUL or fills its 11 bytes, as the records
  // themselves read it: the histogram's "2 Std.Dev." legend takes them all.
  const uint8_t* name = h + qex::series_header::FIRST_NAME;
  const void* nul = std::memchr(name, 0, qex::series_header::NAME_BYTES);
  const size_t length = nul == nullptr ? qex::series_header::NAME_BYTES
                                       : static_cast<size_t>(static_cast<const uint8_t*>(nul) - name);
  out.name.assign(reinterpret_cast<const char*>(name), length);
  return true;
}

namespace {

bool read_series(qex::Arena& arena, FarPtr slot, Series& out, int& total_points, std::string& why) {
  const uint8_t* h = arena.resolve(slot, qex::SERIES_HEADER_BYTES);
  if (h == nullptr) return fail(why, "series header outside memory");
  const int16_t in_use = get_i16(h, qex::series_header::POINTS_IN_USE);
  const int16_t stored = get_i16(h, qex::series_header::STORED_POINTS);
  if (stored < 0 || in_use < 0) return fail(why, "negative point count");
  if (!read_series_style(h, out)) return fail(why, "series name not ended");
  int sum = 0;
  int taken = 0;
  FarPtr block = FarPtr::from_word(get_u32(h, qex::series_header::POINT_CHAIN));
  for (int blocks = 0; !block.is_null(); ++blocks) {
    if (blocks >= MAX_CHAIN_BLOCKS) return fail(why, "point chain does not end");
    const uint8_t* head = arena.resolve(block, qex::POINT_BLOCK_HEAD_BYTES);
    if (head == nullptr) return fail(why, "point block outside memory");
    const int16_t count = get_i16(head, 4);
    const int16_t capacity = get_i16(head, 6);
    if (count < 0 || capacity < 0 || count > capacity || capacity > MAX_BLOCK_POINTS) {
      return fail(why, "point block count beyond its capacity");
    }
    const uint8_t* points = arena.resolve(block.linear() + qex::POINT_BLOCK_HEAD_BYTES,
                                          uint32_t(count) * qex::POINT_BYTES);
    if (points == nullptr) return fail(why, "points outside memory");
    sum += count;
    if (sum > MAX_GRAPH_POINTS || total_points + sum > MAX_GRAPH_POINTS) return fail(why, "too many points");
    // in_use limits what is kept, while sum counts all stored points. With in_use 3 and blocks of
    // 2 and 2, the second block gives one point and sum becomes 4. A missing point still uses up
    // its place in taken.
    for (int i = 0; i < count && taken < in_use; ++i, ++taken) {
      const float x = get_f32(points, uint32_t(i) * 8), y = get_f32(points, uint32_t(i) * 8 + 4);
      if (!is_missing(x) && !is_missing(y)) out.points.push_back({x, y});
    }
    block = FarPtr::from_word(get_u32(head, 0));
  }
  if (sum != stored) return fail(why, "point chain counts differ from the stored count");
  total_points += sum;
  return true;
}

}  // namespace

// "1234:0010" gives 0x12340 + 0x10 = 0x12350. %n records where scanning stopped, and text left
// after it is refused; linear is written only on success.
bool parse_state_address(const char* text, uint32_t& linear) {
  if (text == nullptr) return false;
  unsigned seg = 0, off = 0;
  int used = 0;
  if (std::sscanf(text, "%x:%x%n", &seg, &off, &used) != 2 || text[used] != '\0' || seg > 0xFFFF || off > 0xFFFF) {
    return false;
  }
  linear = seg * 16 + off;
  return true;
}

bool read_graph_description(qex::Arena& arena, uint32_t state_linear, GraphDescription& out, std::string& why) {
  out = GraphDescription{};
  uint8_t* bytes = arena.resolve(state_linear, qex::GRAPH_VIEWER_STATE_BYTES);
  if (bytes == nullptr) return fail(why, "state outside memory");
  const qex::GraphViewerState state(bytes, state_linear);
  if (state.kind() != qex::GRAPH_KIND) return fail(why, "not a graph state");
  out.state = state.state();
  out.output_mode = state.output_mode();
  // Slots are numbered from 1 and titles from 0. A null slot leaves its title empty and is no
  // error.
  for (int i = 1; i <= MAX_TITLES; ++i) {
    const FarPtr p = state.title_slot(i);
    if (p.is_null()) continue;
    const uint8_t* slot = arena.resolve(p, qex::GRAPH_TITLE_SLOT_BYTES);
    if (slot == nullptr) return fail(why, "title slot outside memory");
    if (!read_text(slot + qex::title_slot::TEXT, qex::GRAPH_TITLE_SLOT_BYTES - qex::title_slot::TEXT,
                   out.titles[size_t(i - 1)])) {
      return fail(why, "title not ended");
    }
  }
  const uint8_t* options = arena.resolve(state.options(), qex::GRAPH_OPTIONS_BYTES);
  if (options == nullptr) return fail(why, "options outside memory");
  out.vertical = read_scale(options, qex::options_field::VERTICAL_MODE);
  out.horizontal = read_scale(options, qex::options_field::HORIZONTAL_MODE);
  const FarPtr legend_ptr = FarPtr::from_word(get_u32(options, qex::options_field::LEGENDS + 4));
  if (!legend_ptr.is_null()) {
    const uint8_t* legend = arena.resolve(legend_ptr, qex::GRAPH_LEGEND_BYTES);
    if (legend == nullptr) return fail(why, "legend outside memory");
    for (int i = 0; i < qex::LEGEND_ENTRY_COUNT; ++i) {
      const uint32_t key = get_u32(legend, qex::GraphLegend::KEYS + 4 * uint32_t(i));
      // Entries with keys from 0xFFFFFFF0 to 0xFFFFFFFF are skipped before their names are read,
      // so a name without an end is no error there.
      if ((key >> 4) == 0x0FFFFFFF) continue;
      std::string name;
      if (!read_text(legend + qex::LEGEND_ENTRY_BYTES * uint32_t(i), qex::LEGEND_ENTRY_BYTES, name)) {
        return fail(why, "legend name not ended");
      }
      out.legend.push_back(name);
    }
  }
  const int count = state.series_count();
  if (count > MAX_SERIES) return fail(why, "more series than slots");
  int total_points = 0;
  for (int k = 1; k <= count; ++k) {
    const FarPtr slot = state.series_slot(k);
    // A null slot is passed over, so a place in out.series need not match the slot number k.
    if (slot.is_null()) continue;
    Series s;
    if (!read_series(arena, slot, s, total_points, why)) return false;
    out.series.push_back(std::move(s));
  }
  return true;
}

}  // namespace qxg
