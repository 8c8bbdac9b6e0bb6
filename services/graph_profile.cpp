// The simple viewer's files: the profile "config.gra" that completes the graph
// description where it is not set, and the plot file "LASTPLOT.QXG" that
// carries the whole description to the viewer.
#include <algorithm>
#include <vector>

#include "platform/bytes.h"
#include "platform/dos_files.h"
#include "services/graph_programs.h"
#include "services/graph_records.h"

namespace qex {

namespace {

// The default profile built by default_graph_config must begin with these four bytes, or
// load_graph_config answers PROFILE_WRONG for it.
constexpr uint8_t PROFILE_MAGIC[4] = {5, 5, 3, 3};
constexpr uint8_t PLOT_MAGIC[4] = {5, 4, 3, 6};
constexpr uint32_t SERIES_RECORD_BLOCK_BYTES = 620;
// A chain longer than this many blocks is taken as a loop.
constexpr int MAX_CHAIN_BLOCKS = 4096;

// The bytes at a far pointer, or nullptr when they do not all lie in the arena.
uint8_t* at(FarPtr p, uint32_t n) { return p.is_null() ? nullptr : arena().resolve(p, n); }

// Reads the profile one field at a time.
class ProfileReader {
 public:
  explicit ProfileReader(int handle) : handle_(handle) {}
  // 0 with the byte, -1 at the end of the file.
  int next(uint8_t& b) {
    // Each call reads one byte at its own offset and moves on only after a successful read, so a
    // call after the end of the file gives -1 again and leaves b unchanged.
    uint16_t err = 0;
    std::array<uint8_t, 1> one{};
    if (dos_read_at(handle_, pos_, one, err) != 1) return -1;
    ++pos_;
    b = one[0];
    return 0;
  }

 private:
  int handle_;
  int64_t pos_ = 0;
};

// A byte of the profile into a target that still holds 0xFF; target may be
// nullptr (a place that does not exist: the byte is read and dropped).
int fill_unset_byte(uint8_t* target, ProfileReader& file) {
  uint8_t b = 0;
  if (file.next(b) != 0) return -1;
  // The byte is read before the target is looked at, so the position in the file stays right even
  // when the value is not used. A target of 0 counts as set and keeps its 0.
  if (target != nullptr && *target == 0xFF) *target = b;
  return 0;
}

// Success is 1 here, unlike the 0 of fill_unset_byte, so callers must compare with 1. When the
// file ends halfway, the bytes already filled stay filled.
int fill_unset_bytes(uint8_t* target, int n, ProfileReader& file) {
  for (int i = 0; i < n; ++i) {
    if (fill_unset_byte(target == nullptr ? nullptr : target + i, file) != 0) return -1;
  }
  return 1;
}

bool is_unset_dword(const uint8_t* p) { return get_u32(p, 0) == UNSET_DWORD; }

// The bytes of the plot file, gathered before they are written.
class PlotBytes {
 public:
  void add(const uint8_t* p, uint32_t n) { bytes_.insert(bytes_.end(), p, p + n); }
  void add(uint8_t b) { bytes_.push_back(b); }
  // n bytes at a far pointer; false when they are not all in the arena.
  bool add_at(FarPtr p, uint32_t n) {
    // The whole range is resolved before anything is added, so a failed call leaves the gathered
    // bytes as they were.
    const uint8_t* b = at(p, n);
    if (b == nullptr) return false;
    add(b, n);
    return true;
  }
  // The 8-byte records of a chain of point blocks, block after block; the sum
  // of the counts when the chain is sound, -1 when it is not.
  int32_t add_chain(FarPtr first) {
    // A null first pointer gives 0, which is a sound empty chain. Only the records go to the file,
    // not the block heads, so the reader has to take the number of points from elsewhere.
    int32_t total = 0;
    FarPtr p = first;
    for (int blocks = 0; !p.is_null(); ++blocks) {
      // A chain whose last link points back to an earlier block never reaches a null pointer; this
      // limit is what ends the loop.
      if (blocks >= MAX_CHAIN_BLOCKS) return -1;
      const uint8_t* head = at(p, POINT_BLOCK_HEAD_BYTES);
      if (head == nullptr) return -1;
      // The head holds the link to the next block in bytes 0 to 3 and the number of records in use
      // in bytes 4 and 5.
      const int16_t count = get_i16(head, 4);
      if (count < 0) return -1;
      if (!add_at(FarPtr::from_linear(p.linear() + POINT_BLOCK_HEAD_BYTES), uint32_t(count) * POINT_BYTES)) return -1;
      total += count;
      p = FarPtr::from_word(get_u32(head, 0));
    }
    return total;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Every part of the plot file in its order; false when a part is not there.
bool gather_plot_file(GraphViewerState state, PlotBytes& out) {
  // The order of these additions is the file format. Parts of variable size come after their
  // count, flag or length, so moving one would shift all that follows it.
  out.add(PLOT_MAGIC, 4);
  out.add(state.kind());
  out.add(state.bytes(), 26);
  for (int i = 1; i <= GRAPH_TITLE_SLOT_COUNT; ++i) {
    if (!out.add_at(state.title_slot(i), GRAPH_TITLE_SLOT_BYTES)) return false;
  }
  if (!out.add_at(state.page_layout(), GRAPH_PAGE_LAYOUT_BYTES)) return false;
  out.add(state.bytes() + viewer_state::SERIES_COUNT, 4);
  out.add(state.byte(viewer_state::PLOT_BYTE_129));
  out.add(state.bytes() + viewer_state::PROFILE_B, 4);
  out.add(state.byte(viewer_state::PLOT_BYTE_134));
  out.add(state.byte(viewer_state::PLOT_BYTE_135));
  out.add(state.byte(viewer_state::PLOT_BYTE_156));
  const uint16_t entries = state.entry_count();
  out.add(state.bytes() + viewer_state::ENTRY_COUNT, 2);
  // Each entry takes 20 bytes; with a count of 3, 60 bytes must lie in the arena. With a count of
  // 0 the pointer is not looked at and may be null.
  if (entries > 0 && !out.add_at(state.entries(), uint32_t{entries} * 20)) return false;
  const uint8_t* options = at(state.options(), GRAPH_OPTIONS_BYTES);
  if (options == nullptr) return false;
  out.add(options, GRAPH_OPTIONS_BYTES);
  for (uint32_t o : {172u, 176u, 180u, 172u}) {
    if (!out.add_at(FarPtr::from_word(get_u32(options, o)), GRAPH_LEGEND_BYTES)) return false;
  }
  // The count in the state is capped at the number of texts that the state has room for, so
  // title_text is not asked for a place beyond them.
  const int titles = std::min<int>(state.titles_in_use(), GRAPH_STATE_TITLE_TEXTS);
  for (int i = 1; i <= titles; ++i) {
    if (!out.add_at(state.title_text(i), GRAPH_TITLE_TEXT_BYTES)) return false;
  }
  const int labels = std::min<int>(state.labels_in_use(), GRAPH_STATE_LABEL_TEXTS);
  for (int i = 1; i <= labels; ++i) {
    if (!out.add_at(state.label_text(i), GRAPH_LABEL_TEXT_BYTES)) return false;
  }
  const int series = std::min<int>(state.series_count(), GRAPH_SERIES_COUNT);
  for (int k = 1; k <= series; ++k) {
    const uint8_t* h = at(state.series_slot(k), SERIES_HEADER_BYTES);
    if (h == nullptr) return false;
    const SeriesHeader header(const_cast<uint8_t*>(h), state.series_slot(k).linear());
    out.add(h, SERIES_HEADER_BYTES);
    // The header has already gone out with its number of points, so the blocks must hold exactly
    // that many. A header that says 30 with two blocks of 15 passes; with one block of 15 the
    // whole gathering fails.
    if (out.add_chain(header.point_chain()) != header.stored_points()) return false;
    // The character '0' or '1' tells the reader whether the optional part follows. These are text
    // digits, not the byte values 0 and 1.
    if (header.record_chain().is_null()) {
      out.add('0');
    } else {
      out.add('1');
      if (out.add_chain(header.record_chain()) < 0) return false;
    }
    for (FarPtr block : {header.block_a(), header.block_b()}) {
      if (block.is_null()) {
        out.add('0');
      } else {
        out.add('1');
        if (!out.add_at(block, SERIES_RECORD_BLOCK_BYTES)) return false;
      }
    }
    out.add(header.extra_flag());
    if (header.extra_flag() != 0 && !out.add_at(header.extra_data(), 4)) return false;
    out.add(header.text_length());
    // One byte more than the length is taken, so a text of length 5 puts 6 bytes in the file.
    if (header.text_length() != 0 && !out.add_at(header.text(), uint32_t{header.text_length()} + 1)) return false;
  }
  out.add('0');
  return true;
}

}  // namespace

// The bytes stand in the order in which load_graph_config reads them: 13 for the head, 77 for the
// title slots, 18 for the page layout, 4 + 32 + 4 for the options, 1 for the series count, 290 for
// ten series and 1 at the end, 440 in all. A change here needs the same change in the loader.
std::array<uint8_t, DEFAULT_GRAPH_CONFIG_BYTES> default_graph_config() {
  std::vector<uint8_t> b{5, 5, 3, 3, 'G', 0, 0, 0, 1, 0, 0, 6, 4};
  const uint8_t styles[11] = {3, 3, 3, 3, 3, 1, 1, 0, 0, 2, 2};
  // In the loader's order these seven bytes go to slot offsets 0, 1 and 6, then 2 to 5; the style
  // thus lands at offset 1 and the 1 at offset 6.
  for (uint8_t s : styles) b.insert(b.end(), {0, s, 1, 0, 0, 6, 4});
  b.insert(b.end(), {0, 0xFF});
  for (float v : {0.0f, 5.0f, 100.0f, 100.0f}) {
    uint8_t f[4];
    set_f32(f, 0, v);
    b.insert(b.end(), f, f + 4);
  }
  b.insert(b.end(), {0, 0, 0, 0});
  for (int j = 0; j < 4; ++j) b.insert(b.end(), {1, 3, 0, 6, 4, 2, 2, 0});
  b.insert(b.end(), {2, 3, 0, 0});
  b.push_back(10);
  const uint8_t colours[10][5] = {{0x0C, 0x0A, 0x0A, 0x0A, 0x0F}, {0x05, 0x0C, 0x0C, 0x0C, 0x01},
                                  {0x0F, 0x05, 0x05, 0x05, 0x0D}, {0x01, 0x0F, 0x0F, 0x0F, 0x0E},
                                  {0x0D, 0x01, 0x01, 0x01, 0x0B}, {0x0E, 0x0D, 0x0D, 0x0D, 0x07},
                                  {0x0B, 0x0E, 0x0E, 0x0E, 0x02}, {0x07, 0x0B, 0x0B, 0x0B, 0x0A},
                                  {0x02, 0x07, 0x07, 0x07, 0x0C}, {0x0A, 0x02, 0x02, 0x02, 0x05}};
  const uint8_t kinds72[10] = {0, 1, 2, 3, 4, 0, 1, 2, 3, 4};
  const uint8_t kinds76[10] = {3, 4, 5, 6, 7, 0, 1, 2, 3, 4};
  for (int k = 0; k < 10; ++k) {
    const uint8_t* c = colours[k];
    // The 29 bytes fill header offsets 22-25, 52-55, 67 and 68-87. By that count kinds72 lands at
    // offset 72 and kinds76 at offset 76, with the colours at 53, 73, 77, 81 and 85.
    b.insert(b.end(), {0, 0, 6, 0, 0, c[0], 0, 0, 0, 0, 0, 6, 4, kinds72[k], c[1], 0, 0, kinds76[k], c[2], 0, 0, 0,
                       c[3], 0, 0, 0, c[4], 0, 0});
  }
  b.push_back('0');
  std::array<uint8_t, DEFAULT_GRAPH_CONFIG_BYTES> out{};
  std::copy_n(b.begin(), std::min(b.size(), out.size()), out.begin());
  return out;
}

// Gives 1 for a file that is there, 0 for one that is not there but could be made, and -1 when it
// cannot be made. The trial file is deleted again, so a result of 0 leaves no file behind.
int probe_file_exists(std::string_view name) {
  uint16_t err = 0;
  if (dos_file_exists(name)) return 1;
  // Made anew and never through a link: a name that cannot be made is no file.
  const int h = dos_create_private(name, err);
  if (h < 0) return -1;
  dos_close(h, err);
  dos_delete(name, err);
  return 0;
}

int write_default_graph_config() {
  uint16_t err = 0;
  const int h = dos_create_private(GraphConfigFile, err);
  if (h < 0) return 1;
  const auto bytes = default_graph_config();
  const int32_t n = dos_write_at(h, 0, bytes, err);
  dos_close(h, err);
  // A file that was written only in part is deleted, so that a later load does not meet a cut-off
  // profile.
  if (n != static_cast<int32_t>(bytes.size())) {
    dos_delete(GraphConfigFile, err);
    return 1;
  }
  return 0;
}

// The file has no field names or lengths, so every byte must be read in order, even one whose
// target is missing or already set. A failure after the kind check leaves the fields filled so far
// in place.
int load_graph_config(std::string_view name, GraphViewerState state) {
  uint16_t err = 0;
  const int h = dos_open(name, DOS_OPEN_READ, err);
  if (h < 0) return PROFILE_OPEN_FAILED;
  ProfileReader file(h);
  // Every return after the open goes through this helper, so the handle is closed on each path.
  auto done = [&](int result) {
    dos_close(h, err);
    return result;
  };
  uint8_t magic[4];
  for (uint8_t& m : magic) {
    if (file.next(m) != 0) return done(PROFILE_SHORT);
  }
  if (!std::equal(magic, magic + 4, PROFILE_MAGIC)) return done(PROFILE_WRONG);
  uint8_t kind = 0;
  if (file.next(kind) != 0) return done(PROFILE_SHORT);
  // The kind is compared, not filled in: a state whose kind is still 0xFF does not take it from
  // the profile.
  if (kind != state.kind()) return done(PROFILE_WRONG);
  if (fill_unset_bytes(state.bytes() + viewer_state::PROFILE_A, 4, file) != 1) return done(PROFILE_SHORT);
  if (fill_unset_bytes(state.bytes() + viewer_state::PROFILE_B, 4, file) != 1) return done(PROFILE_SHORT);
  for (int i = 1; i <= GRAPH_TITLE_SLOT_COUNT; ++i) {
    uint8_t* slot = at(state.title_slot(i), GRAPH_TITLE_SLOT_BYTES);
    for (uint32_t o : {0u, 1u, 6u}) {
      if (fill_unset_byte(slot == nullptr ? nullptr : slot + o, file) != 0) return done(PROFILE_SHORT);
    }
    if (fill_unset_bytes(slot == nullptr ? nullptr : slot + 2, 4, file) != 1) return done(PROFILE_SHORT);
  }
  std::array<uint8_t, GRAPH_PAGE_LAYOUT_BYTES> layout{};
  for (uint8_t& b : layout) {
    if (file.next(b) != 0) return done(PROFILE_SHORT);
  }
  if (uint8_t* page = at(state.page_layout(), GRAPH_PAGE_LAYOUT_BYTES); page != nullptr) {
    // Byte 0 of the page is replaced whatever it held and byte 1 is left alone. The four values
    // after them are taken over as whole dwords, and only where the page still has UNSET_DWORD.
    page[0] = layout[0];
    for (uint32_t o : {2u, 6u, 10u, 14u}) {
      if (is_unset_dword(page + o)) std::copy_n(layout.begin() + o, 4, page + o);
    }
  }
  uint8_t* options = at(state.options(), GRAPH_OPTIONS_BYTES);
  auto option = [&](uint32_t o) { return options == nullptr ? nullptr : options + o; };
  if (fill_unset_bytes(option(0), 4, file) != 1) return done(PROFILE_SHORT);
  for (uint32_t j = 0; j < 4; ++j) {
    for (uint32_t o : {0u, 1u, 2u, 6u, 7u, 10u, 11u, 12u}) {
      if (fill_unset_byte(option(4 + 14 * j + o), file) != 0) return done(PROFILE_SHORT);
    }
  }
  if (fill_unset_bytes(option(230), 4, file) != 1) return done(PROFILE_SHORT);
  // This must come before the series loop, because the count in the state decides how many groups
  // of 29 bytes are read. If the state already says 3, the ten of the default profile is dropped
  // and three groups are read.
  if (fill_unset_byte(state.bytes() + viewer_state::SERIES_COUNT, file) != 0) return done(PROFILE_SHORT);
  const int series = state.series_count();
  for (int k = 1; k <= series; ++k) {
    // A series number beyond the table has no header, but its 29 bytes are still read to keep the
    // position.
    uint8_t* h = k <= GRAPH_SERIES_COUNT ? at(state.series_slot(k), SERIES_HEADER_BYTES) : nullptr;
    const std::pair<uint32_t, int> fields[] = {{22, 4}, {52, 4}, {67, 1}, {68, 4}, {72, 4}, {76, 4}, {80, 4}, {84, 4}};
    for (const auto& [o, n] : fields) {
      if (fill_unset_bytes(h == nullptr ? nullptr : h + o, n, file) != 1) return done(PROFILE_SHORT);
    }
  }
  uint8_t end = 0;
  // The closing byte must exist and differ from 0xFF; the default profile ends with '0'. It need
  // not be the last byte of the file, since nothing checks for more data behind it.
  if (file.next(end) != 0 || end == 0xFF) return done(PROFILE_SHORT);
  return done(0);
}

int write_plot_file(GraphViewerState state) {
  uint16_t err = 0;
  const int h = dos_create_private(PlotFile, err);
  if (h < 0) return PLOT_CREATE_FAILED;
  PlotBytes bytes;
  const bool whole = gather_plot_file(state, bytes);
  // What was gathered is written even when a part was missing, but the result is then
  // PLOT_WRITE_FAILED, so a caller must not hand the file on without checking for 0.
  const int32_t n = dos_write_at(h, 0, bytes.bytes(), err);
  const bool closed = dos_close(h, err);
  if (!whole || !closed || n != static_cast<int32_t>(bytes.bytes().size())) return PLOT_WRITE_FAILED;
  return 0;
}

}  // namespace qex
