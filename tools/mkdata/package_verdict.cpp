/*
 * Runs the system's own data-file reader on one file and reports whether it takes it.
 * check_with_system_reader opens the path under a console nobody sees, which answers key waits and
 * notes the messages; after a refusal refused_field goes through the bytes in memory to name the
 * field, and write_verdict prints both. The path and the bytes must therefore hold the same
 * content. The console and the session are global, so two checks must not overlap in time.
 */
#include "tools/mkdata/package_verdict.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>

#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "platform/arena.h"
#include "platform/console.h"
#include "platform/headless_console.h"
#include "services/data_file.h"
#include "services/file_units.h"

namespace mkdata {
namespace {

constexpr int SHOWN_ROW = 2;
constexpr int RECORD_BUFFER_BYTES = 1 << 16;

// Gives 0 past the end, so a caller must check the size wherever a 0 could pass for a stored
// value. The shifts are unsigned because the top byte reaches the sign bit.
int32_t i32_at(const std::vector<uint8_t>& b, size_t o) {
  if (o + 4 > b.size()) return 0;
  return static_cast<int32_t>(uint32_t{b[o]} | uint32_t{b[o + 1]} << 8 | uint32_t{b[o + 2]} << 16 |
                              uint32_t{b[o + 3]} << 24);
}
int16_t i16_at(const std::vector<uint8_t>& b, size_t o) {
  if (o + 2 > b.size()) return 0;
  return static_cast<int16_t>(uint16_t{b[o]} | uint16_t{b[o + 1]} << 8);
}

// Relies on the four kinds being consecutive numbers, with raw data lowest and transformation
// highest.
bool known_kind(int32_t kind) {
  return kind >= qex::KIND_RAW_DATA && kind <= qex::KIND_TRANSFORMATION;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

// The field that made the reader refuse, found by the reader's own checks in
// the reader's order.
std::string refused_field(const std::vector<uint8_t>& b) {
  using namespace qex;
  // Comes first so that the preamble reads below find stored bytes and not the 0 that i32_at gives
  // past the end.
  if (b.size() < PREAMBLE_SIZE)
    return "preamble: the file has " + std::to_string(b.size()) + " bytes, 24 needed";
  if (static_cast<uint32_t>(i32_at(b, PREAMBLE_SIGNATURE)) != DATA_FILE_SIGNATURE)
    return "@0 signature: not \"QEX \"";
  const int32_t kind = i32_at(b, PREAMBLE_KIND);
  if (!known_kind(kind)) return "@4 kind " + std::to_string(kind) + ": none of the four kinds";
  const int32_t cases = i32_at(b, PREAMBLE_CASES);
  const int32_t variables = i32_at(b, PREAMBLE_VARIABLES);
  // Only the low 16 bits are tested: 40000 becomes -25536 and is reported as negative, while 65537
  // passes as 1.
  if (static_cast<int16_t>(variables) > MAX_FILE_VARIABLES)
    return "@12 variables " + std::to_string(variables) + ": more than 300";
  if (static_cast<int16_t>(variables) < 0) return "@12 variables " + std::to_string(variables) + ": negative";
  const int32_t stored_size = i32_at(b, PREAMBLE_VALUE_SIZE);
  // A stored size below 5 counts as 4, even 0 or 2, while 6 is refused. The message shows the
  // stored number.
  const int16_t value_size = static_cast<int16_t>(stored_size < 5 ? 4 : stored_size);
  if (value_size != 4 && value_size != 8)
    return "@16 bytes per value " + std::to_string(stored_size) + ": neither 4 nor 8";
  const int32_t n = i32_at(b, PREAMBLE_RECORD_COUNT);
  DataFileLayoutRecord layout;
  layout.value_size = value_size;
  // The first record follows the directory: 5 entries put it at 24 + 10 = 34. A negative count is
  // taken as 0, since it would otherwise turn into a huge unsigned offset.
  const size_t info_at = PREAMBLE_SIZE + 2 * static_cast<size_t>(std::max(n, 0));
  if (kind == KIND_RAW_DATA && info_at + INFO_RECORD_SIZE <= b.size())
    layout_from_info(layout, std::span<const uint8_t>(b.data() + info_at, INFO_RECORD_SIZE),
                     static_cast<int16_t>(variables));
  std::array<int16_t, MAX_HEADER_RECORDS> expected{};
  int16_t expected_count = 0;
  list_header_records(layout, kind, static_cast<int16_t>(variables), value_size, expected_count, expected);
  if (n != expected_count)
    return "@20 directory entries " + std::to_string(n) + ": " + std::to_string(expected_count) + " expected";
  // n equals expected_count from here on, so the index stays within the expected list. The third
  // entry lies at 24 + 2 * 2 = 28.
  for (int i = 0; i < n; ++i) {
    const int16_t stored = i16_at(b, PREAMBLE_SIZE + 2 * static_cast<size_t>(i));
    if (stored != expected[static_cast<size_t>(i)])
      return "@" + std::to_string(PREAMBLE_SIZE + 2 * i) + " directory record " + std::to_string(i + 1) +
             ": " + std::to_string(stored) + " bytes, " + std::to_string(expected[static_cast<size_t>(i)]) +
             " expected for " + std::to_string(variables) + " variables";
  }
  if (kind == KIND_RAW_DATA) {
    const int32_t case_name = i32_at(b, info_at + INFO_CASE_NAME_LENGTH);
    for (const auto& [offset, name] :
         std::array<std::pair<int, const char*>, 3>{{{INFO_LONG_NAME_SIZE, "long-name area size"},
                                                     {INFO_VALUE_LABEL_SIZE, "value-label area size"},
                                                     {INFO_LONG_LABEL_SIZE, "long-label area size"}}})
      if (i32_at(b, info_at + static_cast<size_t>(offset)) < 0)
        return "@" + std::to_string(info_at + static_cast<size_t>(offset)) + " " + name + ": negative";
    if (case_name < 0 || case_name > MAX_CASE_NAME_LENGTH)
      return "@" + std::to_string(info_at + INFO_CASE_NAME_LENGTH) + " case-name length " +
             std::to_string(case_name) + ": not 0 to 20";
  }
  if (variables < 1) return "@12 variables 0: no variables";
  if (cases < 1) return "@8 cases " + std::to_string(cases) + ": no cases";
  // Reached by elimination, when none of the checks above explains the refusal.
  return "the file ends within its header";
}

// The console the reader draws on: nobody sees it, a few Esc keys answer its
// key waits, and the lines it shows while waiting are noted (without the
// key prompts, each line once).  The program has no console of its own yet.
class HiddenConsole {
 public:
  // The callback keeps a reference to shown, so the vector must outlive this object. Rows are read
  // during a key wait, while the message is still on the screen.
  explicit HiddenConsole(std::vector<std::string>& shown) {
    qex::Console& c = qex::console();
    auto backend = std::make_unique<qex::HeadlessBackend>();
    for (int i = 0; i < 16; ++i) backend->script.push_back(0x011B);
    backend->on_key_wait = [&shown](const qex::Console& console) {
      for (int r = 1; r <= console.rows; ++r) {
        std::string line = qex::screen_row_text(console, r);
        // A prompt is cut together with all that follows it on the row. Text before it stays; a
        // row with nothing else becomes empty and is not noted.
        for (const char* prompt : {"Press any key...", "press any key to continue"})
          if (const size_t at = line.find(prompt); at != std::string::npos) line.erase(at);
        line = trimmed(line);
        if (!line.empty() && std::find(shown.begin(), shown.end(), line) == shown.end())
          shown.push_back(line);
      }
    };
    c.cells = qex::CellBuffer{};
    c.rows = 25;
    c.set_backend(std::move(backend));
  }
  ~HiddenConsole() {
    qex::console().set_backend(nullptr);
    qex::console().cells = qex::CellBuffer{};
  }
  // The destructor of a copy would take the backend away from the object still in use.
  HiddenConsole(const HiddenConsole&) = delete;
  HiddenConsole& operator=(const HiddenConsole&) = delete;
};

}  // namespace

PackageVerdict check_with_system_reader(const std::string& path, const std::vector<uint8_t>& bytes) {
  PackageVerdict verdict;
  qex::init_arena();
  const int32_t claimed = i32_at(bytes, qex::PREAMBLE_KIND);
  // The reader is asked for raw data when the claimed kind is unknown; refused_field still reports
  // the claimed number, because it reads the bytes again.
  const int32_t kind = known_kind(claimed) ? claimed : qex::KIND_RAW_DATA;
  std::vector<std::vector<uint8_t>> buffers(qex::HEADER_RECORD_BUFFERS,
                                            std::vector<uint8_t>(RECORD_BUFFER_BYTES));
  qex::HeaderRecordBuffers records;
  for (size_t i = 0; i < records.size(); ++i) records[i] = buffers[i];
  std::array<int16_t, qex::MAX_HEADER_RECORDS> directory{};
  int32_t cases = 0;
  int16_t variables = 0, extension = 0, record_count = 0;
  int result = 0;
  {
    // The inner scope removes the hidden console before the verdict is worked out. verdict is
    // declared outside it, so the noted lines remain.
    HiddenConsole hidden(verdict.shown);
    qex::set_default_attributes(false);
    // Matches the 25 rows that HiddenConsole gives the console.
    qex::Session.screen_rows = 25;
    result = qex::open_data_file(0, SHOWN_ROW, 1, qex::UNIT_DATA, kind, cases, variables, path, extension,
                                 record_count, directory, records);
    qex::close_unit(qex::UNIT_DATA);
  }
  verdict.accepted = result == 0;
  // Asked only after a refusal: for an accepted file it could run through to its last line and
  // wrongly blame the end of the header.
  if (!verdict.accepted) verdict.field = refused_field(bytes);
  return verdict;
}

// An accepted file gives a single line. A refusal adds the noted messages, indented, and then the
// field, such as "field @8 cases 0: no cases".
void write_verdict(const PackageVerdict& verdict, std::ostream& out) {
  out << "verdict of the system's reader: " << (verdict.accepted ? "accepted" : "refused") << "\n";
  if (verdict.accepted) return;
  for (const std::string& line : verdict.shown) out << "  " << line << "\n";
  out << "  field " << verdict.field << "\n";
}

}  // namespace mkdata
