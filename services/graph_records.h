#pragma once
// The graph description: title slots, the option record with its axes and
// scales, three legend tables, ten series with their point blocks, the
// working series, the request that result code hands to the builders, the
// graph defaults and the quick graph's title.  The graph programs read these
// records in place and the simple viewer's plot file holds them byte for byte,
// so they live in the arena with fixed layouts and are reached through the
// views below, never by casting.
//
// Throughout, a byte of 0xFF (a 32-bit field of all one bits) means "not
// set": the profile fills such bytes once, and the clearing routines keep the
// profile's bytes so that values chosen once survive from graph to graph.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/arena.h"
#include "platform/bytes.h"
#include "services/graph_viewer_state.h"

namespace qex {

// Sizes of the records and of the blocks they lie in.
inline constexpr int GRAPH_TITLE_SLOT_COUNT = 11;
inline constexpr uint32_t GRAPH_TITLE_SLOT_BYTES = 90;
inline constexpr uint32_t GRAPH_TITLES_RECORD_BYTES = 992;
inline constexpr int GRAPH_TITLE_TEXT_LENGTH = 80;
inline constexpr uint32_t GRAPH_OPTIONS_BYTES = 234;
inline constexpr uint32_t GRAPH_OPTIONS_RECORD_BYTES = 240;
inline constexpr int GRAPH_LEGEND_TABLES = 3;
inline constexpr int LEGEND_ENTRY_COUNT = 36;
inline constexpr uint32_t LEGEND_ENTRY_BYTES = 9;
inline constexpr uint32_t GRAPH_LEGEND_BYTES = 468;
inline constexpr uint32_t GRAPH_LEGEND_RECORD_BYTES = 480;
inline constexpr int GRAPH_SERIES_COUNT = 10;
inline constexpr uint32_t SERIES_HEADER_BYTES = 118;
inline constexpr uint32_t GRAPH_SERIES_RECORD_BYTES = 1184;
inline constexpr uint32_t CURRENT_SERIES_RECORD_BYTES = 128;
inline constexpr uint32_t POINT_BLOCK_HEAD_BYTES = 8;
inline constexpr uint32_t POINT_BYTES = 8;
inline constexpr int STATIC_BLOCK_POINTS = 10;
inline constexpr uint32_t STATIC_POINT_BLOCK_BYTES =
    POINT_BLOCK_HEAD_BYTES + STATIC_BLOCK_POINTS * POINT_BYTES;
inline constexpr int GRAPH_NAME_LENGTH = 8;
inline constexpr int GRAPH_TITLE_LINE_LENGTH = 62;
inline constexpr int GRAPH_REQUEST_NAMES = 50;
inline constexpr uint32_t GRAPH_REQUEST_BYTES = 3 * 62 + 400 + 62 + 400 + 62;
inline constexpr int QUICK_GRAPH_TITLE_LENGTH = 12;
inline constexpr uint32_t UNSET_DWORD = 0xFFFFFFFFu;

// A view of one record at its place in the arena.
class ArenaRecord {
 public:
  ArenaRecord() = default;
  ArenaRecord(uint8_t* bytes, uint32_t linear) : bytes_(bytes), linear_(linear) {}
  uint8_t* bytes() const { return bytes_; }
  uint32_t linear() const { return linear_; }
  FarPtr address() const { return FarPtr::from_linear(linear_); }
  bool valid() const { return bytes_ != nullptr; }

 protected:
  uint8_t byte(uint32_t o) const { return bytes_[o]; }
  void set_byte(uint32_t o, uint8_t v) const { bytes_[o] = v; }
  FarPtr pointer(uint32_t o) const { return FarPtr::from_word(get_u32(bytes_, o)); }
  void set_pointer(uint32_t o, FarPtr p) const { set_u32(bytes_, o, p.word()); }

  uint8_t* bytes_ = nullptr;
  uint32_t linear_ = 0;
};

// GraphTitleSlot (90 bytes): profile bytes 0-5, then the text's layout bytes
// 6-8 and the text (at most 80 characters ended by NUL) from byte 9.
namespace title_slot {
constexpr uint32_t PROFILE = 0;  // bytes 0-5
constexpr uint32_t STYLE = 1;    // the profile's style of the slot
constexpr uint32_t LINE = 6;
constexpr uint32_t WIDTH = 7;
constexpr uint32_t ALIGN = 8;
constexpr uint32_t TEXT = 9;
}  // namespace title_slot

class GraphTitleSlot : public ArenaRecord {
 public:
  using ArenaRecord::ArenaRecord;
  void set_layout(uint8_t line, uint8_t width, uint8_t align) const {
    set_byte(title_slot::LINE, line);
    set_byte(title_slot::WIDTH, width);
    set_byte(title_slot::ALIGN, align);
  }
  // The text up to its NUL (at most 80 characters).
  std::string_view text() const;
  void clear_text() const { set_byte(title_slot::TEXT, 0); }
};

// AxisRecord (14 bytes): the meaning of the profile bytes is the graph
// programs' own; the module sets the display code and the style codes.
namespace axis_record {
constexpr uint32_t DISPLAY = 3;     // 1 shown, 0 an opposite copy, 2 with legend labels
constexpr uint32_t LINE_STYLE = 8;  // 2 by default
constexpr uint32_t TICK_STYLE = 9;  // 2 numbered ticks, 0 ticks at the legend labels
constexpr uint32_t GRID = 12;       // 0 after the builders' axis settings
constexpr uint32_t BYTES = 14;
}  // namespace axis_record

class AxisRecord : public ArenaRecord {
 public:
  using ArenaRecord::ArenaRecord;
  uint8_t display() const { return byte(axis_record::DISPLAY); }
  void set_display(uint8_t v) const { set_byte(axis_record::DISPLAY, v); }
  uint8_t line_style() const { return byte(axis_record::LINE_STYLE); }
  void set_line_style(uint8_t v) const { set_byte(axis_record::LINE_STYLE, v); }
  uint8_t tick_style() const { return byte(axis_record::TICK_STYLE); }
  void set_tick_style(uint8_t v) const { set_byte(axis_record::TICK_STYLE, v); }
  uint8_t grid() const { return byte(axis_record::GRID); }
  void set_grid(uint8_t v) const { set_byte(axis_record::GRID, v); }
};

// ScaleRecord modes.
inline constexpr uint8_t SCALE_AUTOMATIC = 0;
inline constexpr uint8_t SCALE_FIXED = 2;
inline constexpr uint8_t SCALE_FIXED_QUICK = 3;

// GraphOptions (234 bytes in a 240-byte record).
namespace options_field {
constexpr uint32_t PROFILE = 0;  // bytes 0-3
constexpr uint32_t AXES = 4;     // axes 1-4, 14 bytes each
constexpr uint32_t VERTICAL_MODE = 61;
constexpr uint32_t VERTICAL_MIN = 62;
constexpr uint32_t VERTICAL_MAX = 66;
constexpr uint32_t VERTICAL_STEP = 70;
constexpr uint32_t HORIZONTAL_MODE = 75;
constexpr uint32_t HORIZONTAL_MIN = 76;
constexpr uint32_t HORIZONTAL_MAX = 80;
constexpr uint32_t HORIZONTAL_STEP = 84;
constexpr uint32_t SECOND_HORIZONTAL_MODE = 103;
constexpr uint32_t SECOND_HORIZONTAL_MIN = 104;
constexpr uint32_t SECOND_HORIZONTAL_MAX = 108;
constexpr uint32_t SECOND_HORIZONTAL_STEP = 112;
constexpr uint32_t LEGENDS = 172;  // four far pointers: first, second, third, second again
constexpr uint32_t LAYOUT_CODE = 230;
constexpr uint32_t PROFILE_END = 231;  // bytes 231-232
constexpr uint32_t GRAPH_STYLE = 233;
}  // namespace options_field

// A scale: mode byte, then minimum, maximum and step as 32-bit reals.
struct AxisScale {
  uint8_t mode = 0;
  float minimum = 0, maximum = 0, step = 0;
};

class GraphOptions : public ArenaRecord {
 public:
  using ArenaRecord::ArenaRecord;
  AxisRecord axis(int j) const {  // j = 1..4
    const uint32_t o = options_field::AXES + axis_record::BYTES * uint32_t(j - 1);
    return AxisRecord(bytes_ + o, linear_ + o);
  }
  AxisScale vertical() const { return scale(options_field::VERTICAL_MODE); }
  void set_vertical(const AxisScale& s) const { set_scale(options_field::VERTICAL_MODE, s); }
  AxisScale horizontal() const { return scale(options_field::HORIZONTAL_MODE); }
  void set_horizontal(const AxisScale& s) const { set_scale(options_field::HORIZONTAL_MODE, s); }
  AxisScale second_horizontal() const { return scale(options_field::SECOND_HORIZONTAL_MODE); }
  void set_second_horizontal(const AxisScale& s) const {
    set_scale(options_field::SECOND_HORIZONTAL_MODE, s);
  }
  void set_vertical_mode(uint8_t m) const { set_byte(options_field::VERTICAL_MODE, m); }
  void set_horizontal_mode(uint8_t m) const { set_byte(options_field::HORIZONTAL_MODE, m); }
  float horizontal_step() const { return get_f32(bytes_, options_field::HORIZONTAL_STEP); }
  FarPtr legend(int i) const { return pointer(options_field::LEGENDS + 4 * uint32_t(i - 1)); }  // i = 1..4
  void set_legend(int i, FarPtr p) const { set_pointer(options_field::LEGENDS + 4 * uint32_t(i - 1), p); }
  uint8_t layout_code() const { return byte(options_field::LAYOUT_CODE); }
  void set_layout_code(uint8_t v) const { set_byte(options_field::LAYOUT_CODE, v); }
  uint8_t graph_style() const { return byte(options_field::GRAPH_STYLE); }
  void set_graph_style(uint8_t v) const { set_byte(options_field::GRAPH_STYLE, v); }
  // Bytes 8-11 of axes 1 and 2 onto axes 3 and 4, as a graph is shown.
  void copy_axes_to_opposites() const;

 private:
  AxisScale scale(uint32_t mode_offset) const;
  void set_scale(uint32_t mode_offset, const AxisScale& s) const;
};

// GraphLegend (468 bytes in a 480-byte record): 36 entries of 9 bytes (a name
// of at most 8 characters ended by NUL, blank behind) and 36 32-bit keys; a key
// of all one bits marks a free entry.
class GraphLegend : public ArenaRecord {
 public:
  using ArenaRecord::ArenaRecord;
  static constexpr uint32_t KEYS = LEGEND_ENTRY_COUNT * LEGEND_ENTRY_BYTES;
  std::span<uint8_t, LEGEND_ENTRY_BYTES> entry(int i) const {  // i = 1..36
    return std::span<uint8_t, LEGEND_ENTRY_BYTES>(bytes_ + LEGEND_ENTRY_BYTES * uint32_t(i - 1),
                                                  LEGEND_ENTRY_BYTES);
  }
  // The entry's name up to its NUL.
  std::string_view name(int i) const;
  uint32_t key(int i) const { return get_u32(bytes_, KEYS + 4 * uint32_t(i - 1)); }
  void set_key(int i, uint32_t k) const { set_u32(bytes_, KEYS + 4 * uint32_t(i - 1), k); }
  // Every entry empty (NUL and 8 blanks), every key free.
  void clear() const;
};

// SeriesHeader (118 bytes): the layout of CurrentSeries and of each slot of
// GraphSeries.  Style groups of 4 bytes lie at 68, 72, 76, 80 and 84; the
// second byte of each is a colour of the 16-colour palette.  The groups are
// read by the graph programs as: 68 frame, 72 markers, 76 fill (bars), 80
// lines, 84 labels.
namespace series_header {
constexpr uint32_t FIRST_NAME = 0;    // 11 bytes
constexpr uint32_t SECOND_NAME = 11;  // 11 bytes
constexpr uint32_t NAME_BYTES = 11;
constexpr uint32_t PROFILE_A = 22;  // bytes 22-25
constexpr uint32_t TYPE = 27;
constexpr uint32_t POINTS_IN_USE = 28;
constexpr uint32_t STORED_POINTS = 30;
constexpr uint32_t SECOND_CAPACITY = 32;
constexpr uint32_t POINT_CHAIN = 34;
constexpr uint32_t RECORD_CHAIN = 38;
constexpr uint32_t BLOCK_A = 42;
constexpr uint32_t BLOCK_B = 46;
constexpr uint32_t PROFILE_B = 52;  // bytes 52-55
constexpr uint32_t EXTRA_DATA = 56;
constexpr uint32_t EXTRA_FLAG = 60;
constexpr uint32_t TEXT_LENGTH = 61;
constexpr uint32_t TEXT = 62;
constexpr uint32_t PROFILE_C = 67;
constexpr uint32_t FRAME_GROUP = 68;
constexpr uint32_t MARKER_KIND = 72;
constexpr uint32_t MARKER_COLOUR = 73;
constexpr uint32_t MARKER_SHOWN = 75;
constexpr uint32_t FILL_KIND = 76;
constexpr uint32_t FILL_COLOUR = 77;
constexpr uint32_t FILL_SHOWN = 79;
constexpr uint32_t LINE_KIND = 80;
constexpr uint32_t LINE_COLOUR = 81;
constexpr uint32_t LABEL_COLOUR = 85;
constexpr uint32_t LABEL_SHOWN = 87;
constexpr uint32_t BARS = 89;
constexpr uint32_t BAR_WIDTH = 94;
}  // namespace series_header

// Series types (byte 27).
inline constexpr uint8_t SERIES_POINTS = 0;
inline constexpr uint8_t SERIES_LINE = 1;
inline constexpr uint8_t SERIES_STEP = 2;
inline constexpr uint8_t SERIES_HISTOGRAM = 5;
inline constexpr uint8_t SERIES_BARS_QUICK = 8;
inline constexpr uint8_t SERIES_BARS = 9;
inline constexpr uint8_t SERIES_NEUTRAL = 10;

class SeriesHeader : public ArenaRecord {
 public:
  using ArenaRecord::ArenaRecord;
  uint8_t type() const { return byte(series_header::TYPE); }
  void set_type(uint8_t v) const { set_byte(series_header::TYPE, v); }
  int16_t points_in_use() const { return get_i16(bytes_, series_header::POINTS_IN_USE); }
  void set_points_in_use(int16_t v) const { set_i16(bytes_, series_header::POINTS_IN_USE, v); }
  int16_t stored_points() const { return get_i16(bytes_, series_header::STORED_POINTS); }
  void set_stored_points(int16_t v) const { set_i16(bytes_, series_header::STORED_POINTS, v); }
  int16_t second_capacity() const { return get_i16(bytes_, series_header::SECOND_CAPACITY); }
  void set_second_capacity(int16_t v) const { set_i16(bytes_, series_header::SECOND_CAPACITY, v); }
  // All three point counts at once, as the builders set them.
  void set_point_counts(int16_t in_use, int16_t stored) const {
    set_points_in_use(in_use);
    set_stored_points(stored);
    set_second_capacity(stored);
  }
  FarPtr point_chain() const { return pointer(series_header::POINT_CHAIN); }
  void set_point_chain(FarPtr p) const { set_pointer(series_header::POINT_CHAIN, p); }
  FarPtr record_chain() const { return pointer(series_header::RECORD_CHAIN); }
  FarPtr block_a() const { return pointer(series_header::BLOCK_A); }
  FarPtr block_b() const { return pointer(series_header::BLOCK_B); }
  FarPtr extra_data() const { return pointer(series_header::EXTRA_DATA); }
  uint8_t extra_flag() const { return byte(series_header::EXTRA_FLAG); }
  uint8_t text_length() const { return byte(series_header::TEXT_LENGTH); }
  FarPtr text() const { return pointer(series_header::TEXT); }
  // Bytes 60 and 61 (the flags of the extra data and of the text).
  void clear_extras() const {
    set_byte(series_header::EXTRA_FLAG, 0);
    set_byte(series_header::TEXT_LENGTH, 0);
  }
  // The two names: up to 8 characters, NUL, blanks; empty is NUL and 10 blanks.
  // A legend name of the system's own may take the whole 11 bytes.
  void set_first_name(std::string_view name) const { set_name(series_header::FIRST_NAME, name); }
  void set_second_name(std::string_view name) const { set_name(series_header::SECOND_NAME, name); }
  void clear_names() const {
    set_first_name({});
    set_second_name({});
  }
  std::string_view first_name() const { return name(series_header::FIRST_NAME); }
  std::string_view second_name() const { return name(series_header::SECOND_NAME); }
  uint8_t style(uint32_t offset) const { return byte(offset); }
  void set_style(uint32_t offset, uint8_t v) const { set_byte(offset, v); }
  uint8_t bars() const { return byte(series_header::BARS); }
  void set_bars(uint8_t v) const { set_byte(series_header::BARS, v); }
  float bar_width() const { return get_f32(bytes_, series_header::BAR_WIDTH); }
  void set_bar_width(float v) const { set_f32(bytes_, series_header::BAR_WIDTH, v); }

 private:
  void set_name(uint32_t offset, std::string_view name) const;
  std::string_view name(uint32_t offset) const;
};

// SeriesPointBlock: next block (far pointer), count, capacity, then the
// points of two 32-bit reals each, x then y; all one bits is missing.
class SeriesPointBlock : public ArenaRecord {
 public:
  using ArenaRecord::ArenaRecord;
  FarPtr next() const { return pointer(0); }
  void set_next(FarPtr p) const { set_pointer(0, p); }
  int16_t count() const { return get_i16(bytes_, 4); }
  void set_count(int16_t v) const { set_i16(bytes_, 4, v); }
  int16_t capacity() const { return get_i16(bytes_, 6); }
  void set_capacity(int16_t v) const { set_i16(bytes_, 6, v); }
  // Point i (1-based).
  float x(int i) const { return get_f32(bytes_, point_offset(i)); }
  float y(int i) const { return get_f32(bytes_, point_offset(i) + 4); }
  void set_point(int i, float x, float y) const {
    set_f32(bytes_, point_offset(i), x);
    set_f32(bytes_, point_offset(i) + 4, y);
  }
  void set_point_missing(int i) const {
    set_u32(bytes_, point_offset(i), UNSET_DWORD);
    set_u32(bytes_, point_offset(i) + 4, UNSET_DWORD);
  }
  bool point_missing(int i) const {
    return get_u32(bytes_, point_offset(i)) == UNSET_DWORD ||
           get_u32(bytes_, point_offset(i) + 4) == UNSET_DWORD;
  }
  // Head (no next block, count and capacity n) and n missing points.
  void reset(int16_t n) const;
  static constexpr uint32_t point_offset(int i) {
    return POINT_BLOCK_HEAD_BYTES + POINT_BYTES * uint32_t(i - 1);
  }
  static constexpr uint32_t bytes_for(int points) { return point_offset(points + 1); }
};

// A point block of `points` points at a far pointer or linear address; an
// empty view when the range does not lie in the arena.
SeriesPointBlock point_block_at(uint32_t linear, int points);

// GraphRequest: three 62-character title lines, the first name table (50
// names of 8), the vertical-axis text, the second name table, the
// horizontal-axis text (each axis text ended by NUL and blank-filled).
namespace request_field {
constexpr uint32_t TITLES = 0;
constexpr uint32_t FIRST_NAMES = 186;
constexpr uint32_t VERTICAL_TEXT = 586;
constexpr uint32_t SECOND_NAMES = 648;
constexpr uint32_t HORIZONTAL_TEXT = 1048;
}  // namespace request_field

class GraphRequest : public ArenaRecord {
 public:
  using ArenaRecord::ArenaRecord;
  std::span<uint8_t, 62> title(int i) const {
    return field<62>(request_field::TITLES + 62 * uint32_t(i - 1));
  }
  std::span<uint8_t, 8> first_name(int i) const {
    return field<8>(request_field::FIRST_NAMES + 8 * uint32_t(i - 1));
  }
  std::span<uint8_t, 8> second_name(int i) const {
    return field<8>(request_field::SECOND_NAMES + 8 * uint32_t(i - 1));
  }
  std::span<uint8_t, 62> vertical_text() const { return field<62>(request_field::VERTICAL_TEXT); }
  std::span<uint8_t, 62> horizontal_text() const { return field<62>(request_field::HORIZONTAL_TEXT); }
  // The first 3 x 62 bytes: the three title lines as the builders take them.
  std::span<uint8_t, 186> titles() const { return field<186>(request_field::TITLES); }
  // An axis text ended by NUL and filled with blanks to 62 characters.
  static void set_axis_text(std::span<uint8_t, 62> field, std::string_view text);

 private:
  template <size_t N>
  std::span<uint8_t, N> field(uint32_t o) const {
    return std::span<uint8_t, N>(bytes_ + o, N);
  }
};

// The records, in the arena.  The first call places them (one block of DOS
// memory) with their start-up pattern; reset_graph_records forgets them, as
// DOS memory is reset with the other program records.
bool init_graph_records();
void reset_graph_records();
GraphViewerState graph_viewer_state();
GraphOptions graph_options();
GraphTitleSlot graph_title_slot(int i);     // 1..11
GraphLegend graph_legend(int t);            // 1..3
SeriesHeader graph_series(int k);           // 1..10
SeriesPointBlock graph_point_block(int k);  // the static block of series k
SeriesHeader current_series();
GraphRequest graph_request();
std::span<uint8_t, QUICK_GRAPH_TITLE_LENGTH> quick_graph_title();
// The copy of the screen's colour roles that the graph programs read.
std::span<uint8_t, 8> graph_screen_colours();

// GraphDefaults: three style values.
struct GraphDefaultsRecord {
  uint8_t first = 0, second = 0, third = 0;
};
GraphDefaultsRecord graph_defaults();

// Room for the points of the graphs that a module builds from its results
// (the quick graph, the module's own line graphs), taken with the records at
// start-up so that a graph needs no DOS memory of its own later, when an
// analysis may hold all there is.  0 when the arena could not give it.
inline constexpr uint32_t GRAPH_POINT_AREA_BYTES = 65536;
uint32_t graph_point_area();

// The graph data area lent to the graph system: the start of the module's
// WorkArray (0 when the module has none).
void set_graph_data_area(uint32_t linear);
uint32_t graph_data_area();

// Keep masks: byte i of a record survives a clear when bit (i mod 32) of
// word (i div 32) is set.
inline constexpr size_t KEEP_MASK_WORDS = 10;
using KeepMask = std::array<uint32_t, KEEP_MASK_WORDS>;
extern const KeepMask VIEWER_STATE_KEEP_MASK;
extern const KeepMask GRAPH_OPTIONS_KEEP_MASK;
extern const KeepMask CURRENT_SERIES_KEEP_MASK;
void clear_unmasked_bytes(const KeepMask& mask, uint32_t n, uint8_t* record);

// The routines of the description.
void set_graph_defaults();
void begin_graph();
void clear_graph_state();
void reset_current_series();
void init_graph_series(int k);
// CurrentSeries into slot k, and slot k into CurrentSeries.
void store_current_series(int k);
void load_current_series(int k);
// titles: three 62-character lines; text2/length2 the vertical-axis title
// (slot 8), text1/length1 the horizontal-axis title of 8 characters (slot 6).
void init_graph_description(std::span<const uint8_t> titles, std::string_view text2, int length2,
                            std::string_view text1, int length1);
void setup_graph_texts(std::span<const uint8_t> titles, std::string_view text2, int length2,
                       std::string_view text1, int length1);
void copy_graph_text(std::string_view text, int length, int slot);
void add_graph_legend_entry(uint32_t key, std::string_view name);
void add_graph_legend_name(uint32_t key, std::string_view name);
// n 32-bit entries from the start of the table become all one bits.
void reset_graph_entries(std::span<uint8_t> table, int n);
// The non-blank characters to the front, blanks behind; returns their count + 1.
int squeeze_name_blanks(std::span<char, 8> name);
int squeeze_text_blanks(std::span<char> text, int n);

}  // namespace qex
