/*
 * Builds raw data, matrix and condition files as byte vectors in memory and leaves storing them to
 * the caller. Each encoder checks its description, writes the preamble with a directory of record
 * lengths, then the header records in directory order, fills up with zeros to a multiple of 512
 * bytes and adds the body. The directory precedes the records, so its lengths are worked out
 * separately and must change together with the writes they describe. A failed check throws, and
 * the partly filled writer is dropped with it.
 */
#include "tools/mkdata/package_encoder.h"

#include <cstring>
#include <stdexcept>

namespace mkdata {

namespace {

// Little-endian bytes, appended in file order.
class ByteWriter {
 public:
  void u8(uint8_t v) { bytes_.push_back(v); }
  void i16(int16_t v) { little(static_cast<uint16_t>(v), 2); }
  void i32(int32_t v) { little(static_cast<uint32_t>(v), 4); }
  void f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    little(bits, 4);
  }
  void f64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    little(bits, 8);
  }
  // The marker test comes first, so that either size gets nothing but FF bytes. Other values keep
  // all 8 bytes or are rounded to a 4-byte float.
  void real(double v, int size) {
    if (is_all_ones_marker(v))
      little(~uint64_t{0}, size);
    else if (size == 8)
      f64(v);
    else
      f32(static_cast<float>(v));
  }
  // A fixed-length text, cut or padded with blanks.
  void text(const std::string& s, size_t n) {
    for (size_t i = 0; i < n; ++i) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : ' ');
  }
  void zeros_to(size_t offset) {
    while (bytes_.size() < offset) u8(0);
  }
  void append(const std::vector<uint8_t>& more) { bytes_.insert(bytes_.end(), more.begin(), more.end()); }
  size_t size() const { return bytes_.size(); }
  std::vector<uint8_t> take() { return std::move(bytes_); }

 private:
  // Lowest byte first: 20 in two bytes becomes 14 00 in hex. Callers cast to the unsigned type of
  // the same width, so -1 as an i16 arrives as 65535 and gives FF FF.
  void little(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  std::vector<uint8_t> bytes_;
};

void check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

// The limit of 300 also keeps the directory lengths within 16 bits: the longest record, 300 values
// of 8 bytes, takes 2400.
void check_common(size_t variables, int value_size) {
  check(variables >= 1, "a file needs at least one variable");
  check(variables <= 300, "a file holds at most 300 variables");
  check(value_size == 4 || value_size == 8, "values are 4 or 8 bytes");
}

void preamble(ByteWriter& out, int32_t kind, int32_t cases, int32_t variables, int32_t value_size,
              const std::vector<int16_t>& directory) {
  out.text("QEX ", 4);
  out.i32(kind);
  out.i32(cases);
  out.i32(variables);
  out.i32(value_size);
  out.i32(static_cast<int32_t>(directory.size()));
  for (int16_t length : directory) out.i16(length);
}

// Rounds up by integer division: 162 gives 512, 513 gives 1024, and an exact 512 stays, so no
// empty block is added.
size_t next_block(size_t offset) {
  return (offset + 511) / 512 * 512;
}

}  // namespace

double all_ones_marker() {
  const uint64_t bits = ~uint64_t{0};
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

// Compares bits because the marker is a NaN, which is unequal even to itself; NaNs with other bits
// do not count.
bool is_all_ones_marker(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  return bits == ~uint64_t{0};
}

// The label areas are built first, in writers of their own, because their sizes and the offsets
// into them go into header records that stand before them in the file.
std::vector<uint8_t> encode_raw_file(const RawSpec& spec) {
  const size_t v = spec.names.size();
  const int s = spec.value_size;
  check_common(v, s);
  check(spec.case_name_length >= 0 && spec.case_name_length <= 20, "case names are at most 20 characters");
  const int vi = static_cast<int>(v);

  // Long names: variable number, length byte, the name.
  ByteWriter long_names;
  for (size_t i = 0; i < v; ++i) {
    const std::string& name = i < spec.long_names.size() ? spec.long_names[i] : std::string();
    if (name.empty()) continue;
    check(name.size() <= 40,
          "long name of variable " + std::to_string(i + 1) + " is longer than 40 characters");
    long_names.i16(static_cast<int16_t>(i + 1));
    long_names.u8(static_cast<uint8_t>(name.size()));
    long_names.text(name, name.size());
  }

  // Value labels and long labels, one block per variable.
  ByteWriter value_labels, long_labels;
  // Above 0 this is the number of the variable's own labels, 0 means none, and a negative count
  // names the variable whose labels are used: -1 for the first.
  std::vector<int16_t> counts(v, 0);
  // long_offsets has one entry more than there are variables. The last holds the end of the area,
  // so the block of variable i runs from entry i to entry i + 1, and is empty when the two are
  // equal.
  std::vector<int32_t> label_offsets(v, 0), long_offsets(v + 1, 0);
  bool any_long = false;
  for (size_t i = 0; i < v; ++i) {
    long_offsets[i] = static_cast<int32_t>(long_labels.size());
    label_offsets[i] = static_cast<int32_t>(value_labels.size());
    const int other = i < spec.uses_labels_of.size() ? spec.uses_labels_of[i] : 0;
    if (other != 0) {
      check(other >= 1 && other <= vi && other != static_cast<int>(i + 1),
            "variable " + std::to_string(i + 1) + " cannot use the labels of variable " +
                std::to_string(other));
      // Labels given for this variable itself are passed over. Its label offset is replaced after
      // the loop, when the blocks of later variables are placed too.
      counts[i] = static_cast<int16_t>(-other);
      continue;
    }
    if (i >= spec.labels.size()) continue;
    const auto& labels = spec.labels[i];
    counts[i] = static_cast<int16_t>(labels.size());
    const int32_t block_start = static_cast<int32_t>(long_labels.size());
    for (const ValueLabel& label : labels) {
      value_labels.f32(label.code);
      value_labels.text(label.label, 8);
      if (label.long_label.empty()) {
        // -1 and not 0, because 0 is the place of the block's first long label.
        value_labels.i16(-1);
      } else {
        check(label.long_label.size() <= 40, "long labels are at most 40 characters");
        any_long = true;
        // Counted from the start of this variable's block, not of the whole area. A first long
        // label of 4 characters takes 4 + 1 + 4 bytes, so the second gets 9.
        value_labels.i16(static_cast<int16_t>(static_cast<int32_t>(long_labels.size()) - block_start));
        long_labels.i32(0);  // four bytes no reader interprets
        long_labels.u8(static_cast<uint8_t>(label.long_label.size()));
        long_labels.text(label.long_label, label.long_label.size());
      }
    }
  }
  // Variables that use another's labels point at its block.
  for (size_t i = 0; i < v; ++i)
    if (counts[i] < 0) label_offsets[i] = label_offsets[static_cast<size_t>(-counts[i] - 1)];
  long_offsets[v] = static_cast<int32_t>(long_labels.size());
  const bool with_labels = value_labels.size() > 0;
  check(with_labels || !any_long, "long labels need value labels");

  // Lengths in the order of the writes below: fixed fields, header text, names, formats, missing
  // codes. Two variables of 4 bytes give 20, 80, 16, 4, 8.
  std::vector<int16_t> directory = {20, 80, static_cast<int16_t>(8 * vi), static_cast<int16_t>(2 * vi),
                                    static_cast<int16_t>(s * vi)};
  // The same two conditions must guard the matching writes further down, or the directory would no
  // longer describe the records.
  if (with_labels) {
    directory.push_back(static_cast<int16_t>(2 * vi));
    directory.push_back(static_cast<int16_t>(4 * vi));
    if (any_long) directory.push_back(static_cast<int16_t>(4 * vi + 4));
  }

  ByteWriter out;
  preamble(out, KIND_RAW, static_cast<int32_t>(spec.cases.size()), vi, s, directory);
  // The sizes must be read here, before take() moves the bytes out of the writers.
  out.i32(static_cast<int32_t>(long_names.size()));
  out.i32(static_cast<int32_t>(value_labels.size()));
  out.i32(any_long ? static_cast<int32_t>(long_labels.size()) : 0);
  out.i32(spec.case_name_length);
  out.i16(0);
  out.i16(0);
  out.text(spec.header, 80);
  for (const std::string& name : spec.names) out.text(name, 8);
  for (size_t i = 0; i < v; ++i) {
    const auto format = i < spec.formats.size() ? spec.formats[i] : std::pair<int, int>{6, 3};
    out.u8(static_cast<uint8_t>(format.first));
    out.u8(static_cast<uint8_t>(format.second));
  }
  // Missing codes have no default, unlike the formats, which fall back to 6 and 3: at() throws
  // when the list is too short.
  for (size_t i = 0; i < v; ++i) out.real(spec.missing_codes.at(i), s);
  if (with_labels) {
    for (int16_t count : counts) out.i16(count);
    for (int32_t offset : label_offsets) out.i32(offset);
    if (any_long)
      for (int32_t offset : long_offsets) out.i32(offset);
  }
  out.append(long_names.take());
  out.append(value_labels.take());
  if (any_long) out.append(long_labels.take());
  out.zeros_to(next_block(out.size()));

  // Cases have a fixed length without padding between them: 8 name characters and two 4-byte
  // values make 16 bytes.
  for (size_t k = 0; k < spec.cases.size(); ++k) {
    if (spec.case_name_length > 0)
      out.text(k < spec.case_names.size() ? spec.case_names[k] : "",
               static_cast<size_t>(spec.case_name_length));
    check(spec.cases[k].size() == v, "case " + std::to_string(k + 1) + " has the wrong number of values");
    for (double value : spec.cases[k]) out.real(value, s);
  }
  return out.take();
}

// Lays out its header like a raw file's, but with a record of sources before the means and no
// label areas. Three variables need 3 * 4 / 2 = 6 values, the triangle with its diagonal.
std::vector<uint8_t> encode_matrix_file(const MatrixSpec& spec) {
  const size_t m = spec.names.size();
  const int s = spec.value_size;
  check_common(m, s);
  check(spec.packed.size() == m * (m + 1) / 2, "the matrix needs m(m + 1)/2 values");
  const int mi = static_cast<int>(m);
  const std::vector<int16_t> directory = {20,
                                          80,
                                          static_cast<int16_t>(8 * mi),
                                          static_cast<int16_t>(2 * mi),
                                          static_cast<int16_t>(2 * mi),
                                          static_cast<int16_t>(s * mi)};
  ByteWriter out;
  preamble(out, KIND_MATRIX, spec.cases, mi, s, directory);
  for (int i = 0; i < 4; ++i) out.i32(0);
  out.i16(0);
  out.i16(spec.type);
  out.text(spec.header, 80);
  for (const std::string& name : spec.names) out.text(name, 8);
  for (size_t i = 0; i < m; ++i) {
    out.u8(6);
    out.u8(3);
  }
  for (size_t i = 0; i < m; ++i)
    out.i16(i < spec.sources.size() ? spec.sources[i] : static_cast<int16_t>(i + 1));
  for (size_t i = 0; i < m; ++i) out.real(i < spec.means.size() ? spec.means[i] : 0.0, s);
  out.zeros_to(next_block(out.size()));
  for (double value : spec.packed) out.real(value, s);
  return out.take();
}

// No record depends on the number of variables, so the directory has two entries and the header
// ends at 24 + 4 + 20 + 80 = 128 before it is filled up to 512.
std::vector<uint8_t> encode_condition_file(const ConditionSpec& spec) {
  check(spec.value_size == 4 || spec.value_size == 8, "values are 4 or 8 bytes");
  check(spec.text.size() <= 152, "a condition is at most 152 characters");
  ByteWriter out;
  preamble(out, KIND_SELECTION, spec.cases, spec.variables, spec.value_size, {20, 80});
  for (int i = 0; i < 20; ++i) out.u8(0);
  out.text(spec.header, 80);
  out.zeros_to(next_block(out.size()));
  // The condition as typed, not yet compiled: the "?" mark makes the condition
  // editor compile it when it first sees it; until then there are no constants
  // (count 1001) and no code (length 1).
  out.u8(0);  // not unsaved
  out.u8(0);
  out.u8(spec.include ? 1 : 0);
  out.u8('?');
  out.i16(1001);
  out.i16(1);
  out.i16(0);
  // Blanks fill the text, so the body is 4 + 6 + 152 = 162 bytes whatever the length of the
  // condition.
  out.text(spec.text, 152);
  return out.take();
}

}  // namespace mkdata
