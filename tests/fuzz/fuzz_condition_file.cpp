// Arbitrary bytes as a stored case-selection condition: opened through the
// condition file dialog (which checks the file, its precision against the
// data in use, and loads and compiles the condition), then, when it was
// taken, evaluated on every case of the data file in use and on a few cases
// of extreme values, and printed in the report's selection heading.  Neither
// the condition file nor the data file may change.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/session.h"
#include "services/case_reader.h"
#include "services/case_vector.h"
#include "services/condition_file.h"
#include "services/data_file.h"
#include "services/data_file_dialogs.h"
#include "services/file_kind_table.h"
#include "services/file_units.h"
#include "services/output_channel.h"
#include "services/report_headings.h"
#include "services/selection_condition.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/services/data_file_fixtures.h"
#include "tests/support/raw_data_in_use.h"

namespace {

using namespace qex;

constexpr std::string_view DATA_NAME = "data.qex";
constexpr std::string_view CONDITION_NAME = "cond.s";
constexpr std::string_view REPORT_NAME = "report.txt";

test::HeaderRecordStore g_records;

// The data in use: two variables with three cases in single precision, or
// with two cases, case names, long names and value labels in double
// precision, as the condition file's own value size asks.
bool open_data_in_use(bool double_precision) {
  fuzz::write_file(DATA_NAME, double_precision ? test::raw_labelled_double() : test::raw_two_variables());
  return test::open_raw_data_in_use(DATA_NAME, g_records) == 0;
}

void evaluate_on_cases() {
  Session.selection_active = 1;
  rewind_data_unit();
  CaseVector vector;
  for (int32_t k = 1; k <= Session.case_count; ++k)
    if (read_next_case(k, vector) == CASE_FAILED) break;
  // Cases of nothing but zeros, all bits set (the missing marker) and the
  // largest finite values, seen from the case number.
  for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x7F}}) {
    vector.bytes.fill(fill);
    evaluate_condition(view_from_case_number(vector));
  }
}

void print_heading() {
  Session.output_mode = 2;
  PrintLayout.output_unit = UNIT_OUTPUT_FILE;
  create_unit_file(UNIT_OUTPUT_FILE, REPORT_NAME);
  print_selection_and_weight();
  close_unit(UNIT_OUTPUT_FILE);
  Session.output_mode = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start_input();
  // The preamble's bytes per value decide the data file in use.
  int32_t value_size = 4;
  if (size >= PREAMBLE_VALUE_SIZE + 4) std::memcpy(&value_size, data + PREAMBLE_VALUE_SIZE, 4);
  if (!open_data_in_use(value_size == 8)) fuzz::fault("the data file in use was refused");
  fuzz::write_file(CONDITION_NAME, std::span(data, size));
  const fuzz::DirectorySnapshot before = fuzz::snapshot_directory();

  FixedText<80> header;
  FixedText<40> name;
  name.assign(CONDITION_NAME);
  int loaded = 1;
  // A refusal or a message waits for a key; Esc on the name field gives up.
  fuzz::script_answers(6);
  fuzz::run_reader(
      [&] { loaded = select_data_file(header, name, FILE_KIND_CONDITION, 20, UNIT_CONDITION_FILE, 1); });
  if (loaded == 0) {
    const SelectionConditionRecord& c = SelectionCondition;
    if (c.code_length < NO_CONDITION_CODE || c.code_length > CONDITION_CODE_WORDS ||
        c.constant_count < NO_CONDITION_CONSTANTS ||
        c.constant_count - NO_CONDITION_CONSTANTS > condition_constant_capacity(case_value_size()))
      fuzz::fault("a condition was loaded with counts that do not fit its record");
    fuzz::script_answers(4);
    fuzz::run_reader(evaluate_on_cases);
    fuzz::script_answers(4);
    fuzz::run_reader(print_heading);
  }

  fuzz::expect_files_kept(before, {}, {REPORT_NAME});
  fuzz::finish_input();
  return 0;
}
