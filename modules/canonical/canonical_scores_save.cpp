// The canonical scores saved as a raw-data file.  The file is written under a
// temporary name and takes its own only when it is complete, it may never be
// the input file, and its header counts exactly the records written: the
// usable cases are counted in a first pass.
#include "modules/canonical/canonical_scores_save.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/key_reader.h"
#include "frame/option_flags.h"
#include "frame/progress_box.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "modules/canonical/canonical_analysis.h"
#include "modules/canonical/canonical_panel.h"
#include "modules/canonical/canonical_spec.h"
#include "platform/bytes.h"
#include "services/analysis_helpers.h"
#include "services/case_vector.h"
#include "services/data_file.h"
#include "services/data_file_dialogs.h"
#include "services/file_units.h"
#include "services/input_files.h"
#include "services/name_blanks.h"
#include "services/results_file.h"
#include "services/variable_list.h"
#include "services/weighted_cases.h"

namespace qex {

namespace {

constexpr int LIST_ROW = 22;
constexpr int DONE_ROW = 24;
constexpr int ERROR_ROW = 15;
constexpr int MESSAGE_DO_NOT_OVERWRITE = 15;

// The text and its length are separate fields of the shared list record, so both change together.
// The save sets its own prompt for one question and puts the default back on the normal path and
// on the early exit.
void set_list_prompt(std::string_view text) {
  VariableListEntry.prompt.assign(text);
  VariableListEntry.prompt_length = static_cast<int16_t>(text.size());
}

}  // namespace

// z needs p + 1 elements, since position 0 stays unused. On false the values before the missing
// one are already overwritten, so a caller must not use z then.
bool canonical_standardized_values(std::span<const uint8_t> vector, std::span<double> z) {
  const int16_t p = CanonicalSpec.selected_count;
  const CanonicalDataRecord& d = CanonicalData;
  for (int16_t i = 1; i <= p; ++i) {
    const size_t at = static_cast<size_t>(i);
    double x = 0.0;
    if (is_missing_case_value(vector, d.variables[at], d.missing[at], MISSING_MAGNITUDE_SINGLE, x)) {
      if (CanonicalSpec.missing_data != MISSING_MEANS) return false;
      x = d.means[at];
    }
    // A variable without spread has deviation 0 and would divide by zero; it gets 0.0 and adds
    // nothing to a score. Otherwise x = 12 with mean 10 and deviation 4 gives 0.5, and a
    // substituted mean gives 0.
    z[at] = d.deviations[at] > 0.0 ? (x - d.means[at]) / d.deviations[at] : 0.0;
  }
  return true;
}

namespace {

// NaN marks a score whose weights were not computed and goes out as the missing-data code, in the
// file's precision. That code must equal the one the save declares for the score variables, or
// readers would take it for a real score.
void store_value(double v, int size, std::span<uint8_t> out) {
  if (std::isnan(v)) {
    convert_to_file_precision(CANONICAL_SCORE_MISSING, out);
  } else if (size == 8) {
    set_le<double>(out.data(), 0, v);
  } else {
    set_le<float>(out.data(), 0, static_cast<float>(v));
  }
}

void show_save_error() {
  DosError.code = 0;
  clear_rows(ERROR_ROW, 11);
  beep_times(1);
  write_text_at(ERROR_ROW, 1, static_cast<int>(TEXT_SCORES_ERROR_1.size()), TEXT_SCORES_ERROR_1);
  write_text_at(ERROR_ROW, 1 + static_cast<int>(TEXT_SCORES_ERROR_1.size()),
                static_cast<int>(TEXT_SCORES_ERROR_2.size()), TEXT_SCORES_ERROR_2);
  wait_key_at(ERROR_ROW + 1, 1);
}

}  // namespace

// Up to three digits fit behind the five-letter stem: left root 1 becomes "  l_fac1", right root
// 12 becomes " r_fac12".
FixedText<8> score_variable_name(bool left, int root) {
  FixedText<8> name((left ? "l_fac" : "r_fac") + std::to_string(root));
  right_align_name(name);
  return name;
}

void canonical_case_scores(std::span<const double> z, bool left_first, int roots, std::span<double> left_scores,
                           std::span<double> right_scores) {
  const CanonicalModelRecord& m = CanonicalModel;
  const CanonicalResultsRecord& r = CanonicalResults;
  const auto score = [&](std::span<const int16_t> list, int16_t count, bool larger, int k) {
    // The computed flags concern the larger set's weights alone; the smaller set's weights are
    // used without a check.
    if (larger && r.larger_computed[static_cast<size_t>(k - 1)] == 0) return std::numeric_limits<double>::quiet_NaN();
    const auto& w = larger ? r.larger_weights : r.smaller_weights;
    double sum = 0.0;
    for (int16_t i = 1; i <= count; ++i) {
      const int16_t at = list[static_cast<size_t>(i - 1)];
      // The list must already hold positions in the selected-variable list, as the computation
      // leaves it, because its entries index z directly. Weights lie root by root: variable 3 of
      // root 2 is at CANONICAL_SET_LEADING + 2.
      sum += z[static_cast<size_t>(at)] * w[static_cast<size_t>((k - 1) * CANONICAL_SET_LEADING + (i - 1))];
    }
    return sum;
  };
  for (int k = 1; k <= roots; ++k) {
    left_scores[static_cast<size_t>(k - 1)] = score(m.left, m.left_count, left_first, k);
    right_scores[static_cast<size_t>(k - 1)] = score(m.right, m.right_count, !left_first, k);
  }
}

// Questions come first, then a counting pass, the header, and a second pass that writes the
// records. From the start until either exit InterruptGuard is off, so a new return path must go
// through end_early or repeat what it restores.
int16_t save_canonical_scores(uint8_t left_first, int16_t larger_count, int16_t roots) {
  (void)larger_count;
  const int m = std::clamp<int>(roots, 0, MAX_CANONICAL_SET);
  rewind_data_unit();
  InterruptGuard.on = 0;
  FixedText<40> name = Session.input_file_name;
  FixedText<80> header = Session.data_file_header;
  int16_t input_variables = Session.variable_count;
  bool layout_saved = false;
  // Captures by reference, so it sees the current layout_saved and input_variables, not their
  // values at this point. It may run after the layout was already restored once, because the flag
  // stays set.
  auto end_early = [&]() -> int16_t {
    if (progress_box_open()) close_progress_box();
    // Nothing half-written takes the name; an old file of the name stays.
    abandon_unit(CANONICAL_SCORES_UNIT);
    DosError.code = 0;
    if (layout_saved) save_restore_layout(1);
    Session.variable_count = input_variables;
    set_list_prompt(DEFAULT_LIST_PROMPT);
    rewind_data_unit();
    InterruptGuard.on = 1;
    return 1;
  };

  const std::vector<DosFileIdentity> inputs =
      input_file_identities({Session.data_unit}, {Session.input_file_name.view()});
  for (;;) {
    if (ask_new_data_file(name, header, NO_KIND_LETTER, TEXT_SCORES_NAME_PROMPT,
                          static_cast<int>(TEXT_SCORES_NAME_PROMPT.size()), CANONICAL_SCORES_UNIT) != 0)
      return end_early();
    // The save reads the data file while it writes: never over it.
    if (!is_input_file(name.view(), inputs)) break;
    beep_times(1);
    show_numbered_message(MESSAGE_DO_NOT_OVERWRITE);
  }

  std::span<const uint8_t> names, codes;
  if (reopen_canonical_input(names, codes) != 0) return end_early();
  // Taken again after the reopening, so that later exits restore the count of the file as it is
  // now open.
  input_variables = Session.variable_count;
  CanonicalSpec.available_variables = input_variables;
  CanonicalSpec.file_cases_copy = Session.case_count;
  CanonicalSpec.file_cases_real = static_cast<float>(Session.case_count);
  const DataSpecArrays& a = CanonicalPanel.data;
  std::array<int16_t, MAX_FILE_VARIABLES> list{};
  int16_t k = 0;
  set_list_prompt(TEXT_SCORES_LIST_PROMPT);
  const size_t table = std::min(a.names.size(), static_cast<size_t>(VARIABLE_NAME_SIZE * input_variables));
  // The top 2 * m variable slots are kept for the scores, so the user's list must leave them free:
  // with 3 roots, 6 slots are reserved.
  const int16_t limit = static_cast<int16_t>(std::min<int>(MAX_FILE_VARIABLES - 2 * m, input_variables));
  const int chosen = enter_ascending_variable_list(std::span<const uint8_t>(a.names).first(table), LIST_ROW, list,
                                                   k, limit, input_variables);
  disable_review_key();
  set_list_prompt(DEFAULT_LIST_PROMPT);
  Session.data_unit = UNIT_DATA;
  if (chosen != 0) return end_early();

  // The usable cases, counted first so that the header holds the number of
  // records that follow it.
  CaseVector vector;
  std::vector<double> z(static_cast<size_t>(MAX_CANONICAL_VARIABLES) + 1);
  int32_t usable = 0;
  if (read_weighted_cases(vector, [&](const CaseUse&) {
        if (canonical_standardized_values(vector, z)) ++usable;
        return CASE_DROPPED;  // each case once, whatever its weight
      }) != CASES_DONE) {
    show_save_error();
    return end_early();
  }

  const int s = DataFileLayout.value_size;
  ResultsFileTables tables;
  convert_to_file_precision(CANONICAL_SCORE_MISSING, DataFileLayout.value_slot);
  // A view into DataFileLayout, not a copy: the slot has to keep the converted code while the loop
  // below passes it on.
  const std::span<const uint8_t> code = std::span<const uint8_t>(DataFileLayout.value_slot).first(static_cast<size_t>(s));
  // Left scores take the first m reserved slots and right scores the last m. With m = 2 the left
  // ones sit at MAX_FILE_VARIABLES - 3 and - 2, the right ones at - 1 and at the maximum itself.
  for (int j = 1; j <= m; ++j) {
    set_results_variable(tables, MAX_FILE_VARIABLES - 2 * m + j, score_variable_name(true, j).view(), 8, 2, code);
    set_results_variable(tables, MAX_FILE_VARIABLES - m + j, score_variable_name(false, j).view(), 8, 2, code);
  }
  save_restore_layout(0);
  layout_saved = true;
  const DataFileLayoutRecord input_layout = unit_layout(Session.data_unit);
  // Starts as a failure, so a creation that leaves status untouched is not taken for success.
  int16_t status = -1, counted = 0;
  create_results_file(Session.data_unit, k, list, a.names, a.missing, a.formats, counted, CANONICAL_SCORES_UNIT,
                      name.view(), static_cast<int16_t>(2 * m), tables, status,
                      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(header.data()), header.size()),
                      usable);
  // Creating the file leaves the new file's layout in the shared record. It is copied before the
  // input's layout comes back, because the second pass reads by the input's layout but places
  // records by the new one.
  const DataFileLayoutRecord saved_file = DataFileLayout;
  save_restore_layout(1);
  Session.variable_count = input_variables;
  if (status != 0) return end_early();

  const int name_length = std::max<int>(saved_file.case_name_length, 0);
  // Case name first, then the listed variables and both score groups, in values of s bytes: a name
  // of 8, k = 3, m = 2 and s = 4 make 8 + 7 * 4 = 36 bytes.
  const size_t record_length = static_cast<size_t>(name_length + (k + 2 * m) * s);
  std::vector<uint8_t> record(record_length);
  std::vector<double> left(static_cast<size_t>(m)), right(static_cast<size_t>(m));
  int32_t written = 0;
  bool failed = false;
  const int read = read_weighted_cases(vector, [&](const CaseUse& use) {
    // The same test as in the counting pass, so both passes pick the same cases. The second
    // condition keeps the records from exceeding the number already in the header.
    if (!canonical_standardized_values(vector, z) || written >= usable) return CASE_DROPPED;
    std::fill(record.begin(), record.end(), uint8_t{' '});
    if (name_length > 0) {
      FixedText<MAX_CASE_NAME_LENGTH> case_name;
      read_case_name(use.case_number, case_name);
      std::copy_n(case_name.data(), std::min(name_length, MAX_CASE_NAME_LENGTH), record.begin());
    }
    size_t at = static_cast<size_t>(name_length);
    for (int16_t p = 0; p < k; ++p, at += static_cast<size_t>(s))
      fetch_variable_value(std::span(record).subspan(at, static_cast<size_t>(s)), vector,
                           list[static_cast<size_t>(p)]);
    canonical_case_scores(z, left_first != 0, m, left, right);
    for (const auto* scores : {&left, &right})
      for (const double v : *scores) {
        store_value(v, s, std::span(record).subspan(at, static_cast<size_t>(s)));
        at += static_cast<size_t>(s);
      }
    // Placed by the count of records written, not by case number, so dropped cases leave no gaps.
    // With 36-byte records the third one (written = 2) starts at data_start + 72.
    FileUnits.position(CANONICAL_SCORES_UNIT) = saved_file.data_start + written * static_cast<int32_t>(record_length);
    FileUnits.byte_count = static_cast<int32_t>(record_length);
    if (write_unit_checked(CANONICAL_SCORES_UNIT, record) != 0) {
      // The return value just drops the case and does not report the error; the flag carries it to
      // the check after the pass.
      failed = true;
      return CASE_DROPPED;
    }
    ++written;
    return CASE_DROPPED;
  });
  (void)input_layout;
  // A short count also fails the save, because the header already promises usable records.
  if (read != CASES_DONE || failed || written != usable) {
    show_save_error();
    return end_early();
  }
  // Only now does the file take its name.
  DosError.code = 0;
  close_unit(CANONICAL_SCORES_UNIT);
  // The code was cleared before closing, so a nonzero value here comes from the close itself.
  if (DosError.code != 0) {
    show_save_error();
    return end_early();
  }
  rewind_data_unit();
  InterruptGuard.on = 1;
  clear_to_bottom(20);
  std::string done(TEXT_SCORES_SAVED);
  done += name.view();
  write_text_at(DONE_ROW, 1, 80, done);
  wait_key_at(DONE_ROW + 1, 1);
  return 0;
}

}  // namespace qex
