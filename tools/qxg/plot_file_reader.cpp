/*
 * Turns the bytes of a plot file into a GraphDescription in one pass from front to back.
 * read_plot_file loads the file into memory, and read_plot_bytes takes part after part from a
 * Cursor. Where a part begins depends on the sizes before it, so parts whose contents are unused
 * must still be taken, in this order. On failure the result is false with the reason in why, and
 * out may be partly filled.
 */
#include "tools/qxg/plot_file_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <vector>

#include "platform/bytes.h"
#include "services/graph_records.h"

namespace qxg {

namespace {

// Reads the file front to back; every take is checked against the end.
class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> b) : b_(b) {}
  // Returns a pointer into the caller's buffer, valid only as long as that buffer, or nullptr
  // without moving. A take of 0 bytes at the end of a non-empty file still succeeds, so a count of
  // zero does not look like a short file.
  const uint8_t* take(size_t n) {
    // pos_ never passes the size, so the subtraction cannot wrap, as pos_ + n could for a huge n.
    if (n > b_.size() - pos_) return nullptr;
    const uint8_t* p = b_.data() + pos_;
    pos_ += n;
    return p;
  }

 private:
  std::span<const uint8_t> b_;
  size_t pos_ = 0;
};

constexpr size_t PAGE_LAYOUT = 18, ENTRY = 20, TITLE_TEXT = 62, LABEL_TEXT = 46, BLOCK = 620;

}  // namespace

bool read_plot_bytes(std::span<const uint8_t> bytes, GraphDescription& out, std::string& why) {
  out = GraphDescription{};
  Cursor c(bytes);
  auto short_file = [&] {
    why = "plot file too short or damaged";
    return false;
  };
  const uint8_t* head = c.take(5);
  if (head == nullptr) return short_file();
  if (head[0] != 5 || head[1] != 4 || head[2] != 3 || head[3] != 6 || head[4] != 'G') {
    why = "not a plot file";
    return false;
  }
  if (c.take(26) == nullptr) return short_file();
  for (int i = 0; i < MAX_TITLES; ++i) {
    const uint8_t* slot = c.take(qex::GRAPH_TITLE_SLOT_BYTES);
    if (slot == nullptr || !read_text(slot + qex::title_slot::TEXT, qex::GRAPH_TITLE_SLOT_BYTES - qex::title_slot::TEXT,
                                      out.titles[size_t(i)])) {
      return short_file();
    }
  }
  if (c.take(PAGE_LAYOUT) == nullptr) return short_file();
  const uint8_t* counts = c.take(4);  // state bytes 124-127
  if (counts == nullptr || c.take(1 + 4 + 3) == nullptr) return short_file();
  const uint8_t* n = c.take(2);
  if (n == nullptr || c.take(size_t(qex::get_u16(n, 0)) * ENTRY) == nullptr) return short_file();
  const uint8_t* options = c.take(qex::GRAPH_OPTIONS_BYTES);
  if (options == nullptr) return short_file();
  out.vertical = read_scale(options, qex::options_field::VERTICAL_MODE);
  out.horizontal = read_scale(options, qex::options_field::HORIZONTAL_MODE);
  const uint8_t* legends = c.take(4 * qex::GRAPH_LEGEND_BYTES);
  if (legends == nullptr) return short_file();
  const uint8_t* second = legends + qex::GRAPH_LEGEND_BYTES;
  for (int i = 0; i < qex::LEGEND_ENTRY_COUNT; ++i) {
    const uint32_t key = qex::get_u32(second, qex::GraphLegend::KEYS + 4 * uint32_t(i));
    std::string name;
    // A key whose upper 28 bits are all set, such as 0xFFFFFFF3, marks an entry to leave out;
    // skipping it before either push keeps legend and legend_at in step.
    if ((key >> 4) == 0x0FFFFFFF) continue;
    if (!read_text(second + qex::LEGEND_ENTRY_BYTES * uint32_t(i), qex::LEGEND_ENTRY_BYTES, name)) return short_file();
    out.legend.push_back(name);
    out.legend_at.push_back(std::bit_cast<float>(key));
  }
  if (c.take(size_t(counts[1]) * TITLE_TEXT) == nullptr || c.take(size_t(counts[2]) * LABEL_TEXT) == nullptr) {
    return short_file();
  }
  if (counts[0] > MAX_SERIES) {
    why = "more series than slots";
    return false;
  }
  for (int k = 0; k < counts[0]; ++k) {
    const uint8_t* h = c.take(qex::SERIES_HEADER_BYTES);
    if (h == nullptr) return short_file();
    Series s;
    if (!read_series_style(h, s)) return short_file();
    const int16_t stored = qex::get_i16(h, qex::series_header::STORED_POINTS);
    const int16_t in_use = qex::get_i16(h, qex::series_header::POINTS_IN_USE);
    // Must come before the cast to size_t, which would turn a negative count into a huge one.
    if (stored < 0) return short_file();
    const uint8_t* points = c.take(size_t(stored) * qex::POINT_BYTES);
    if (points == nullptr) return short_file();
    // The smaller count wins: with 10 stored and 4 in use, 4 are read; with 12 in use, 10; a
    // negative in_use gives none.
    for (int i = 0; i < stored && i < in_use; ++i) {
      const float x = qex::get_f32(points, uint32_t(i) * 8), y = qex::get_f32(points, uint32_t(i) * 8 + 4);
      if (!is_missing(x) && !is_missing(y)) s.points.push_back({x, y});
    }
    // A second chain carries no count of its own in the file: no graph of the
    // module has one, and a file with one is not read further.
    const uint8_t* flag = c.take(1);
    if (flag == nullptr || *flag != '0') return short_file();
    for (int b = 0; b < 2; ++b) {
      const uint8_t* f = c.take(1);
      if (f == nullptr || (*f == '1' && c.take(BLOCK) == nullptr) || (*f != '0' && *f != '1')) return short_file();
    }
    const uint8_t* extra = c.take(1);
    if (extra == nullptr || (*extra != 0 && c.take(4) == nullptr)) return short_file();
    const uint8_t* text = c.take(1);
    // A length byte other than 0 is followed by one byte more than it says: a 5 skips 6 bytes.
    if (text == nullptr || (*text != 0 && c.take(size_t(*text) + 1) == nullptr)) return short_file();
    out.series.push_back(std::move(s));
  }
  const uint8_t* end = c.take(1);
  if (end == nullptr || *end != '0') return short_file();
  return true;
}

bool read_plot_file(const std::string& name, GraphDescription& out, std::string& why) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    why = "cannot be opened";
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
    bytes.insert(bytes.end(), buf, buf + n);
    // Bounds the memory used: reading stops once 16 MiB is passed, by one buffer at most, and what
    // was read so far is still parsed.
    if (bytes.size() > (16u << 20)) break;
  }
  ::close(fd);
  return read_plot_bytes(bytes, out, why);
}

}  // namespace qxg
