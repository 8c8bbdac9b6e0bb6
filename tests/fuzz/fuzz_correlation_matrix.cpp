// Arbitrary bytes as the stored correlation matrix of the reliability
// module's matrix input: opened as a matrix file, and when it is taken, the
// items' submatrix read from it twice (its first rows in order, and a few rows
// from the end backwards), which reads the whole packed triangle and record 6.
// The matrix file itself must never change.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/reliability/correlation_matrix_file.h"
#include "modules/reliability/reliability_panel.h"
#include "services/data_file.h"
#include "services/file_units.h"
#include "services/matrix_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace qex;

constexpr std::string_view MATRIX_NAME = "m.qex";
constexpr int16_t MAX_ITEMS_READ = 12;

void read_items(int16_t variables, const std::vector<int16_t>& rows, std::span<const uint8_t> means_record) {
  const size_t m = rows.size();
  std::vector<double> means(m), deviations(m), matrix(m * (m + 1) / 2);
  if (read_correlation_matrix(RELIABILITY_MATRIX_UNIT, variables, rows, means_record, means, deviations,
                              matrix) != 0)
    return;
  for (size_t i = 1; i <= m; ++i)
    if (matrix[i * (i + 1) / 2 - 1] != 1.0) fuzz::fault("a diagonal position of the items' matrix is not 1.0");
  if (FileUnits.handle(RELIABILITY_MATRIX_UNIT) > 0) fuzz::fault("the matrix unit was left open");
}

// 0 when the file was opened on the matrix unit, its variable count out.
int open_matrix(int16_t& variables, std::array<std::vector<uint8_t>, HEADER_RECORD_BUFFERS>& store) {
  HeaderRecordBuffers spans;
  for (size_t i = 0; i < store.size(); ++i) {
    store[i].assign(8 * MAX_FILE_VARIABLES + 80, 0);
    spans[i] = store[i];
  }
  std::array<int16_t, 10> directory{};
  std::string field(MATRIX_NAME);
  field.resize(41, ' ');
  int32_t cases = 0;
  int16_t extension_pos = 0, record_count = 0;
  variables = 0;
  return open_data_file(0, 20, 2, RELIABILITY_MATRIX_UNIT, KIND_MATRIX, cases, variables, field, extension_pos,
                        record_count, directory, spans);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start_input();
  fuzz::write_file(MATRIX_NAME, std::span(data, size));
  const fuzz::DirectorySnapshot before = fuzz::snapshot_directory();

  std::array<std::vector<uint8_t>, HEADER_RECORD_BUFFERS> store;
  for (int round = 0; round < 2; ++round) {
    int16_t variables = 0;
    int opened = 2;
    fuzz::script_answers(4);
    fuzz::run_reader([&] { opened = open_matrix(variables, store); });
    if (opened != 0) break;
    std::vector<int16_t> rows;
    const int16_t count = std::min<int16_t>(std::max<int16_t>(variables, 1), MAX_ITEMS_READ);
    for (int16_t i = 1; i <= count; ++i) rows.push_back(round == 0 ? i : static_cast<int16_t>(variables + 1 - i));
    fuzz::script_answers(4);
    fuzz::run_reader([&] { read_items(variables, rows, store[5]); });
    close_unit(RELIABILITY_MATRIX_UNIT);
  }

  fuzz::expect_files_kept(before, {}, {});
  fuzz::finish_input();
  return 0;
}
