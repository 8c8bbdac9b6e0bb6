/*
 * Prints a package file as text, each part with its byte offset: preamble, directory, header
 * records, then the data in a layout chosen by the kind. The walk follows the file's order,
 * because positions are sums of the lengths read before them. ByteReader fetches the values,
 * show_real and quoted make them readable, and Dumper holds the output stream and the truncated
 * flag. The reads do not check their bounds, so a call of need has to come before them; it also
 * reports what does not fit and makes the final result 1.
 */
#include "tools/mkdata/package_dump.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/mkdata/package_encoder.h"

namespace mkdata {

namespace {

// Bounded little-endian reads: a field past the end reads as absent.
class ByteReader {
 public:
  // Keeps a reference, so the byte vector must outlive the reader.
  explicit ByteReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  // The sum is formed in 64 bits, so 32-bit sizes taken from a file cannot wrap it around.
  bool has(int64_t offset, int64_t n) const {
    return offset >= 0 && n >= 0 && offset + n <= static_cast<int64_t>(bytes_.size());
  }
  // Goes from the last byte down to the first: 34 12 gives 0x1234. The caller must have tested the
  // range with has.
  uint64_t little(int64_t offset, int n) const {
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | bytes_[static_cast<size_t>(offset + i)];
    return v;
  }
  int16_t i16(int64_t o) const { return static_cast<int16_t>(little(o, 2)); }
  int32_t i32(int64_t o) const { return static_cast<int32_t>(little(o, 4)); }
  uint8_t u8(int64_t o) const { return bytes_[static_cast<size_t>(o)]; }
  std::string text(int64_t o, int64_t n) const {
    return std::string(reinterpret_cast<const char*>(bytes_.data()) + o, static_cast<size_t>(n));
  }
  int64_t size() const { return static_cast<int64_t>(bytes_.size()); }

 private:
  const std::vector<uint8_t>& bytes_;
};

// Bytes outside 32 to 126 become \xNN, so a line break in the data cannot split the output line.
// The loop variable is unsigned so that byte E9 prints as \xE9 and is not sign-extended.
std::string quoted(const std::string& s) {
  std::string q = "\"";
  for (unsigned char c : s) {
    if (c >= 32 && c < 127) {
      q += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      q += hex;
    }
  }
  return q + "\"";
}

// Size 8 is read as a double, any other size as a 4-byte float. The all-ones marker is itself a
// NaN pattern, so it is tested on the bits before isnan; other NaNs show their bits.
std::string show_real(const ByteReader& r, int64_t offset, int size) {
  char buf[48];
  if (size == 8) {
    const uint64_t bits = r.little(offset, 8);
    if (bits == ~uint64_t{0}) return "MISSING";
    double v;
    std::memcpy(&v, &bits, 8);
    if (std::isnan(v))
      std::snprintf(buf, sizeof buf, "NaN(%016llX)", static_cast<unsigned long long>(bits));
    else
      for (int digits = 15; digits <= 17; ++digits) {  // the shortest form that reads back exactly
        // 0.1 already reads back with 15 digits, while 0.1 + 0.2 needs 17. Seventeen are enough
        // for every finite double, so the loop ends with an exact form.
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::strtod(buf, nullptr) == v) break;
      }
  } else {
    const uint32_t bits = static_cast<uint32_t>(r.little(offset, 4));
    if (bits == 0xFFFFFFFFu) return "MISSING";
    float v;
    std::memcpy(&v, &bits, 4);
    if (std::isnan(v))
      std::snprintf(buf, sizeof buf, "NaN(%08X)", bits);
    else
      for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
        // Reading back as a float lets 0.1f print as 0.1; compared as a double it would need many
        // more digits. Nine digits are enough for every finite float.
        if (std::strtof(buf, nullptr) == v) break;
      }
  }
  return buf;
}

std::string kind_name(int32_t kind) {
  switch (kind) {
    case KIND_RAW:
      return "raw data";
    case KIND_MATRIX:
      return "matrix";
    case KIND_SELECTION:
      return "selection condition";
    case KIND_TRANSFORMATION:
      return "transformations";
    default:
      return "unknown kind";
  }
}

// Holds references to the reader and the stream. Once truncated is set it stays set, so one
// missing field decides the result even when later sections print normally.
struct Dumper {
  const ByteReader& r;
  std::ostream& out;
  bool truncated = false;

  // On false the caller skips the section or stops its loop; the message has been written by then.
  bool need(int64_t offset, int64_t n, const std::string& what) {
    if (r.has(offset, n)) return true;
    out << "  ** " << what << " (" << n << " bytes at " << offset << ") lies past the end of the file\n";
    truncated = true;
    return false;
  }
  // Sixteen bytes to a line, the last line shorter, and nothing for n of 0 or less. The caller
  // vouches for the range.
  void hex_line(int64_t offset, int64_t n) {
    for (int64_t i = 0; i < n; i += 16) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "  @%-6lld", static_cast<long long>(offset + i));
      out << buf;
      for (int64_t j = i; j < i + 16 && j < n; ++j) {
        std::snprintf(buf, sizeof buf, " %02X", r.u8(offset + j));
        out << buf;
      }
      out << "\n";
    }
  }
};

}  // namespace

// Returns 0 when each field looked for lies inside the file. A bad signature or count returns 1 at
// once, while most fields past the end only set truncated and the dump goes on. A record too short
// for v entries is passed over without a message and leaves the result alone.
int dump_package_bytes(const std::vector<uint8_t>& bytes, std::ostream& out) {
  const ByteReader r(bytes);
  Dumper d{r, out};
  out << "file of " << r.size() << " bytes\n";
  if (!d.need(0, 24, "preamble")) return 1;
  const int32_t kind = r.i32(4), cases = r.i32(8), variables_field = r.i32(12), stored_size = r.i32(16),
                n = r.i32(20);
  out << "preamble @0\n";
  out << "  @0  signature " << quoted(r.text(0, 4)) << (r.text(0, 4) == "QEX " ? "" : "  ** not \"QEX \"")
      << "\n";
  out << "  @4  kind " << kind << " (" << kind_name(kind) << ")\n";
  out << "  @8  cases " << cases << "\n";
  out << "  @12 variables " << variables_field << "\n";
  out << "  @16 bytes per value " << stored_size << "\n";
  out << "  @20 directory entries " << n << "\n";
  // Tested after the preamble is printed, so a file of another type still shows its first 24
  // bytes.
  if (r.text(0, 4) != "QEX ") return 1;
  // Must come before the vectors are sized: a negative count would turn into a huge size.
  if (n < 0 || n > 64) {
    out << "  ** directory count out of range\n";
    return 1;
  }
  // Only the low 16 bits count, read as signed: 0x00010005 gives 5, and 0xFFFF gives -1, which the
  // v > 0 tests below shut out.
  const int v = static_cast<int16_t>(variables_field & 0xFFFF);
  const int s = stored_size < 5 ? 4 : stored_size;
  if (!d.need(24, 2 * n, "directory")) return 1;
  out << "directory @24\n";
  std::vector<int64_t> record_at(static_cast<size_t>(n) + 1, 0);
  std::vector<int> lengths(static_cast<size_t>(n), 0);
  // The first record follows the directory directly: with 8 entries that is 24 + 16 = 40.
  int64_t at = 24 + 2 * n;
  for (int i = 0; i < n; ++i) {
    lengths[static_cast<size_t>(i)] = r.i16(24 + 2 * i);
    record_at[static_cast<size_t>(i)] = at;
    out << "  record " << i + 1 << ": " << lengths[static_cast<size_t>(i)] << " bytes";
    // A length of 0 or less takes no room, so the next record begins at the same offset.
    if (lengths[static_cast<size_t>(i)] > 0) {
      out << " @" << at;
      at += lengths[static_cast<size_t>(i)];
    } else {
      out << " (absent)";
    }
    out << "\n";
  }
  const int64_t header_end = at;
  // Records are numbered from 1. One beyond the directory has length 0, so testing length_of first
  // keeps offset_of from indexing outside its vector; keep that order in the conditions below.
  auto length_of = [&](int record) { return record <= n ? lengths[static_cast<size_t>(record - 1)] : 0; };
  auto offset_of = [&](int record) { return record_at[static_cast<size_t>(record - 1)]; };

  // Without an info record these stay 0: the label areas are then empty and the cases carry no
  // name.
  int32_t long_name_size = 0, value_label_size = 0, long_label_size = 0, case_name_length = 0;
  if (length_of(1) >= 20 && d.need(offset_of(1), 20, "info record")) {
    const int64_t o = offset_of(1);
    // The low 16 bits are used for this size and for the case-name length, though the full words
    // are printed below.
    long_name_size = static_cast<int16_t>(r.i32(o));
    value_label_size = r.i32(o + 4);
    long_label_size = r.i32(o + 8);
    case_name_length = static_cast<int16_t>(r.i32(o + 12));
    out << "record 1: info @" << o << "\n";
    out << "  long-name area size " << r.i32(o) << "\n";
    out << "  value-label area size " << value_label_size << "\n";
    out << "  long-label area size " << long_label_size << "\n";
    out << "  case-name length " << r.i32(o + 12) << "\n";
    out << "  word @16 " << r.i16(o + 16) << "\n";
    out << "  word @18 " << r.i16(o + 18) << (kind == KIND_MATRIX ? " (matrix type)" : "") << "\n";
  }
  if (length_of(2) >= 80 && d.need(offset_of(2), 80, "header text"))
    out << "record 2: header text @" << offset_of(2) << "\n  " << quoted(r.text(offset_of(2), 80)) << "\n";

  std::vector<std::string> names;
  if (v > 0 && length_of(3) >= 8 * v && d.need(offset_of(3), 8 * v, "names")) {
    out << "record 3: names @" << offset_of(3) << "\n";
    for (int i = 0; i < v; ++i) {
      names.push_back(r.text(offset_of(3) + 8 * i, 8));
      out << "  V" << i + 1 << " " << quoted(names.back()) << "\n";
    }
  }
  if (v > 0 && length_of(4) >= 2 * v && d.need(offset_of(4), 2 * v, "formats")) {
    out << "record 4: formats (width, decimals) @" << offset_of(4) << "\n";
    for (int i = 0; i < v; ++i)
      out << "  V" << i + 1 << " " << int(r.u8(offset_of(4) + 2 * i)) << " "
          << int(r.u8(offset_of(4) + 2 * i + 1)) << "\n";
  }

  if (kind == KIND_RAW && v > 0) {
    if (length_of(5) >= s * v && d.need(offset_of(5), s * v, "missing-data codes")) {
      out << "record 5: missing-data codes @" << offset_of(5) << "\n";
      for (int i = 0; i < v; ++i)
        out << "  V" << i + 1 << " " << show_real(r, offset_of(5) + s * i, s) << "\n";
    }
    // The zeros stand in when a record is absent; a count of 0 makes the value-label loop skip the
    // variable.
    std::vector<int16_t> counts(static_cast<size_t>(v), 0);
    std::vector<int32_t> label_offsets(static_cast<size_t>(v), 0),
        long_offsets(static_cast<size_t>(v) + 1, 0);
    if (length_of(6) >= 2 * v && d.need(offset_of(6), 2 * v, "value-label counts")) {
      out << "record 6: value-label counts @" << offset_of(6) << "\n";
      for (int i = 0; i < v; ++i) {
        counts[static_cast<size_t>(i)] = r.i16(offset_of(6) + 2 * i);
        out << "  V" << i + 1 << " " << counts[static_cast<size_t>(i)]
            << (counts[static_cast<size_t>(i)] < 0
                    ? " (labels of V" + std::to_string(-counts[static_cast<size_t>(i)]) + ")"
                    : "")
            << "\n";
      }
    }
    if (length_of(7) >= 4 * v && d.need(offset_of(7), 4 * v, "value-label offsets")) {
      out << "record 7: value-label offsets @" << offset_of(7) << "\n";
      for (int i = 0; i < v; ++i) {
        label_offsets[static_cast<size_t>(i)] = r.i32(offset_of(7) + 4 * i);
        out << "  V" << i + 1 << " " << label_offsets[static_cast<size_t>(i)] << "\n";
      }
    }
    if (length_of(8) >= 4 * v + 4 && d.need(offset_of(8), 4 * v + 4, "long-label offsets")) {
      out << "record 8: long-label offsets @" << offset_of(8) << "\n";
      // One entry more than there are variables; the last is printed as "end".
      for (int i = 0; i <= v; ++i) {
        long_offsets[static_cast<size_t>(i)] = r.i32(offset_of(8) + 4 * i);
        out << "  " << (i < v ? "V" + std::to_string(i + 1) : std::string("end")) << " "
            << long_offsets[static_cast<size_t>(i)] << "\n";
      }
    }
    // The three areas follow the header without gaps, and a negative size counts as 0. With the
    // header ending at 300 and sizes 50, 140 and 60, value labels start at 350, long labels at
    // 490, and the end is 550.
    const int64_t long_name_start = header_end;
    const int64_t value_label_start = long_name_start + std::max(long_name_size, 0);
    const int64_t long_label_start = value_label_start + std::max(value_label_size, 0);
    if (long_name_size > 0 && d.need(long_name_start, long_name_size, "long-name area")) {
      out << "long names @" << long_name_start << "\n";
      // An entry is a 2-byte variable number, a length byte and the text, so a name of 10
      // characters takes 13 bytes. The step is at least 3, so the loop ends even on zero bytes.
      for (int64_t o = long_name_start; o + 3 <= long_name_start + long_name_size;) {
        const int length = r.u8(o + 2);
        // The next entry is found only through this length, so there is no going on past one that
        // does not fit.
        if (!d.need(o + 3, length, "long name")) break;
        out << "  @" << o << " V" << r.i16(o) << " " << quoted(r.text(o + 3, length)) << "\n";
        o += length + 3;
      }
    }
    if (value_label_size > 0 && d.need(value_label_start, value_label_size, "value-label area")) {
      out << "value labels @" << value_label_start << "\n";
      for (int i = 0; i < v; ++i) {
        // Variables that borrow labels have a negative count and are skipped, so shared labels
        // print once, under their owner.
        if (counts[static_cast<size_t>(i)] <= 0) continue;
        out << "  V" << i + 1 << ":\n";
        for (int k = 0; k < counts[static_cast<size_t>(i)]; ++k) {
          // A label takes 14 bytes: a 4-byte value, 8 characters and a 2-byte offset. For an area
          // offset of 28, the third label (k = 2) lies 56 bytes into the area.
          const int64_t o = value_label_start + label_offsets[static_cast<size_t>(i)] + 14 * k;
          if (!d.need(o, 14, "value label")) break;
          const int16_t long_at = r.i16(o + 12);
          // The value is a 4-byte float here even when the cases hold doubles, hence the fixed 4
          // instead of s.
          out << "    @" << o << " " << show_real(r, o, 4) << " " << quoted(r.text(o + 4, 8));
          // 0 is a valid offset, the variable's first long label; only a negative one means none.
          if (long_at >= 0) {
            const int64_t lo = long_label_start + long_offsets[static_cast<size_t>(i)] + long_at;
            // Two steps, because the length byte at lo + 4 must itself lie in the file before it
            // can size the second test.
            if (d.need(lo, 5, "long label") && d.need(lo + 5, r.u8(lo + 4), "long label"))
              out << " long @" << lo << " " << quoted(r.text(lo + 5, r.u8(lo + 4)));
          }
          out << "\n";
        }
      }
    }
    if (long_label_size > 0 && d.need(long_label_start, long_label_size, "long-label area")) {
      out << "long labels @" << long_label_start << "\n";
      // Walks the area from its start without using the offsets, so entries that no value label
      // points to appear as well.
      for (int64_t o = long_label_start; o + 5 <= long_label_start + long_label_size;) {
        const int length = r.u8(o + 4);
        if (!d.need(o + 5, length, "long label")) break;
        char head[24];
        std::snprintf(head, sizeof head, "%02X%02X%02X%02X", r.u8(o), r.u8(o + 1), r.u8(o + 2), r.u8(o + 3));
        out << "  @" << o << " [" << head << "] " << quoted(r.text(o + 5, length)) << "\n";
        o += length + 5;
      }
    }
    const int64_t end = long_label_start + std::max(long_label_size, 0);
    // Data begins at the next multiple of 512: an end of 550 gives 1024, and an end of exactly 512
    // stays 512.
    const int64_t data_start = (end + 511) / 512 * 512;
    // A case is its name followed by v values: a name of 8 and three 4-byte values make 20 bytes.
    const int64_t record = std::max(case_name_length, 0) + int64_t{v} * s;
    out << "data start " << data_start << ", case record " << record << " bytes\n";
    for (int32_t k = 0; k < cases; ++k) {
      const int64_t o = data_start + k * record;
      // Once a case does not fit, no later one can, so a single message is enough.
      if (!d.need(o, record, "case " + std::to_string(k + 1))) break;
      out << "  case " << k + 1 << " @" << o;
      if (case_name_length > 0) out << " " << quoted(r.text(o, case_name_length));
      for (int i = 0; i < v; ++i) out << " " << show_real(r, o + case_name_length + s * i, s);
      out << "\n";
    }
    if (r.size() > data_start + int64_t{cases} * record)
      out << "  (" << r.size() - data_start - int64_t{cases} * record << " bytes after the last case)\n";
  } else if (kind == KIND_MATRIX && v > 0) {
    if (length_of(5) >= 2 * v && d.need(offset_of(5), 2 * v, "source variables")) {
      out << "record 5: source variables @" << offset_of(5) << "\n";
      for (int i = 0; i < v; ++i) out << "  V" << i + 1 << " " << r.i16(offset_of(5) + 2 * i) << "\n";
    }
    if (length_of(6) >= s * v && d.need(offset_of(6), s * v, "means")) {
      out << "record 6: means @" << offset_of(6) << "\n";
      for (int i = 0; i < v; ++i)
        out << "  V" << i + 1 << " " << show_real(r, offset_of(6) + s * i, s) << "\n";
    }
    // A matrix has no label areas, so its data is aligned directly from the end of the header
    // records.
    const int64_t data_start = (header_end + 511) / 512 * 512;
    out << "data start " << data_start << ": lower triangle with diagonal, " << int64_t{v} * (v + 1) / 2
        << " values\n";
    int64_t o = data_start;
    // Row i holds i values and o runs on from row to row, so four variables give 1 + 2 + 3 + 4 =
    // 10 values. Each row is checked as a whole before it is read.
    for (int i = 1; i <= v; ++i) {
      if (!d.need(o, int64_t{i} * s, "row " + std::to_string(i))) break;
      out << "  row " << i << ":";
      for (int j = 1; j <= i; ++j, o += s) out << " " << show_real(r, o, s);
      out << "\n";
    }
    // After a break o still stands at the row that did not fit, and the bytes left there are not
    // behind the triangle.
    if (r.size() > o && !d.truncated) out << "  (" << r.size() - o << " bytes after the triangle)\n";
  } else if (kind == KIND_SELECTION) {
    const int64_t data_start = (header_end + 511) / 512 * 512;
    out << "data start " << data_start << ": stored condition\n";
    if (!d.need(data_start, 10, "condition head")) return 1;
    const int64_t o = data_start;
    // Both counts are stored with an offset: 1003 means two constants and 1001 none; a code length
    // of 4 means three words.
    const int constants = r.i16(o + 4) - 1001, code = r.i16(o + 6) - 1;
    out << "  @" << o << " unsaved " << int(r.u8(o)) << "\n";
    out << "  @" << o + 2 << " include " << int(r.u8(o + 2))
        << (r.u8(o + 2) ? " (Include if)" : " (Exclude if)") << "\n";
    out << "  @" << o + 3 << " mark " << quoted(r.text(o + 3, 1)) << "\n";
    out << "  @" << o + 4 << " constant count " << r.i16(o + 4) << " (" << constants << " constants)\n";
    out << "  @" << o + 6 << " code length " << r.i16(o + 6) << " (" << code << " words)\n";
    out << "  @" << o + 8 << " word " << r.i16(o + 8) << "\n";
    int64_t p = o + 10;
    // The two counts place everything that follows, so the dump stops here when they are out of
    // range.
    if (constants < 0 || constants > 152 || code < 0 || code > 151) {
      out << "  ** counts out of range\n";
      return 1;
    }
    for (int k = 1; k <= constants; ++k, p += s) {
      if (!d.need(p, s, "constant")) return 1;
      out << "  @" << p << " constant " << k << " " << show_real(r, p, s) << "\n";
    }
    // The order is fixed by the code words: -1 is the first entry and -9 the last, so -8 picks
    // index 7, AND.
    static const char* const words[] = {"=", "<", ">", "#", "<=", ">=", "NOT", "AND", "OR"};
    if (code > 0) {
      out << "  @" << p << " code:";
      for (int k = 0; k < code; ++k, p += 2) {
        if (!d.need(p, 2, "code word")) return 1;
        const int16_t w = r.i16(p);
        // 0 to 1000 is a variable number, and above that a constant counted from 1001, so 1002
        // prints as C2. Words below -9 are shown with a question mark.
        if (w >= 0 && w <= 1000)
          out << " V" << w;
        else if (w > 1000)
          out << " C" << w - 1000;
        else if (w >= -9)
          out << " " << words[-w - 1];
        else
          out << " ?" << w;
      }
      out << "\n";
    }
    // The text has a fixed 152 bytes, so whatever lies behind it is counted as extra.
    if (d.need(p, 152, "condition text")) {
      out << "  @" << p << " text " << quoted(r.text(p, 152)) << "\n";
      p += 152;
      if (r.size() > p) out << "  (" << r.size() - p << " bytes after the condition)\n";
    }
  } else {
    const int64_t data_start = (header_end + 511) / 512 * 512;
    // Matched to no known layout, the records after the first two are shown as plain bytes, and so
    // is the data up to the end of the file.
    for (int i = 3; i <= n; ++i)
      if (lengths[static_cast<size_t>(i - 1)] > 0 &&
          d.need(offset_of(i), lengths[static_cast<size_t>(i - 1)], "record")) {
        out << "record " << i << " @" << offset_of(i) << "\n";
        d.hex_line(offset_of(i), lengths[static_cast<size_t>(i - 1)]);
      }
    out << "data start " << data_start << "\n";
    if (r.size() > data_start) d.hex_line(data_start, r.size() - data_start);
  }
  return d.truncated ? 1 : 0;
}

}  // namespace mkdata
