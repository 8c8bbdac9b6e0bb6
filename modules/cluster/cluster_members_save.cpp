// The classification of a k-means run saved as a raw-data file.  The input
// values of a saved case are those of the object's own case of the data file
// (its case number in the file, whatever selection or weights were in force;
// with weights several objects name one case and each gets its record), read
// where that case lies.  The file is written under a temporary name and takes
// its own only when it is complete, and it may never be the input file.
#include "modules/cluster/cluster_members_save.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/option_flags.h"
#include "frame/progress_box.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "modules/cluster/cluster_panel.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/cluster_status.h"
#include "modules/cluster/kmeans_driver.h"
#include "modules/cluster/kmeans_results.h"
#include "modules/cluster/work_array.h"
#include "platform/dos_files.h"
#include "services/analysis_helpers.h"
#include "services/data_file.h"
#include "services/data_file_dialogs.h"
#include "services/file_units.h"
#include "services/input_files.h"
#include "services/line_buffer.h"
#include "services/number_format.h"
#include "services/results_file.h"
#include "services/variable_list.h"

namespace qex {

namespace {

constexpr int STATUS_ROW = 12;
constexpr int RULE_ROW = 20;
constexpr int LIST_ROW = 21;
constexpr int PREPARING_ROW = 22;
constexpr int DONE_ROW = 24;
constexpr int MESSAGE_INTERNAL_ERROR = 11;
constexpr int MESSAGE_DO_NOT_OVERWRITE = 15;
constexpr int16_t RESULT_VARIABLES = 3;
constexpr int16_t GENERATED_NAME_LENGTH = 8;
// SAVE_DONE_TEXT takes 42 columns, so a name cut to 38 characters just fills the 80-column row: 42
// + 38 = 80.
constexpr int DONE_NAME_LENGTH = 38;
// The rule that closes the results window above the dialog.
constexpr uint8_t RULE_LEFT = 0xC8, RULE_MIDDLE = 0xCD, RULE_RIGHT = 0xBC;

// Text and length are stored apart in a record shared by the list dialogs, so both must change
// together, and whoever sets another prompt must put DEFAULT_LIST_PROMPT back afterwards.
void set_list_prompt(std::string_view text) {
  VariableListEntry.prompt.assign(text);
  VariableListEntry.prompt_length = static_cast<int16_t>(text.size());
}

// "C_" and the case number right-aligned in 6 columns.
FixedText<8> generated_name(int32_t case_number) {
  // The number is formatted in the shared print line, so its contents are kept here and put back
  // before returning. The field begins in column 3 and is 6 wide, which fills the name to exactly
  // 8 columns: case 42 gives "C_", four blanks and "42".
  const LineBufferRecord kept = LineBuffer;
  std::fill_n(LineBuffer.columns(1, GENERATED_NAME_LENGTH).begin(), GENERATED_NAME_LENGTH, ' ');
  LineBuffer.put(1, "C_");
  int16_t length = 0, column = 3;
  emit_long_field(case_number, 6, length, column, FMT_LINE);
  const FixedText<8> name(LineBuffer.text(1, GENERATED_NAME_LENGTH));
  LineBuffer = kept;
  return name;
}

// Writes one record at the given file position; false means the write failed. Position and byte
// count are fields of the shared unit table and must be set before the write.
bool write_case(int32_t position, std::span<const uint8_t> record) {
  FileUnits.position(SAVED_MEMBERS_UNIT) = position;
  FileUnits.byte_count = static_cast<int32_t>(record.size());
  return write_unit_checked(SAVED_MEMBERS_UNIT, record) == 0;
}

}  // namespace

void sort_saved_members(int32_t n, std::span<int32_t> case_numbers, std::span<int16_t> clusters,
                        std::span<float> distances) {
  // The shortest of the three arrays limits the sort, so an n that is too large cannot index past
  // an end. The helpers below count entries from 1.
  const int32_t count =
      std::min({n, static_cast<int32_t>(case_numbers.size()), static_cast<int32_t>(clusters.size()),
                static_cast<int32_t>(distances.size())});
  if (count < 2) return;
  auto key = [&](int32_t i) { return case_numbers[static_cast<size_t>(i - 1)]; };
  auto exchange = [&](int32_t a, int32_t b) {
    std::swap(case_numbers[static_cast<size_t>(a - 1)], case_numbers[static_cast<size_t>(b - 1)]);
    std::swap(clusters[static_cast<size_t>(a - 1)], clusters[static_cast<size_t>(b - 1)]);
    std::swap(distances[static_cast<size_t>(a - 1)], distances[static_cast<size_t>(b - 1)]);
  };
  // The factor is 1/ln 2, so this is the whole part of log2(count), the number of halvings that
  // bring the gap down to exactly 1. The small addend guards against rounding: for count 8 the
  // product is 2.9999999, which would be cut to 2 passes and leave the last gap at 2. With it the
  // gaps are 4, 2, 1.
  const int passes = static_cast<int>(std::log(static_cast<double>(count)) * 1.442695 + 0.00001);
  int32_t gap = count;
  for (int p = 0; p < passes; ++p) {
    gap /= 2;
    // An entry moves down in steps of the gap until its predecessor is no larger. All three arrays
    // are exchanged together, so a case keeps its cluster and distance.
    for (int32_t i = 1; i <= count - gap; ++i)
      for (int32_t j = i; j > 0 && key(j) > key(j + gap); j -= gap) exchange(j, j + gap);
  }
}

// Needs a finished k-means run, whose numbers, clusters and distances it copies. The order is name
// dialog, variable list, file header, then one record per object by rising number; any failure on
// the way goes through end_early.
int16_t save_cluster_members() {
  const bool cases = ClusterChoice.objects == OBJECTS_CASES;
  const KMeansSolutionRecord& solution = KMeansSolution;
  const int32_t n = std::clamp<int32_t>(solution.objects, 0, MAX_STORED_OBJECTS);

  clear_to_bottom(RULE_ROW);
  set_attr_frame();
  draw_horizontal_line(RULE_LEFT, RULE_MIDDLE, RULE_RIGHT, RULE_ROW, 1, 80);
  set_attr_normal();
  Session.last_saved_file_name = Session.input_file_name;
  // A local copy, handed to the dialog and then written to the new file, so the session's default
  // header is not the one passed on.
  FixedText<80> header = Session.default_job_header;
  Session.panel_cursor_row = STATUS_ROW;
  blank_columns_at(STATUS_ROW, 6, 72);

  int16_t input_variables = Session.variable_count;
  // Tells end_early whether there is a stored layout to put back; it turns true only after the
  // layout has been stored.
  bool layout_saved = false;
  // Common exit of every unsuccessful path. It captures input_variables by reference, so it
  // restores the count found by the reopening once that has been done.
  auto end_early = [&]() -> int16_t {
    if (progress_box_open()) close_progress_box();
    // Nothing half-written takes the name; an old file of the name stays.
    abandon_unit(SAVED_MEMBERS_UNIT);
    DosError.code = 0;
    if (layout_saved) save_restore_layout(1);
    Session.variable_count = input_variables;
    set_list_prompt(DEFAULT_LIST_PROMPT);
    rewind_data_unit();
    Session.panel_cursor_row = STATUS_ROW;
    return 1;
  };

  // Collected once, from both the open data unit and the input name, so that every name entered in
  // the loop is checked against the same list.
  const std::vector<DosFileIdentity> inputs =
      input_file_identities({Session.data_unit}, {Session.input_file_name.view()});
  for (;;) {
    if (ask_new_data_file(Session.last_saved_file_name, header, NO_KIND_LETTER, SAVE_NAME_PROMPT,
                          static_cast<int>(SAVE_NAME_PROMPT.size()), SAVED_MEMBERS_UNIT) != 0)
      return end_early();
    // The save reads the data file while it writes: never over it.
    if (!is_input_file(Session.last_saved_file_name.view(), inputs)) break;
    beep_times(1);
    show_numbered_message(MESSAGE_DO_NOT_OVERWRITE);
  }

  // Holds the chosen variables' numbers in the file, counted from 1. When variables were clustered
  // k stays 0 and a record has just its name and the three results.
  std::array<int16_t, MAX_FILE_VARIABLES> list{};
  int16_t k = 0;
  std::span<const uint8_t> names, missing, formats;
  if (cases) {
    // Must come before the name tables are used: reopening fills them again and sets the variable
    // count that is read next.
    if (reopen_raw_input() != 0) return end_early();
    input_variables = Session.variable_count;
    const DataSpecArrays& a = ClusterPanelArrays.data;
    names = a.names;
    missing = a.missing;
    formats = a.formats;
    set_list_prompt(SAVE_LIST_PROMPT);
    // The list dialog gets just the names of variables the file really has, not the whole table
    // with its unused end.
    const size_t table = std::min(names.size(), static_cast<size_t>(VARIABLE_NAME_SIZE * input_variables));
    const int chosen = enter_ascending_variable_list(names.first(table), LIST_ROW, list, k,
                                                     std::min(input_variables, MAX_SAVED_INPUT_VARIABLES),
                                                     input_variables);
    disable_review_key();
    set_list_prompt(DEFAULT_LIST_PROMPT);
    if (chosen != 0) return end_early();
  }

  // The three result variables at the end of the tables, missing code -9999.
  const int s = DataFileLayout.value_size;
  ResultsFileTables tables;
  // The code is converted once into the layout's own value slot. The span below only points there,
  // so the slot must keep its bytes until the three variables are set.
  convert_to_file_precision(SAVED_MISSING_CODE, DataFileLayout.value_slot);
  const std::span<const uint8_t> code =
      std::span<const uint8_t>(DataFileLayout.value_slot).first(static_cast<size_t>(s));
  set_results_variable(tables, MAX_FILE_VARIABLES - 2, cases ? "CASE_NO" : "VARIABLE", 8, 0, code);
  set_results_variable(tables, MAX_FILE_VARIABLES - 1, "CLUSTER", 8, 0, code);
  set_results_variable(tables, MAX_FILE_VARIABLES, "DISTANCE", 8, 2, code);

  // The new file's flags go into the layout of the data in use, which is
  // saved first and put back once the file is written.
  save_restore_layout(0);
  layout_saved = true;
  // A copy of the input's layout for reading its cases later, since DataFileLayout is about to
  // describe the new file.
  const DataFileLayoutRecord input_layout = unit_layout(Session.data_unit);
  // True only when cases were clustered and their file has no case names; the names are then made
  // from the case numbers.
  bool generated = false;
  // Without input variables there are no long names or labels to carry over.
  if (k == 0) {
    DataFileLayout.has_long_names = 0;
    DataFileLayout.has_value_labels = 0;
    DataFileLayout.has_long_labels = 0;
  }
  if (!cases || DataFileLayout.has_case_names == 0) {
    DataFileLayout.has_case_names = 1;
    DataFileLayout.case_name_length = GENERATED_NAME_LENGTH;
    generated = cases;
  }

  // Starts as a failure, so a status that is never set does not pass for success.
  int16_t status = -1, counted = 0;
  create_results_file(
      Session.data_unit, k, list, names, missing, formats, counted, SAVED_MEMBERS_UNIT,
      Session.last_saved_file_name.view(), RESULT_VARIABLES, tables, status,
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(header.data()), header.size()), n);
  // Must be copied before the input's layout is put back: it holds the new file's data start and
  // case name length, which the writing loop needs.
  const DataFileLayoutRecord saved_file = DataFileLayout;
  save_restore_layout(1);
  Session.variable_count = input_variables;
  if (status != 0) return end_early();

  if (!cases) {
    show_status_at(STATUS_ROW, 6, 72, " Saving file ", true);
  } else {
    clear_to_bottom(RULE_ROW);
    Session.panel_cursor_row = PREPARING_ROW;
    show_analysis_status(6, 0, " Preparing output data ", true);
  }

  // The sort works on copies, so the solution and the distance table keep their own order.
  std::vector<int32_t> numbers(static_cast<size_t>(n));
  std::vector<int16_t> clusters(static_cast<size_t>(n));
  std::vector<float> distances(static_cast<size_t>(n));
  open_progress_box(n);
  for (int32_t i = 0; i < n; ++i) {
    const size_t at = static_cast<size_t>(i);
    numbers[at] = solution.object_numbers[at];
    clusters[at] = solution.ic1[at];
    // The distance the results show: over every dimension.
    distances[at] = KMeansWork.distances[at];
    update_progress(i + 1);
  }
  if (progress_box_open()) close_progress_box();
  sort_saved_members(n, numbers, clusters, distances);

  // An object's input values and name come from its own case of the file.
  const bool read_input = cases && (k > 0 || !generated);
  const int handle = FileUnits.handle(Session.data_unit);
  const int16_t name_length = saved_file.case_name_length;
  // For an 8-character name, 4 input variables and 4-byte values a record is 8 + (4 + 3) * 4 = 36
  // bytes.
  const size_t record_length = static_cast<size_t>(name_length + (k + RESULT_VARIABLES) * s);
  std::vector<uint8_t> input_record(
      read_input ? static_cast<size_t>(case_record_length(input_layout, input_variables)) : 0);
  std::vector<uint8_t> record(record_length);
  // No valid case has number 0, so the first object is read from the file. As the numbers are
  // sorted, objects that share a case follow one another and the case is read once.
  int32_t case_in_record = 0;
  // With input variables the progress follows the case number in the file, otherwise the count of
  // objects written; update_progress below makes the same choice.
  open_progress_box(k > 0 ? Session.case_count : n);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t number = numbers[static_cast<size_t>(i)];
    if (read_input && number != case_in_record) {
      // Checked before the position is computed from the number, so no read goes outside the
      // file's cases.
      if (number < 1 || number > Session.case_count) {
        beep_times(1);
        show_numbered_message(MESSAGE_INTERNAL_ERROR);
        return end_early();
      }
      if (read_unit_at(handle, case_record_position(input_layout, input_variables, number), input_record) !=
          0)
        return end_early();
      case_in_record = number;
    }
    update_progress(k > 0 ? number : i + 1);

    FixedText<8> generated_text;
    std::string_view name;
    if (!cases) {
      // For clustered variables the number is a place in the list of selected variables, which
      // leads to the variable's number and from there to its name.
      generated_text = WA_VARIABLE_NAMES.get(WA_SELECTED_VARIABLES.get(number));
      name = generated_text.view();
    } else if (generated) {
      generated_text = generated_name(number);
      name = generated_text.view();
    } else {
      name = std::string_view(reinterpret_cast<const char*>(input_record.data()),
                              static_cast<size_t>(input_layout.case_name_length));
    }
    // Blanks pad a name shorter than the name field.
    std::fill(record.begin(), record.end(), uint8_t{' '});
    std::copy_n(name.begin(), std::min<size_t>(name.size(), static_cast<size_t>(name_length)),
                record.begin());
    size_t at = static_cast<size_t>(name_length);
    for (int16_t p = 0; p < k; ++p, at += static_cast<size_t>(s)) {
      // Values follow the case name in the input record: with 8 name bytes and 4-byte values,
      // variable 3 starts at 8 + 2 * 4 = 16. The bytes are copied without conversion, so missing
      // codes stay exact.
      const size_t from = static_cast<size_t>(input_layout.case_name_length) +
                          static_cast<size_t>(list[static_cast<size_t>(p)] - 1) * static_cast<size_t>(s);
      std::copy_n(input_record.begin() + static_cast<std::ptrdiff_t>(from), s,
                  record.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // The order must match the three result variables set above: number, cluster, distance.
    for (float value : {static_cast<float>(number), static_cast<float>(clusters[static_cast<size_t>(i)]),
                        distances[static_cast<size_t>(i)]}) {
      convert_to_file_precision(value, std::span(record).subspan(at, static_cast<size_t>(s)));
      at += static_cast<size_t>(s);
    }
    // Records lie end to end from the data start; with 36-byte records the third one (i = 2)
    // begins 72 bytes after it.
    if (!write_case(saved_file.data_start + i * static_cast<int32_t>(record_length), record))
      return end_early();
  }
  if (progress_box_open()) close_progress_box();

  // Only now does the file take its name.
  DosError.code = 0;
  close_unit(SAVED_MEMBERS_UNIT);
  // The close reports its failure only through DosError, which is why the code was cleared just
  // before it.
  if (DosError.code != 0) {
    DosError.code = 0;
    report_write_error();
    return end_early();
  }
  rewind_data_unit();
  Session.panel_cursor_row = STATUS_ROW;
  if (!cases) blank_columns_at(STATUS_ROW, 6, 72);
  std::string done(SAVE_DONE_TEXT);
  done += Session.last_saved_file_name.view().substr(0, DONE_NAME_LENGTH);
  write_text_at(DONE_ROW, 1, 80, done);
  wait_key_at(DONE_ROW + 1, 1);
  return 0;
}

}  // namespace qex
