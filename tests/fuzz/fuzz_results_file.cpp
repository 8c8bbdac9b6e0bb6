// Arbitrary bytes as the input data file of a results file: opened as the
// data in use, then a results file written from a few of its variables (the
// first ones and the last, with their long names and labels) and the three
// result variables of a saved classification, with two cases behind the
// header.  The writer must either refuse (status -1, nothing left under the
// name) or leave a file that the data file reader accepts, whose label
// tables lie inside its areas; the input must never change.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/session.h"
#include "platform/bytes.h"
#include "services/data_file.h"
#include "services/file_units.h"
#include "services/results_file.h"
#include "services/value_labels.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/raw_data_in_use.h"

namespace {

using namespace qex;

constexpr std::string_view INPUT_NAME = "in.qex";
constexpr std::string_view OUTPUT_NAME = "out.qex";
constexpr int OUTPUT_UNIT = 4;
constexpr int16_t MAX_CHOSEN = 4;
constexpr int32_t SAVED_CASES = 2;

std::string padded(std::string_view name) {
  std::string out(name);
  out.resize(41, ' ');
  return out;
}

// The new file read back as the system reads a data file in use.
void check_written_file() {
  qex::test::HeaderRecordStore records;
  int opened = 1;
  fuzz::script_answers(4);
  fuzz::run_reader([&] { opened = qex::test::open_raw_data_in_use(padded(OUTPUT_NAME), records); });
  if (opened != 0) fuzz::fault("the results file was written but the data file reader refuses it");
  const DataFileLayoutRecord& l = DataFileLayout;
  const int16_t v = Session.variable_count;
  if (l.has_value_labels) {
    // Every block the tables name lies inside the value-label area.
    std::vector<uint8_t> tables(static_cast<size_t>(6 * v));
    if (read_unit_at(FileUnits.handle(UNIT_DATA), l.label_tables_offset, tables) != 0)
      fuzz::fault("the label tables of the results file cannot be read");
    int64_t expected = 0;
    for (int16_t i = 0; i < v; ++i) {
      const int16_t count = get_i16(tables.data(), static_cast<size_t>(2 * i));
      const int32_t offset = get_i32(tables.data(), static_cast<size_t>(2 * v + 4 * i));
      if (count < 0) fuzz::fault("a results file refers to the labels of another variable");
      if (count > 0 && offset != expected) fuzz::fault("a label block of the results file is out of place");
      expected += int64_t{VALUE_LABEL_ENTRY_SIZE} * count;
    }
    if (expected != l.value_label_size) fuzz::fault("the label blocks do not fill the value-label area");
  }
  close_unit(UNIT_DATA);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start_input();
  fuzz::write_file(INPUT_NAME, std::span(data, size));
  const fuzz::DirectorySnapshot before = fuzz::snapshot_directory();

  qex::test::HeaderRecordStore input;
  int opened = 1;
  fuzz::script_answers(4);
  fuzz::run_reader([&] { opened = qex::test::open_raw_data_in_use(padded(INPUT_NAME), input); });
  bool written = false;
  if (opened == 0 && Session.variable_count >= 1) {
    const int16_t v = Session.variable_count;
    std::vector<int16_t> chosen;
    for (int16_t i = 1; i <= std::min<int16_t>(v, MAX_CHOSEN - 1); ++i) chosen.push_back(i);
    if (v >= MAX_CHOSEN) chosen.push_back(v);
    const int16_t k = static_cast<int16_t>(chosen.size());

    ResultsFileTables tables;
    std::array<uint8_t, 8> code{};
    convert_to_file_precision(-9999.0f, code);
    const std::span<const uint8_t> missing =
        std::span<const uint8_t>(code).first(static_cast<size_t>(DataFileLayout.value_size));
    set_results_variable(tables, MAX_FILE_VARIABLES - 2, "CASE_NO", 8, 0, missing);
    set_results_variable(tables, MAX_FILE_VARIABLES - 1, "CLUSTER", 8, 0, missing);
    set_results_variable(tables, MAX_FILE_VARIABLES, "DISTANCE", 8, 2, missing);

    // As the classification does: the input's layout saved, generated case
    // names for an input without names (on every other input size).
    save_restore_layout(0);
    if (DataFileLayout.has_case_names == 0 && size % 2 == 0) {
      DataFileLayout.has_case_names = 1;
      DataFileLayout.case_name_length = 8;
    }
    std::array<uint8_t, HEADER_TEXT_SIZE> header{};
    header.fill(' ');
    int16_t status = -1, counted = 0;
    fuzz::script_answers(6);
    fuzz::run_reader([&] {
      create_results_file(UNIT_DATA, k, chosen, input.bytes[2], input.bytes[4], input.bytes[3], counted,
                          OUTPUT_UNIT, OUTPUT_NAME, 3, tables, status, header, SAVED_CASES);
    });
    const DataFileLayoutRecord out = DataFileLayout;
    save_restore_layout(1);
    Session.variable_count = counted;
    if (status == 0) {
      const int s = out.value_size;
      std::vector<uint8_t> record(static_cast<size_t>(out.case_name_length + (k + 3) * s), ' ');
      bool ok = true;
      for (int32_t c = 0; c < SAVED_CASES && ok; ++c) {
        FileUnits.position(OUTPUT_UNIT) = out.data_start + c * static_cast<int32_t>(record.size());
        FileUnits.byte_count = static_cast<int32_t>(record.size());
        ok = write_unit_checked(OUTPUT_UNIT, record) == 0;
      }
      if (!ok) fuzz::fault("the cases behind a written results header could not be written");
      DosError.code = 0;
      close_unit(OUTPUT_UNIT);
      if (DosError.code != 0) fuzz::fault("a complete results file did not take its name");
      written = true;
    } else if (status != -1) {
      fuzz::fault("create_results_file gave a status other than 0 and -1");
    }
  }
  close_unit(UNIT_DATA);
  abandon_unit(OUTPUT_UNIT);

  bool there = false;
  fuzz::read_file(OUTPUT_NAME, there);
  if (!written && there) fuzz::fault("a refused results file was left under its name");
  if (written) check_written_file();
  fuzz::expect_files_kept(before, {}, {OUTPUT_NAME});
  fuzz::finish_input();
  return 0;
}
