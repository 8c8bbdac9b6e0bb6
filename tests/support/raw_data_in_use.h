#pragma once
// Opening a raw-data file as the data in use, the way a start panel leaves it:
// on the data unit, the session's counts set, the input state "open", rewound
// to its first case.  Shared by the tests, the fuzz targets and the benchmarks.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/session.h"
#include "services/data_file.h"
#include "services/file_units.h"

namespace qex::test {

// Header records of the opened file, each buffer large enough for any file.
struct HeaderRecordStore {
  std::array<std::vector<uint8_t>, HEADER_RECORD_BUFFERS> bytes;
  std::array<int16_t, 10> directory{};
};

// open_data_file's result; on success the file is the data in use.
inline int open_raw_data_in_use(std::string_view name, HeaderRecordStore& records) {
  HeaderRecordBuffers spans;
  for (size_t i = 0; i < records.bytes.size(); ++i) {
    records.bytes[i].assign(8 * MAX_FILE_VARIABLES + 80, 0);
    spans[i] = records.bytes[i];
  }
  records.directory.fill(0);
  std::string field(name);
  field.resize(41, ' ');
  int32_t cases = 0;
  int16_t variables = 0, extension_pos = 0, record_count = 0;
  const int result = open_data_file(0, 20, 2, UNIT_DATA, KIND_RAW_DATA, cases, variables, field,
                                    extension_pos, record_count, records.directory, spans);
  if (result != 0) return result;
  Session.data_unit = UNIT_DATA;
  Session.variable_count = variables;
  Session.case_count = cases;
  Session.input_file_state = 3;
  rewind_data_unit();
  return 0;
}

}  // namespace qex::test
