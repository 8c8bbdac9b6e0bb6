/*
 * Keeps all graph records in one DOS memory block at fixed offsets and hands out views into it.
 * The block is allocated on first use by init_graph_records, and the accessors give empty views or
 * stand-by values while that fails. A graph starts with begin_graph, which clears the old
 * description except for the bytes named in the keep masks; the series, texts and legend names are
 * then filled in. Series headers are prepared in one shared working record and copied to and from
 * their numbered slots. Records refer to each other by far addresses inside the block, so they can
 * be followed from the state record alone.
 */
#include "services/graph_records.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "frame/dos_primitives.h"
#include "frame/screen_attributes.h"
#include "platform/arena.h"
#include "services/graph_programs.h"

namespace qex {

namespace {

// Where each record lies in the one block of the graph records; each starts
// on a paragraph.
namespace block {
constexpr uint32_t STATE = 0;
constexpr uint32_t TITLES = STATE + GRAPH_VIEWER_STATE_RECORD_BYTES;
constexpr uint32_t OPTIONS = TITLES + GRAPH_TITLES_RECORD_BYTES;
constexpr uint32_t LEGENDS = OPTIONS + GRAPH_OPTIONS_RECORD_BYTES;
constexpr uint32_t SERIES = LEGENDS + GRAPH_LEGEND_TABLES * GRAPH_LEGEND_RECORD_BYTES;
constexpr uint32_t POINT_BLOCKS = SERIES + GRAPH_SERIES_RECORD_BYTES;
constexpr uint32_t CURRENT = POINT_BLOCKS + GRAPH_SERIES_COUNT * STATIC_POINT_BLOCK_BYTES;
constexpr uint32_t REQUEST = CURRENT + CURRENT_SERIES_RECORD_BYTES;
// The request size is rounded up to the next multiple of 16, so that the record after it starts on
// a paragraph; 130 bytes would take 144.
constexpr uint32_t DEFAULTS = REQUEST + ((GRAPH_REQUEST_BYTES + 15) & ~15u);
constexpr uint32_t QUICK_TITLE = DEFAULTS + 16;
constexpr uint32_t COLOURS = QUICK_TITLE + 16;
constexpr uint32_t POINT_AREA = COLOURS + 16;
constexpr uint32_t TOTAL = POINT_AREA + GRAPH_POINT_AREA_BYTES;
// The allocation asks for TOTAL / 16 paragraphs, so a remainder would leave the last bytes outside
// the block.
static_assert(TOTAL % 16 == 0);
}  // namespace block

// The same block seen two ways: g_linear is its address in the arena, used to build far pointers,
// and g_bytes is the pointer for direct access. A g_bytes that is not null is also the mark that
// the records exist, so both must be set and reset together.
uint32_t g_linear = 0;
uint8_t* g_bytes = nullptr;
uint32_t g_data_area = 0;

// Both ends of a range belong to it, and bit i % 32 of word i / 32 stands for byte i. The range 30
// to 33 thus sets bits 30 and 31 of word 0 and bits 0 and 1 of word 1.
constexpr KeepMask make_mask(std::initializer_list<std::pair<uint32_t, uint32_t>> ranges) {
  KeepMask mask{};
  for (const auto& [first, last] : ranges)
    for (uint32_t i = first; i <= last; ++i) mask[i / 32] |= 1u << (i % 32);
  return mask;
}

// The last offset is included: 22 to 25 fills four bytes.
void fill(uint8_t* record, uint32_t first, uint32_t last, uint8_t v) {
  std::memset(record + first, v, last - first + 1);
}

// The state at program start: all 0 but the bytes that the profile fills.
void write_start_pattern() {
  std::memset(g_bytes, 0, block::TOTAL);
  uint8_t* state = g_bytes + block::STATE;
  // 0xFF is what load_graph_config takes as not set in the fields it fills; a 0 left there would
  // count as a chosen value and block the profile.
  state[viewer_state::KIND] = 0xFF;
  fill(state, 22, 25, 0xFF);
  fill(state, 30, 33, 0xFF);
  uint8_t* options = g_bytes + block::OPTIONS;
  fill(options, 0, 59, 0xFF);
  fill(options, 230, 233, 0xFF);
  for (int k = 0; k < GRAPH_SERIES_COUNT; ++k) {
    uint8_t* header = g_bytes + block::SERIES + SERIES_HEADER_BYTES * uint32_t(k);
    fill(header, 52, 55, 0xFF);
    fill(header, 67, 87, 0xFF);
  }
  for (int i = 0; i < GRAPH_TITLE_SLOT_COUNT; ++i)
    fill(g_bytes + block::TITLES + GRAPH_TITLE_SLOT_BYTES * uint32_t(i), 2, 5, 0xFF);
  uint8_t* defaults = g_bytes + block::DEFAULTS;
  defaults[0] = 1;
  defaults[1] = 10;
  defaults[2] = 3;
  std::memset(g_bytes + block::QUICK_TITLE, ' ', QUICK_GRAPH_TITLE_LENGTH);
}

template <class View>
View view_at(uint32_t offset) {
  // Any first access may be the one that allocates the block. When there is no memory, the caller
  // gets a default view and must test it before writing through it.
  if (!init_graph_records()) return View();
  return View(g_bytes + offset, g_linear + offset);
}

std::string_view text_to_nul(const uint8_t* p, size_t limit) {
  // The result points into the record and is not a copy, so it changes or dies with the record.
  // Without a NUL the limit ends it, which lets a name fill its whole field.
  const auto* c = reinterpret_cast<const char*>(p);
  size_t n = 0;
  while (n < limit && c[n] != '\0') ++n;
  return {c, n};
}

// The length of the first `length` characters of text without trailing
// blanks and NULs.
int trimmed_length(std::string_view text, int length) {
  // A negative length becomes 0, and one beyond the text becomes the size of the text. For "AB  "
  // with length 10, n starts at 4 and ends at 2.
  int n = std::clamp(length, 0, static_cast<int>(text.size()));
  while (n > 0 && (text[size_t(n - 1)] == ' ' || text[size_t(n - 1)] == '\0')) --n;
  return n;
}

bool is_free_key(uint32_t key) {
  // The low four bits are ignored, so all sixteen values from 0xFFFFFFF0 up mean a free entry.
  // Such a value cannot serve as a real key, because its entry would be overwritten by the next
  // name.
  return (key & 0xFFFFFFF0u) == 0xFFFFFFF0u;
}

void store_legend_entry(uint32_t key, std::string_view name, bool squeeze) {
  const GraphOptions options = graph_options();
  // The axis is switched to legend display before the table is searched, so this happens even when
  // the table is full and the name is dropped.
  const AxisRecord axis = options.axis(2);
  axis.set_display(2);
  axis.set_line_style(2);
  axis.set_tick_style(options.horizontal_step() > 1.0f ? 2 : 0);

  const GraphLegend legend = graph_legend(2);
  int i = 1;
  while (i <= LEGEND_ENTRY_COUNT && !is_free_key(legend.key(i))) ++i;
  if (i > LEGEND_ENTRY_COUNT) return;
  legend.set_key(i, key);
  std::array<char, GRAPH_NAME_LENGTH> text;
  // The name is padded to the full eight characters first, because squeeze_name_blanks works on a
  // fixed span of that size. "A B" becomes "AB" followed by six blanks, and n is then 2.
  text.fill(' ');
  std::copy_n(name.begin(), std::min<size_t>(name.size(), GRAPH_NAME_LENGTH), text.begin());
  if (squeeze) squeeze_name_blanks(text);
  const int n = trimmed_length({text.data(), text.size()}, GRAPH_NAME_LENGTH);
  const auto entry = legend.entry(i);
  std::fill(entry.begin(), entry.end(), uint8_t(' '));
  std::copy_n(text.begin(), n, entry.begin());
  // The NUL goes right behind the last character, up to index GRAPH_NAME_LENGTH for a full name,
  // so an entry needs one byte more than the name.
  entry[size_t(n)] = 0;
}

void describe_graph(std::span<const uint8_t> titles, std::string_view text2, int length2,
                    std::string_view text1, int length1, bool opposite_axes) {
  const GraphViewerState state = graph_viewer_state();
  const auto colours = graph_screen_colours();
  std::copy(ScreenAttributes.roles.begin(), ScreenAttributes.roles.end(), colours.begin());
  // The colours are copied into the block first, so the state can refer to them by a far address
  // there.
  state.set_screen_colours(FarPtr::from_linear(g_linear + block::COLOURS));

  for (int i = 1; i <= GRAPH_TITLE_SLOT_COUNT; ++i) {
    const GraphTitleSlot slot = graph_title_slot(i);
    slot.set_layout(1, 79, 0);
    // Every slot must be emptied before the texts are copied, since copy_graph_text leaves its
    // slot alone when a text is blank; the title of the previous graph would otherwise stay.
    slot.clear_text();
    state.set_title_slot(i, slot.address());
  }
  for (int i = 0; i < 3; ++i) {
    const size_t at = size_t(GRAPH_TITLE_LINE_LENGTH) * size_t(i);
    // The titles are lines of fixed length, one after another, and go to slots 1 to 3. A shorter
    // span ends the loop early, and an incomplete last line is used as far as it goes.
    if (at >= titles.size()) break;
    const auto line = titles.subspan(at, std::min<size_t>(GRAPH_TITLE_LINE_LENGTH, titles.size() - at));
    copy_graph_text({reinterpret_cast<const char*>(line.data()), line.size()}, GRAPH_TITLE_LINE_LENGTH,
                    i + 1);
  }
  copy_graph_text(text1, length1, 6);
  copy_graph_text(text2, length2, 8);

  const GraphOptions options = graph_options();
  options.set_graph_style(2);
  options.set_layout_code(2);
  for (int j = 1; j <= 2; ++j) {
    const AxisRecord axis = options.axis(j);
    axis.set_display(1);
    axis.set_line_style(2);
    axis.set_tick_style(2);
  }
  // This has to follow the loop above, because axes 3 and 4 take their line and tick styles from
  // axes 1 and 2. Their display value is 0.
  if (opposite_axes) {
    for (int j = 3; j <= 4; ++j) {
      const AxisRecord axis = options.axis(j), shown = options.axis(j - 2);
      axis.set_display(0);
      axis.set_line_style(shown.line_style());
      axis.set_tick_style(shown.tick_style());
    }
  }
  options.set_legend(1, graph_legend(1).address());
  options.set_legend(2, graph_legend(2).address());
  options.set_legend(3, graph_legend(3).address());
  // References 2 and 4 share table 2, so a name added there is reached through both.
  options.set_legend(4, graph_legend(2).address());
  for (int t = 1; t <= GRAPH_LEGEND_TABLES; ++t) graph_legend(t).clear();
  state.set_options(options.address());
}

}  // namespace

// bytes 1, 22-25, 30-33 and 89 of the state.
const KeepMask VIEWER_STATE_KEEP_MASK = make_mask({{1, 1}, {22, 25}, {30, 33}, {89, 89}});
const KeepMask GRAPH_OPTIONS_KEEP_MASK =
    make_mask({{0, 6}, {8, 11}, {14, 25}, {28, 34}, {36, 39}, {42, 48}, {50, 53}, {56, 59}, {231, 233}});
const KeepMask CURRENT_SERIES_KEEP_MASK = make_mask({{52, 54}, {67, 74}, {76, 78}, {80, 86}});

std::string_view GraphTitleSlot::text() const {
  return text_to_nul(bytes_ + title_slot::TEXT, GRAPH_TITLE_TEXT_LENGTH);
}

// Axis 1 goes to axis 3 and axis 2 to axis 4. Just the four bytes from LINE_STYLE on are copied;
// the rest of the opposite axis keeps its values.
void GraphOptions::copy_axes_to_opposites() const {
  for (int j = 1; j <= 2; ++j)
    std::memmove(axis(j + 2).bytes() + axis_record::LINE_STYLE, axis(j).bytes() + axis_record::LINE_STYLE, 4);
}

// A scale takes 13 bytes without padding: the mode at o and three floats at o + 1, o + 5 and o +
// 9. The floats need not be aligned, hence the byte-wise access; set_scale must use the same
// offsets.
AxisScale GraphOptions::scale(uint32_t o) const {
  return {byte(o), get_f32(bytes_, o + 1), get_f32(bytes_, o + 5), get_f32(bytes_, o + 9)};
}

void GraphOptions::set_scale(uint32_t o, const AxisScale& s) const {
  set_byte(o, s.mode);
  set_f32(bytes_, o + 1, s.minimum);
  set_f32(bytes_, o + 5, s.maximum);
  set_f32(bytes_, o + 9, s.step);
}

std::string_view GraphLegend::name(int i) const {
  return text_to_nul(entry(i).data(), GRAPH_NAME_LENGTH);
}

void GraphLegend::clear() const {
  for (int i = 1; i <= LEGEND_ENTRY_COUNT; ++i) {
    const auto e = entry(i);
    // A NUL in front makes the name read as empty, and the key is what marks the entry as free for
    // the next name.
    e[0] = 0;
    std::fill(e.begin() + 1, e.end(), uint8_t(' '));
    set_key(i, UNSET_DWORD);
  }
}

void SeriesHeader::set_name(uint32_t offset, std::string_view name) const {
  const size_t n = std::min<size_t>(name.size(), series_header::NAME_BYTES);
  std::memset(bytes_ + offset, ' ', series_header::NAME_BYTES);
  std::copy_n(name.begin(), n, bytes_ + offset);
  // A name that fills the field gets no NUL; the reading side stops at NAME_BYTES instead. Longer
  // names are cut.
  if (n < series_header::NAME_BYTES) bytes_[offset + n] = 0;
}

std::string_view SeriesHeader::name(uint32_t offset) const {
  return text_to_nul(bytes_ + offset, series_header::NAME_BYTES);
}

// The block becomes a chain of one, with all n points counted as in use and their bytes set to
// 0xFF. Links to further blocks are lost, so their addresses must be kept elsewhere if they are
// still needed.
void SeriesPointBlock::reset(int16_t n) const {
  set_next(FarPtr());
  set_count(n);
  set_capacity(n);
  std::memset(bytes_ + POINT_BLOCK_HEAD_BYTES, 0xFF, POINT_BYTES * uint32_t(std::max<int16_t>(n, 0)));
}

SeriesPointBlock point_block_at(uint32_t linear, int points) {
  // The head and all points must lie in the arena, or the view is empty. A negative number of
  // points is treated as 0, which leaves the head alone.
  uint8_t* p = arena().resolve(linear, SeriesPointBlock::bytes_for(std::max(points, 0)));
  return p == nullptr ? SeriesPointBlock() : SeriesPointBlock(p, linear);
}

void GraphRequest::set_axis_text(std::span<uint8_t, 62> field, std::string_view text) {
  // At most 61 characters fit, because the last of the 62 bytes is kept for the NUL.
  const size_t n = std::min<size_t>(text.size(), field.size() - 1);
  std::fill(field.begin(), field.end(), uint8_t(' '));
  std::copy_n(text.begin(), n, field.begin());
  field[n] = 0;
}

bool init_graph_records() {
  // Later calls return here, so the start pattern is written once and does not wipe a graph in
  // progress.
  if (g_bytes != nullptr) return true;
  if (!arena().ready()) return false;
  // The DOS error code is put back after the allocation, so a call that merely reads a record does
  // not change the error that other code may still ask for.
  const uint16_t saved = DosError.code;
  const uint32_t linear = alloc_dos_memory(static_cast<int32_t>(block::TOTAL / 16));
  DosError.code = saved;
  uint8_t* bytes = linear == 0 ? nullptr : arena().resolve(linear, block::TOTAL);
  if (bytes == nullptr) return false;
  // Both globals must be set before write_start_pattern, which writes through g_bytes.
  g_linear = linear;
  g_bytes = bytes;
  write_start_pattern();
  return true;
}

void reset_graph_records() {
  // The block is forgotten, not freed. Views and spans handed out earlier must not be used after
  // this, and the next access allocates a new block.
  g_linear = 0;
  g_bytes = nullptr;
  g_data_area = 0;
  reset_graph_launcher();
}

GraphViewerState graph_viewer_state() {
  if (!init_graph_records()) return GraphViewerState();
  return GraphViewerState(g_bytes + block::STATE, g_linear + block::STATE);
}

GraphOptions graph_options() {
  return view_at<GraphOptions>(block::OPTIONS);
}

GraphTitleSlot graph_title_slot(int i) {
  // Slots, tables and series are counted from 1, so number 1 lies at the start of its table. The
  // range is checked by an assertion alone, which a build with NDEBUG leaves out.
  assert(i >= 1 && i <= GRAPH_TITLE_SLOT_COUNT);
  return view_at<GraphTitleSlot>(block::TITLES + GRAPH_TITLE_SLOT_BYTES * uint32_t(i - 1));
}

GraphLegend graph_legend(int t) {
  assert(t >= 1 && t <= GRAPH_LEGEND_TABLES);
  return view_at<GraphLegend>(block::LEGENDS + GRAPH_LEGEND_RECORD_BYTES * uint32_t(t - 1));
}

SeriesHeader graph_series(int k) {
  assert(k >= 1 && k <= GRAPH_SERIES_COUNT);
  return view_at<SeriesHeader>(block::SERIES + SERIES_HEADER_BYTES * uint32_t(k - 1));
}

SeriesPointBlock graph_point_block(int k) {
  assert(k >= 1 && k <= GRAPH_SERIES_COUNT);
  return view_at<SeriesPointBlock>(block::POINT_BLOCKS + STATIC_POINT_BLOCK_BYTES * uint32_t(k - 1));
}

SeriesHeader current_series() {
  return view_at<SeriesHeader>(block::CURRENT);
}

GraphRequest graph_request() {
  return view_at<GraphRequest>(block::REQUEST);
}

std::span<uint8_t, QUICK_GRAPH_TITLE_LENGTH> quick_graph_title() {
  // Without the records the caller gets this static array, so writing is possible but does not
  // reach any graph. It is shared by all such calls.
  static std::array<uint8_t, QUICK_GRAPH_TITLE_LENGTH> none{};
  if (!init_graph_records()) return none;
  return std::span<uint8_t, QUICK_GRAPH_TITLE_LENGTH>(g_bytes + block::QUICK_TITLE, QUICK_GRAPH_TITLE_LENGTH);
}

std::span<uint8_t, 8> graph_screen_colours() {
  static std::array<uint8_t, 8> none{};
  if (!init_graph_records()) return none;
  return std::span<uint8_t, 8>(g_bytes + block::COLOURS, 8);
}

GraphDefaultsRecord graph_defaults() {
  // The same three values that write_start_pattern stores, so a caller sees no difference when
  // there is no memory.
  if (!init_graph_records()) return {1, 10, 3};
  const uint8_t* d = g_bytes + block::DEFAULTS;
  return {d[0], d[1], d[2]};
}

void set_graph_data_area(uint32_t linear) {
  g_data_area = linear;
}

uint32_t graph_point_area() {
  return init_graph_records() ? g_linear + block::POINT_AREA : 0;
}

uint32_t graph_data_area() {
  return g_data_area;
}

void clear_unmasked_bytes(const KeepMask& mask, uint32_t n, uint8_t* record) {
  assert(n <= 32 * KEEP_MASK_WORDS);
  // A byte stays when its bit is set and becomes 0 otherwise. With the state mask, byte 22 stays
  // and byte 26 is cleared.
  for (uint32_t i = 0; i < n; ++i)
    if ((mask[i / 32] >> (i % 32) & 1u) == 0) record[i] = 0;
}

void set_graph_defaults() {
  if (!init_graph_records()) return;
  // The hand-off's own buffers are placed with the records, before the
  // module's work storage takes the memory that is left.
  init_graph_launcher();
  uint8_t* d = g_bytes + block::DEFAULTS;
  d[0] = 1;
  d[1] = 10;
  d[2] = 3;
}

void begin_graph() {
  draw_filled_box(3, 3, 21, 3, FRAME_SINGLE);
  write_text_at(4, 5, 17, " Preparing GRAPH ");
  set_attr_normal();
  clear_graph_state();
  const GraphViewerState state = graph_viewer_state();
  // The box has already been drawn when this ends the call, so a message on screen does not prove
  // that a graph was prepared.
  if (state.bytes() == nullptr) return;
  state.set_series_count(GRAPH_SERIES_COUNT);
  state.set_state(GRAPH_STATE_PREPARED);
}

void clear_graph_state() {
  if (!init_graph_records()) return;
  // The kept bytes hold values from the profile or from the previous graph. Title slots, legend
  // tables, stored series and point blocks are not touched here; the routines that describe a new
  // graph reset them.
  clear_unmasked_bytes(VIEWER_STATE_KEEP_MASK, GRAPH_VIEWER_STATE_BYTES, g_bytes + block::STATE);
  clear_unmasked_bytes(GRAPH_OPTIONS_KEEP_MASK, GRAPH_OPTIONS_BYTES, g_bytes + block::OPTIONS);
  reset_current_series();
}

void reset_current_series() {
  const SeriesHeader current = current_series();
  if (!current.valid()) return;
  clear_unmasked_bytes(CURRENT_SERIES_KEEP_MASK, SERIES_HEADER_BYTES, current.bytes());
  // The type must be set after the clearing, which works on the same header.
  current.set_type(SERIES_NEUTRAL);
}

void store_current_series(int k) {
  const SeriesHeader current = current_series(), slot = graph_series(k);
  if (!slot.valid()) return;
  // The header alone is copied. Its far pointers still name the same point blocks, so the working
  // record and the slot share their points afterwards.
  std::memcpy(slot.bytes(), current.bytes(), SERIES_HEADER_BYTES);
}

void load_current_series(int k) {
  const SeriesHeader current = current_series(), slot = graph_series(k);
  if (!slot.valid()) return;
  std::memcpy(current.bytes(), slot.bytes(), SERIES_HEADER_BYTES);
}

void init_graph_series(int k) {
  if (!init_graph_records()) return;
  // Loading first makes the kept bytes those of series k; without it, they would come from
  // whichever series was worked on last.
  load_current_series(k);
  reset_current_series();
  const SeriesPointBlock points = graph_point_block(k);
  points.reset(STATIC_BLOCK_POINTS);
  const SeriesHeader current = current_series();
  // The working header must be complete before store_current_series copies it, and the slot's
  // address is then entered in the state, where the plot file finds the series.
  current.set_point_chain(points.address());
  current.set_stored_points(STATIC_BLOCK_POINTS);
  current.set_second_capacity(STATIC_BLOCK_POINTS);
  store_current_series(k);
  graph_viewer_state().set_series_slot(k, graph_series(k).address());
}

void init_graph_description(std::span<const uint8_t> titles, std::string_view text2, int length2,
                            std::string_view text1, int length1) {
  if (!init_graph_records()) return;
  // The last argument is the one difference from setup_graph_texts: true also sets up axes 3 and
  // 4, while false leaves them as they are.
  describe_graph(titles, text2, length2, text1, length1, true);
}

void setup_graph_texts(std::span<const uint8_t> titles, std::string_view text2, int length2,
                       std::string_view text1, int length1) {
  if (!init_graph_records()) return;
  describe_graph(titles, text2, length2, text1, length1, false);
}

void copy_graph_text(std::string_view text, int length, int slot) {
  if (text.empty() || text[0] == '\0') return;
  // Trailing blanks go first and the cut to the slot's length comes after, so a text that is short
  // but padded is not cut. A blank text gives n = 0 and the slot keeps its content.
  const int n = std::min(trimmed_length(text, length), GRAPH_TITLE_TEXT_LENGTH);
  if (n < 1) return;
  const GraphTitleSlot target = graph_title_slot(slot);
  if (!target.valid()) return;
  std::memcpy(target.bytes() + title_slot::TEXT, text.data(), size_t(n));
  target.bytes()[title_slot::TEXT + uint32_t(n)] = 0;
}

void add_graph_legend_entry(uint32_t key, std::string_view name) {
  if (!init_graph_records()) return;
  store_legend_entry(key, name, true);
}

void add_graph_legend_name(uint32_t key, std::string_view name) {
  if (!init_graph_records()) return;
  store_legend_entry(key, name, false);
}

void reset_graph_entries(std::span<uint8_t> table, int n) {
  // Each entry has four bytes: n = 3 sets 12, or fewer when the table is shorter. A negative n
  // sets none.
  const size_t bytes = std::min(table.size(), size_t(std::max(n, 0)) * 4);
  std::fill_n(table.begin(), bytes, uint8_t{0xFF});
}

int squeeze_name_blanks(std::span<char, 8> name) {
  return squeeze_text_blanks(name, GRAPH_NAME_LENGTH);
}

int squeeze_text_blanks(std::span<char> text, int n) {
  const size_t limit = std::min(text.size(), size_t(std::max(n, 0)));
  // Reading runs ahead of writing or level with it, so the text can be closed up in place. Only
  // blanks are dropped; a NUL counts as a character.
  size_t used = 0;
  for (size_t i = 0; i < limit; ++i)
    if (text[i] != ' ') text[used++] = text[i];
  std::fill(text.begin() + std::ptrdiff_t(used), text.begin() + std::ptrdiff_t(limit), ' ');
  // The result is the position after the last character, counted from 1. "A B C   " becomes "ABC"
  // with five blanks and gives 4; a text of blanks gives 1.
  return static_cast<int>(used) + 1;
}

}  // namespace qex
