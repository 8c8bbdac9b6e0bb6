// qex_mkdata: makes the package's data, matrix and condition files from CSV and
// lists any package file field by field, with an encoder of its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/mkdata/csv_table.h"
#include "tools/mkdata/package_dump.h"
#include "tools/mkdata/package_encoder.h"
#include "tools/mkdata/package_verdict.h"

namespace mkdata {
namespace {

// main prints this to cerr with status 2 when the command is absent or unknown, and to cout with
// status 0 for --help. The defaults quoted here are set in the make_ functions, so the two must
// change together.
constexpr const char* kUsage =
    "usage:\n"
    "  qex_mkdata raw [options] DATA.csv OUT\n"
    "      a header row of variable names (NAME=long name, or a name longer than 8\n"
    "      characters, keeps a long name), then one row per case; an empty cell is\n"
    "      the variable's missing-data code, a cell \"*\" the all-ones missing-data marker\n"
    "      --double              8-byte values (default 4)\n"
    "      --case-names          the first column holds the case names\n"
    "      --case-name-length L  case-name length (default the longest name, at most 20)\n"
    "      --missing CODE[,...]  missing-data code, one for all or one per variable (default -9999)\n"
    "      --format W.D[,...]    display width and decimals (default 6.3)\n"
    "      --labels LABELS.csv   value labels: variable,value,label[,long label]\n"
    "                            or variable,=OTHER to use the labels of another variable\n"
    "      --header TEXT         the file's header text (80 characters)\n"
    "  qex_mkdata matrix --type T [options] MATRIX.csv OUT\n"
    "      a header row of names, then the rows of a square or lower-triangle matrix,\n"
    "      then optional rows \"mean,...\", \"sd,...\" (put into the diagonal of a\n"
    "      correlation or cross-product matrix) and \"source,...\" (source variables)\n"
    "      --type T              1 correlation, 2 cross-product, 3 similarity, 4 dissimilarity\n"
    "      --cases N             number of cases the matrix rests on (default 0)\n"
    "      --double              8-byte values (default 4)\n"
    "      --header TEXT\n"
    "  qex_mkdata condition [options] TEXT OUT\n"
    "      a stored case-selection condition as typed (compiled when the condition\n"
    "      editor first sees it)\n"
    "      --data FILE           take cases, variables and value size from this data file\n"
    "      --cases N --variables N --double   or give them\n"
    "      --exclude             \"Exclude if:\" (default \"Include if:\")\n"
    "      --header TEXT\n"
    "  qex_mkdata dump FILE\n"
    "      every field, then the verdict of the system's reader (status 1 when it refuses)\n";

// main catches the exception, prints the message after the program's name and returns status 1.
// Being noreturn, it lets variable_index end in it without a return value.
[[noreturn]] void fail(const std::string& message) {
  throw std::runtime_error(message);
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// strtod must consume the whole cell: "12.5" passes, "12.5x" leaves end on the x and fails. An
// empty cell would leave end on the NUL too, so it is tested by itself. ERANGE stops 1e400, and
// isfinite stops the words inf and nan, which strtod accepts.
double parse_real(const std::string& cell, const std::string& where) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(cell.c_str(), &end);
  if (cell.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
    fail(where + ": \"" + cell + "\" is not a number");
  return v;
}

// The same whole-cell test as parse_real, in base 10, so "010" is ten and "12.0" fails at the
// point. The result is a long; callers that store a narrower type convert it themselves.
long parse_integer(const std::string& cell, const std::string& where) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(cell.c_str(), &end, 10);
  if (cell.empty() || *end != '\0' || errno == ERANGE)
    fail(where + ": \"" + cell + "\" is not a whole number");
  return v;
}

// Keeps empty parts: "1,,2" gives three and an empty string gives one, so the count that callers
// compare with the number of variables is the number of commas plus one.
std::vector<std::string> split_list(const std::string& s) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = s.find(',', start);
    parts.push_back(s.substr(start, comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

std::string where(const std::string& path, const CsvRow& row) {
  return path + " line " + std::to_string(row.line);
}

// Options and the positional arguments of a command.
struct Arguments {
  std::map<std::string, std::string> options;
  std::vector<std::string> flags;
  std::vector<std::string> positional;

  bool flag(const std::string& name) const {
    return std::find(flags.begin(), flags.end(), name) != flags.end();
  }
  // Null means the option was not given, which callers use to keep a default. The pointer leads
  // into the map, so it holds as long as the Arguments object does.
  const std::string* option(const std::string& name) const {
    auto it = options.find(name);
    return it == options.end() ? nullptr : &it->second;
  }
};

// Sorts argv from index first onwards; the commands pass 2, past the program and command names.
// Options and positional arguments may be mixed in any order, and a "--" name in neither list is
// refused. A single dash makes no option: "-5" is positional.
Arguments parse_arguments(int argc, char** argv, int first, const std::vector<std::string>& valued,
                          const std::vector<std::string>& plain) {
  Arguments args;
  for (int i = first; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--", 0) == 0) {
      if (std::find(valued.begin(), valued.end(), a) != valued.end()) {
        if (i + 1 >= argc) fail(a + " needs a value");
        args.options[a] = argv[++i];
      } else if (std::find(plain.begin(), plain.end(), a) != plain.end()) {
        args.flags.push_back(a);
      } else {
        fail("unknown option " + a);
      }
    } else {
      args.positional.push_back(a);
    }
  }
  return args;
}

// Writes the file under a temporary name beside it and renames it into place,
// so that a failed run leaves no half-written file under the name.
void write_output(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The temporary file goes into the target's directory because rename works only within one file
  // system. For "out/a.dat" dir is "out"; for "/a.dat" it is empty and temp starts with "/".
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string temp = dir + "/.qex_mkdata.XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) fail(path + ": cannot be written (" + std::strerror(errno) + ")");
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      // errno is saved first, since close and unlink may overwrite it before the message is built.
      const int e = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      fail(path + ": cannot be written (" + std::strerror(e) + ")");
    }
    done += static_cast<size_t>(n);
  }
  // mkstemp makes the file private; give it the mode a new file would get.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  // Close comes before rename because an error in storing the data may be reported as late as
  // close; the rename is then skipped and a file already under that name stays as it was.
  if (::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
    const int e = errno;
    ::unlink(temp.c_str());
    fail(path + ": cannot be written (" + std::strerror(e) + ")");
  }
}

std::vector<uint8_t> read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(path + ": cannot be read");
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// "NAME=long name", or a name of more than 8 characters that is kept as the long name.
void split_name(const std::string& cell, std::string& short_name, std::string& long_name,
                const std::string& at) {
  // "INCOME=Household income" gives INCOME and the rest; "Temperature" has 11 characters and gives
  // Temperat with the whole word as long name; "AGE" leaves the long name empty. The left side of
  // "=" is not cut, so one that is too long is refused below.
  const size_t eq = cell.find('=');
  if (eq != std::string::npos) {
    short_name = cell.substr(0, eq);
    long_name = cell.substr(eq + 1);
  } else {
    short_name = cell.substr(0, 8);
    long_name = cell.size() > 8 ? cell : std::string();
  }
  if (short_name.empty() || short_name.size() > 8)
    fail(at + ": variable name \"" + short_name + "\" must have 1 to 8 characters");
  if (long_name.size() > 40) fail(at + ": long name \"" + long_name + "\" is longer than 40 characters");
}

// Resolves a reference from the label file to a zero-based index. Digits are a one-based number
// and are tried first, so "3" gives 2 even if a variable is named 3. Otherwise short and long
// names are compared without regard to case, and the first match in column order wins.
int variable_index(const RawSpec& spec, const std::string& ref, const std::string& at) {
  char* end = nullptr;
  const long number = std::strtol(ref.c_str(), &end, 10);
  if (!ref.empty() && *end == '\0') {
    if (number < 1 || number > static_cast<long>(spec.names.size())) fail(at + ": no variable " + ref);
    return static_cast<int>(number - 1);
  }
  for (size_t i = 0; i < spec.names.size(); ++i)
    if (upper(spec.names[i]) == upper(ref) ||
        (!spec.long_names[i].empty() && upper(spec.long_names[i]) == upper(ref)))
      return static_cast<int>(i);
  fail(at + ": no variable named \"" + ref + "\"");
}

// Needs spec.names and spec.long_names filled, since references are resolved against them. Rows
// for one variable may be scattered; each label is appended to that variable's list in file order.
void read_labels(RawSpec& spec, const std::string& path) {
  const auto rows = read_csv_file(path);
  spec.labels.assign(spec.names.size(), {});
  spec.uses_labels_of.assign(spec.names.size(), 0);
  for (size_t k = 0; k < rows.size(); ++k) {
    const CsvRow& row = rows[k];
    const std::string at = where(path, row);
    if (row.cells.size() < 2) fail(at + ": a label row needs a variable and a value");
    const std::string& value = row.cells[1];
    // The first row is a header when its second cell begins like neither a number nor a reference:
    // "value" is skipped, while "1", "-1", ".5" and "=AGE" are data. In later rows such a cell
    // reaches parse_real and fails.
    if (k == 0 && !value.empty() && value[0] != '=' && value[0] != '-' && value[0] != '.' &&
        !std::isdigit(static_cast<unsigned char>(value[0])))
      continue;  // a header row
    const int var = variable_index(spec, row.cells[0], at);
    if (!value.empty() && value[0] == '=') {
      // The index is zero-based and the stored reference one-based, with 0 left for none: "=AGE"
      // with AGE as the second variable gives 1 and stores 2.
      spec.uses_labels_of[static_cast<size_t>(var)] = variable_index(spec, value.substr(1), at) + 1;
      continue;
    }
    if (row.cells.size() < 3) fail(at + ": a label row needs a label");
    ValueLabel label;
    label.code = static_cast<float>(parse_real(value, at));
    label.label = row.cells[2];
    if (label.label.size() > 8) fail(at + ": label \"" + label.label + "\" is longer than 8 characters");
    if (row.cells.size() > 3) label.long_label = row.cells[3];
    if (label.long_label.size() > 40) fail(at + ": long label is longer than 40 characters");
    spec.labels[static_cast<size_t>(var)].push_back(label);
  }
}

// Builds the RawSpec in an order that matters: names first, as their count sizes the per-variable
// lists; missing codes before the cases, as empty cells are replaced by them; labels after the
// names they look up. OUT is written after the checks here have passed.
int make_raw(int argc, char** argv) {
  const Arguments args =
      parse_arguments(argc, argv, 2, {"--case-name-length", "--missing", "--format", "--labels", "--header"},
                      {"--double", "--case-names"});
  if (args.positional.size() != 2) fail("raw needs DATA.csv and OUT");
  const std::string& path = args.positional[0];
  const auto rows = read_csv_file(path);
  if (rows.empty()) fail(path + ": no header row");
  RawSpec spec;
  spec.value_size = args.flag("--double") ? 8 : 4;
  const bool with_names = args.flag("--case-names");
  const size_t first = with_names ? 1 : 0;
  const CsvRow& head = rows[0];
  if (head.cells.size() <= first) fail(where(path, head) + ": no variables");
  for (size_t c = first; c < head.cells.size(); ++c) {
    std::string short_name, long_name;
    split_name(head.cells[c], short_name, long_name, where(path, head));
    spec.names.push_back(short_name);
    spec.long_names.push_back(long_name);
  }
  const size_t v = spec.names.size();

  spec.missing_codes.assign(v, -9999.0);
  if (const std::string* m = args.option("--missing")) {
    const auto parts = split_list(*m);
    // One code serves all variables; otherwise the count must match. With three variables, "-1"
    // and "-1,-2,-3" pass and "-1,-2" fails.
    if (parts.size() != 1 && parts.size() != v) fail("--missing needs one code or one per variable");
    for (size_t i = 0; i < v; ++i)
      spec.missing_codes[i] = parse_real(parts[parts.size() == 1 ? 0 : i], "--missing");
  }
  spec.formats.assign(v, {6, 3});
  if (const std::string* f = args.option("--format")) {
    const auto parts = split_list(*f);
    if (parts.size() != 1 && parts.size() != v) fail("--format needs one format or one per variable");
    for (size_t i = 0; i < v; ++i) {
      const std::string& p = parts[parts.size() == 1 ? 0 : i];
      const size_t dot = p.find('.');
      if (dot == std::string::npos) fail("--format: \"" + p + "\" is not W.D");
      const long w = parse_integer(p.substr(0, dot), "--format"),
                 d = parse_integer(p.substr(dot + 1), "--format");
      if (w < 0 || w > 255 || d < 0 || d > 255) fail("--format: \"" + p + "\" is out of range");
      spec.formats[i] = {static_cast<int>(w), static_cast<int>(d)};
    }
  }
  if (const std::string* h = args.option("--header")) spec.header = *h;

  size_t longest = 0;
  for (size_t r = 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    const std::string at = where(path, row);
    if (row.cells.size() != v + first)
      fail(at + ": " + std::to_string(row.cells.size()) + " cells where " + std::to_string(v + first) +
           " are expected");
    if (with_names) {
      spec.case_names.push_back(row.cells[0]);
      longest = std::max(longest, row.cells[0].size());
    }
    std::vector<double> values(v);
    for (size_t i = 0; i < v; ++i) {
      const std::string& cell = row.cells[i + first];
      values[i] = cell.empty()  ? spec.missing_codes[i]
                  : cell == "*" ? all_ones_marker()
                                : parse_real(cell, at);
    }
    spec.cases.push_back(values);
  }
  if (with_names) {
    if (const std::string* l = args.option("--case-name-length")) {
      spec.case_name_length = static_cast<int>(parse_integer(*l, "--case-name-length"));
    } else {
      if (longest > 20) fail(path + ": case names are at most 20 characters (or give --case-name-length)");
      // With no cases, or with empty names throughout, longest is 0 and the length becomes 1, the
      // least that the range test below admits.
      spec.case_name_length = static_cast<int>(std::max<size_t>(longest, 1));
    }
    if (spec.case_name_length < 1 || spec.case_name_length > 20) fail("--case-name-length must be 1 to 20");
  }
  if (const std::string* labels = args.option("--labels")) read_labels(spec, *labels);
  write_output(args.positional[1], encode_raw_file(spec));
  return 0;
}

int make_matrix(int argc, char** argv) {
  const Arguments args = parse_arguments(argc, argv, 2, {"--type", "--cases", "--header"}, {"--double"});
  if (args.positional.size() != 2) fail("matrix needs MATRIX.csv and OUT");
  const std::string* type = args.option("--type");
  if (type == nullptr) fail("matrix needs --type");
  MatrixSpec spec;
  spec.type = static_cast<int16_t>(parse_integer(*type, "--type"));
  if (spec.type < 1 || spec.type > 4) fail("--type must be 1 to 4");
  spec.value_size = args.flag("--double") ? 8 : 4;
  if (const std::string* c = args.option("--cases"))
    spec.cases = static_cast<int32_t>(parse_integer(*c, "--cases"));
  if (const std::string* h = args.option("--header")) spec.header = *h;

  const std::string& path = args.positional[0];
  const auto rows = read_csv_file(path);
  if (rows.empty()) fail(path + ": no header row");
  for (const std::string& cell : rows[0].cells) {
    if (cell.empty() || cell.size() > 8) fail(where(path, rows[0]) + ": names must have 1 to 8 characters");
    spec.names.push_back(cell);
  }
  const size_t m = spec.names.size();
  if (rows.size() < m + 1) fail(path + ": " + std::to_string(m) + " matrix rows are needed");
  std::vector<std::vector<double>> full(m, std::vector<double>(m, 0.0));
  std::vector<bool> square(m, false);
  for (size_t i = 0; i < m; ++i) {
    const CsvRow& row = rows[i + 1];
    const std::string at = where(path, row);
    // With m = 3, row 2 may hold 2 or 3 values. The two layouts may be mixed from row to row, as
    // each row is judged by its own length.
    if (row.cells.size() != i + 1 && row.cells.size() != m)
      fail(at + ": row " + std::to_string(i + 1) + " needs " + std::to_string(i + 1) +
           " (lower triangle) or " + std::to_string(m) + " (square) values");
    // The last row has m values in both layouts and nothing right of the diagonal, so it is not
    // marked for the symmetry test.
    square[i] = row.cells.size() == m && m > i + 1;
    for (size_t j = 0; j < row.cells.size(); ++j) full[i][j] = parse_real(row.cells[j], at);
  }
  // The mirror value full[j][i] is present in either layout, as row j holds at least j + 1 values,
  // so a square row can be tested against triangular ones. The tolerance is 1e-9 for sizes up to 1
  // and relative above that: 1e-6 for a value of 1000.
  for (size_t i = 0; i < m; ++i)
    for (size_t j = i + 1; j < m; ++j)
      if (square[i] && std::fabs(full[i][j] - full[j][i]) > 1e-9 * std::max(1.0, std::fabs(full[j][i])))
        fail(path + ": the matrix is not symmetric at row " + std::to_string(i + 1) + ", column " +
             std::to_string(j + 1));

  for (size_t r = m + 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    const std::string at = where(path, row);
    if (row.cells.size() != m + 1)
      fail(at + ": \"" + row.cells[0] + "\" needs " + std::to_string(m) + " values");
    const std::string key = upper(row.cells[0]);
    std::vector<double> values;
    for (size_t j = 1; j <= m; ++j) values.push_back(parse_real(row.cells[j], at));
    if (key == "MEAN" || key == "MEANS") {
      spec.means = values;
    } else if (key == "SD") {
      // The sd values replace the diagonal that was read, so this must run before the lower
      // triangle is packed below.
      if (spec.type <= 2)
        for (size_t i = 0; i < m; ++i) full[i][i] = values[i];
      else
        fail(at + ": standard deviations go with a correlation or cross-product matrix");
    } else if (key == "SOURCE" || key == "SOURCES") {
      for (double x : values) spec.sources.push_back(static_cast<int16_t>(x));
    } else {
      fail(at + ": unknown row \"" + row.cells[0] + "\" (mean, sd or source)");
    }
  }
  // Row by row with the diagonal: for m = 3 the six values are (1,1), (2,1), (2,2), (3,1), (3,2),
  // (3,3). The upper half of square input is dropped, having been found equal within the
  // tolerance.
  for (size_t i = 0; i < m; ++i)
    for (size_t j = 0; j <= i; ++j) spec.packed.push_back(full[i][j]);
  write_output(args.positional[1], encode_matrix_file(spec));
  return 0;
}

// Settings are applied in this order: --double, the data file, then --cases and --variables. So
// explicit counts override those of the file, while the value size from --data overrides --double.
int make_condition(int argc, char** argv) {
  const Arguments args = parse_arguments(argc, argv, 2, {"--data", "--cases", "--variables", "--header"},
                                         {"--double", "--exclude"});
  if (args.positional.size() != 2) fail("condition needs TEXT and OUT");
  ConditionSpec spec;
  spec.text = args.positional[0];
  spec.include = !args.flag("--exclude");
  spec.value_size = args.flag("--double") ? 8 : 4;
  if (const std::string* data = args.option("--data")) {
    const auto bytes = read_whole_file(*data);
    // The length test comes first so that memcmp has its 4 bytes; 24 bytes also cover the fields
    // read below, the last of which ends at byte 20.
    if (bytes.size() < 24 || std::memcmp(bytes.data(), "QEX ", 4) != 0) fail(*data + ": not a package file");
    // Little-endian, put together from bytes so that alignment and the host's byte order do not
    // matter: 2C 01 00 00 is 300.
    auto i32 = [&](size_t o) {
      return static_cast<int32_t>(uint32_t{bytes[o]} | uint32_t{bytes[o + 1]} << 8 |
                                  uint32_t{bytes[o + 2]} << 16 | uint32_t{bytes[o + 3]} << 24);
    };
    spec.cases = i32(8);
    spec.variables = i32(12);
    spec.value_size = i32(16) == 8 ? 8 : 4;
  }
  if (const std::string* c = args.option("--cases"))
    spec.cases = static_cast<int32_t>(parse_integer(*c, "--cases"));
  if (const std::string* v = args.option("--variables"))
    spec.variables = static_cast<int32_t>(parse_integer(*v, "--variables"));
  if (const std::string* h = args.option("--header")) spec.header = *h;
  write_output(args.positional[1], encode_condition_file(spec));
  return 0;
}

int dump(int argc, char** argv) {
  if (argc != 3) fail("dump needs FILE");
  const std::vector<uint8_t> bytes = read_whole_file(argv[2]);
  // Every field is listed, even of a damaged file; then what the system's
  // own reader makes of it.
  const int listed = dump_package_bytes(bytes, std::cout);
  const PackageVerdict verdict = check_with_system_reader(argv[2], bytes);
  write_verdict(verdict, std::cout);
  // A refusal gives status 1 whatever the listing returned; when the file is accepted, the
  // listing's own result becomes the exit status.
  return verdict.accepted ? listed : 1;
}

}  // namespace
}  // namespace mkdata

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << mkdata::kUsage;
    return 2;
  }
  const std::string command = argv[1];
  // Status 2 is for a command line with no known command, 1 for a command that failed, including
  // wrong options or arguments, which arrive here as exceptions.
  try {
    if (command == "raw") return mkdata::make_raw(argc, argv);
    if (command == "matrix") return mkdata::make_matrix(argc, argv);
    if (command == "condition") return mkdata::make_condition(argc, argv);
    if (command == "dump") return mkdata::dump(argc, argv);
    if (command == "--help" || command == "-h") {
      std::cout << mkdata::kUsage;
      return 0;
    }
    std::cerr << "qex_mkdata: unknown command " << command << "\n" << mkdata::kUsage;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "qex_mkdata: " << e.what() << "\n";
    return 1;
  }
}
