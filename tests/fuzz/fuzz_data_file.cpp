// Arbitrary bytes as a package data file: opened as each of the four kinds,
// and when it is taken as raw data, every case read (plain, then weighted and
// under a selection condition), the long names and value labels looked up,
// the label list printed in every report layout, and the values of the first
// and last variables reviewed.  The file itself must never change.
#include <array>
#include <cstdint>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/session.h"
#include "services/analysis_helpers.h"
#include "services/case_reader.h"
#include "services/case_vector.h"
#include "services/case_weight.h"
#include "services/condition_compiler.h"
#include "services/data_file.h"
#include "services/file_units.h"
#include "services/open_file_variables.h"
#include "services/output_channel.h"
#include "services/report_headings.h"
#include "services/selection_condition.h"
#include "services/value_labels.h"
#include "services/value_review.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace qex;

constexpr std::string_view FILE_NAME = "in.qex";
constexpr std::string_view REPORT_NAME = "report.txt";
// Far enough for any file's cases: the reader stops at the end of the bytes.
constexpr int32_t MAX_CASES_READ = 100000;
constexpr int32_t REVIEW_BUFFER = 17408;
constexpr int32_t REVIEW_AREA = 15000;
constexpr uint16_t KEY_DOWN = 0x5000;

std::array<std::vector<uint8_t>, HEADER_RECORD_BUFFERS> g_records;
std::array<int16_t, MAX_HEADER_RECORDS> g_directory{};

std::string padded_name(std::string_view name) {
  std::string out(name);
  out.resize(41, ' ');
  return out;
}

int open_as(int32_t kind, int32_t& cases, int16_t& variables) {
  HeaderRecordBuffers spans;
  for (size_t i = 0; i < g_records.size(); ++i) {
    g_records[i].assign(8 * MAX_FILE_VARIABLES + 8, 0);
    spans[i] = g_records[i];
  }
  g_directory.fill(0);
  int16_t extension = 0, count = 0;
  return open_data_file(0, 20, 2, UNIT_DATA, kind, cases, variables, padded_name(FILE_NAME), extension, count,
                        g_directory, spans);
}

void read_every_case(int32_t cases) {
  rewind_data_unit();
  CaseVector vector;
  const int32_t n = std::min(cases, MAX_CASES_READ);
  for (int32_t k = 1; k <= n; ++k)
    if (read_next_case(k, vector) == CASE_FAILED) break;
}

// The names of the first, a middle and the last case, each read where it lies.
void read_case_names(int32_t cases) {
  for (int32_t k : {int32_t{1}, cases / 2 + 1, cases}) {
    FixedText<MAX_CASE_NAME_LENGTH> name;
    read_case_name(k, name);
  }
}

void look_up_labels(int16_t variables) {
  for (int16_t v = 1; v <= variables; ++v) {
    FixedText<LONG_NAME_LENGTH> long_name;
    find_open_file_long_name(v, long_name);
    float code = 1.0f;
    FixedText<LABEL_TEXT_SIZE> label;
    find_value_label(code, label, v, CODE_TO_LABEL);
    label.assign("low");
    find_value_label(code, label, v, LABEL_TO_CODE);
  }
}

void print_lists(int16_t variables) {
  Session.output_mode = 2;
  PrintLayout.output_unit = UNIT_OUTPUT_FILE;
  create_unit_file(UNIT_OUTPUT_FILE, REPORT_NAME);
  std::vector<int16_t> numbers(static_cast<size_t>(variables));
  for (int16_t v = 1; v <= variables; ++v) numbers[static_cast<size_t>(v - 1)] = v;
  const std::span<const uint8_t> names = g_records[2];
  const std::span<const uint8_t> missing = g_records[4];
  for (int16_t style = 1; style <= 4; ++style) {
    Session.report_style = style;
    fuzz::script_answers(4);
    fuzz::run_reader([&] { print_variable_list(variables, numbers, names, missing); });
  }
  fuzz::script_answers(4);
  fuzz::run_reader([&] { print_variable_labels(variables, numbers, names, missing); });
  close_unit(UNIT_OUTPUT_FILE);
  Session.output_mode = 1;
}

void review_values(int16_t variables) {
  uint32_t buffer = 0;
  if (alloc_far_block(REVIEW_BUFFER, buffer) != 0) return;
  for (int16_t v : {int16_t{1}, variables}) {
    const std::span<const uint8_t> names = g_records[2];
    const std::string_view name(reinterpret_cast<const char*>(names.data()) + 8 * (v - 1), 8);
    uint8_t key = 0;
    // The second value is chosen (its label and long label handed over);
    // the answers serve the messages on the way.
    fuzz::script_keys({KEY_DOWN, fuzz::KEY_ENTER});
    fuzz::script_answers(6);
    fuzz::run_reader([&] { review_variable_values(1, 0, v, name, buffer, REVIEW_AREA, 5, 55, 18, key); });
  }
  free_all_far_blocks();
}

void read_raw_data(int32_t cases, int16_t variables) {
  Session.data_unit = UNIT_DATA;
  Session.variable_count = variables;
  Session.case_count = cases;
  Session.input_file_state = 3;

  fuzz::script_answers(4);
  fuzz::run_reader([&] { read_every_case(cases); });

  // Weighted by the last variable, and only the cases after the first.
  WeightSpec.on = 1;
  WeightSpec.variable = variables;
  SelectionCondition.text.assign("V0 > 1");
  int16_t position = 0;
  if (compile_condition_text(SelectionCondition, variables, position) == 0) Session.selection_active = 1;
  fuzz::script_answers(4);
  fuzz::run_reader([&] { read_every_case(cases); });
  WeightSpec.on = 0;
  Session.selection_active = 0;

  fuzz::script_answers(6);
  fuzz::run_reader([&] { read_case_names(cases); });
  fuzz::script_answers(4);
  fuzz::run_reader([&] { look_up_labels(variables); });
  print_lists(variables);
  review_values(variables);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start_input();
  fuzz::write_file(FILE_NAME, std::span(data, size));
  const fuzz::DirectorySnapshot before = fuzz::snapshot_directory();

  for (int32_t kind : {KIND_RAW_DATA, KIND_MATRIX, KIND_SELECTION, KIND_TRANSFORMATION}) {
    int32_t cases = 0;
    int16_t variables = 0;
    int opened = 2;
    // A refusal shows its text and waits for a key.
    fuzz::script_answers(2);
    fuzz::run_reader([&] { opened = open_as(kind, cases, variables); });
    if (opened != 0) continue;
    if (variables < 1 || variables > MAX_FILE_VARIABLES)
      fuzz::fault("a file was accepted with no or too many variables");
    if (FileUnits.position(UNIT_DATA) % HEADER_ALIGN != 0)
      fuzz::fault("the data start is not on a block boundary");
    if (kind == KIND_RAW_DATA) read_raw_data(cases, variables);
    // A matrix file's body (the packed triangle) is read by the cluster
    // module's matrix reader: when it is built, it is called here on the
    // open file.  A selection file's body has its own target
    // (fuzz_condition_file); a transformation file's body belongs to a module.
    close_unit(UNIT_DATA);
  }

  fuzz::expect_files_kept(before, {}, {REPORT_NAME});
  fuzz::finish_input();
  return 0;
}
