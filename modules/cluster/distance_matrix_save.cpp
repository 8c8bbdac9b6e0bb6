// The distance matrix of the joining saved as a matrix file of dissimilarities
// (type 4, 64-bit values), which the cluster module reads back as matrix
// input.  The file is written under a temporary name and takes its own only
// when it is complete, so a failed save leaves an old file of the name whole;
// and it may never be the input file that the analysis came from.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/progress_box.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/text_helpers.h"
#include "frame/video.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/element_accessors.h"
#include "modules/cluster/joining_driver.h"
#include "modules/cluster/joining_results.h"
#include "modules/cluster/joining_tables.h"
#include "services/name_blanks.h"
#include "modules/cluster/work_array.h"
#include "platform/bytes.h"
#include "platform/dos_files.h"
#include "services/analysis_helpers.h"
#include "services/data_file.h"
#include "services/data_file_dialogs.h"
#include "services/file_units.h"
#include "services/input_files.h"
#include "services/line_buffer.h"
#include "services/matrix_file.h"
#include "services/output_channel.h"

namespace qex {

namespace {

constexpr int SAVE_UNIT = 4;
constexpr int DIALOG_ROW = 17;
constexpr int PROGRESS_ROW = 20;
constexpr int MESSAGE_DO_NOT_OVERWRITE = 15;
constexpr std::string_view DESCRIPTION = "DISSIMILARITIES";
constexpr std::string_view PROMPT = "dissimilarity MATRIX ";

bool cases_joined() {
  return ClusterChoice.objects == OBJECTS_CASES;
}

// The files the analysis reads from: the data file open on the data unit
// and, with matrix input, the matrix file (its unit is closed once the matrix
// is read; the panel opens it again by its name).
std::vector<DosFileIdentity> open_input_files() {
  if (ClusterSpec.input_kind == INPUT_MATRIX)
    return input_file_identities({Session.data_unit, MATRIX_INPUT_UNIT}, {Session.matrix_file_name.view()});
  return input_file_identities({Session.data_unit}, {});
}

// The saved name of object i, right-aligned in 8 characters.
FixedText<8> saved_name(int32_t i) {
  FixedText<8> name;
  if (!cases_joined()) {
    name = WA_OBJECT_NAMES.get(i);
  } else {
    const std::string label = JoiningResults.case_names != 0
                                  ? object_label(i)
                                  : case_number_label("C_", WA_OBJECT_CASES.get(i)).str();
    const LineBufferRecord kept = LineBuffer;
    fill_print_columns(1, 8, ' ');
    put_print_text(1, 8, label);
    upcase_print_line(1, 8);
    name.assign(LineBuffer.text(1, 8));
    LineBuffer = kept;
  }
  right_align_name(name);
  return name;
}

void show_ending(std::string_view text, const FixedText<40>& name) {
  clear_rows(DIALOG_ROW, 2);
  set_attr_normal();
  write_text_at(DIALOG_ROW, 1, static_cast<int>(text.size()), text);
  put_text(40, name.view());
  wait_key_at(DIALOG_ROW + 1, 1);
}

// Writes the file's header and body; true when every byte was written (the
// file is still open under its temporary name).
bool write_matrix_file(const FixedText<40>& name, const FixedText<80>& header) {
  const int32_t n = JoiningResults.objects;
  const size_t count = static_cast<size_t>(n);
  std::vector<uint8_t> names(VARIABLE_NAME_SIZE * count);
  std::vector<int16_t> sources(count);
  std::vector<double> means(count);
  // With cases joined there are more objects than listed variables: the
  // words past the list are 0.
  const int32_t listed = ClusterSpec.selected_variable_count;
  for (int32_t i = 1; i <= n; ++i) {
    const size_t at = static_cast<size_t>(i - 1);
    const FixedText<8> object = saved_name(i);
    std::copy(object.chars.begin(), object.chars.end(), names.begin() + static_cast<std::ptrdiff_t>(8 * at));
    sources[at] = i <= listed ? WA_SELECTED_VARIABLES.get(i) : int16_t{0};
    means[at] = WA_OBJECT_MEANS.get(i);
  }

  // The names above read case names from the data file at its own value
  // size; only the matrix file is written with 8-byte values.
  DataFileLayout.value_size = 8;

  set_text_pos(DIALOG_ROW, 1);
  if (create_matrix_file(SAVE_UNIT, name.view(), MATRIX_DISSIMILARITY, ClusterSpec.object_count,
                         std::span(reinterpret_cast<const uint8_t*>(header.chars.data()), header.chars.size()),
                         names, sources, means) != 0)
    return false;

  FileUnits.byte_count = 8;
  Session.panel_cursor_row = PROGRESS_ROW;
  open_progress_box(matrix_value_count(n));
  int32_t done = 0;
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = 1; j <= i; ++j) {
      update_progress(++done);
      std::array<uint8_t, 8> value{};
      set_f64(value.data(), 0,
              static_cast<double>(get_real_element(WA_DISTANCES, i, j, n, distance_array())));
      FileUnits.byte_count = 8;
      if (write_unit_checked(SAVE_UNIT, value) != 0) return false;
    }
  }
  return true;
}

}  // namespace

int save_distance_matrix() {
  JoiningResultsRecord& r = JoiningResults;
  clear_rows(15, 8);
  set_attr_frame();
  write_char_at(14, 1, 0xC0);
  write_char_at(14, 80, 0xD9);
  set_attr_normal();
  blank_columns_at(12, 6, 73);

  const std::vector<DosFileIdentity> inputs = open_input_files();
  for (;;) {
    set_text_pos(DIALOG_ROW, 1);
    if (ask_new_data_file(r.save_name, r.save_header, 'm', PROMPT, static_cast<int>(PROMPT.size()),
                          SAVE_UNIT) != 0)
      return RESULTS_SCREEN;
    // Writing over the file the analysis reads would change the data in use.
    if (!is_input_file(r.save_name.view(), inputs)) break;
    beep_times(1);
    show_numbered_message(MESSAGE_DO_NOT_OVERWRITE);
  }

  const int16_t value_size = DataFileLayout.value_size;
  bool saved = write_matrix_file(r.save_name, r.save_header);
  if (progress_box_open()) close_progress_box();
  // Only a complete file takes its name.
  saved = finish_replacing_unit(SAVE_UNIT, saved);
  if (saved && r.report != 0 && Session.report_style > 1 && is_output_open())
    report_saved_file(DESCRIPTION, static_cast<int16_t>(DESCRIPTION.size()), r.save_name.view(),
                      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(r.save_header.data()),
                                               r.save_header.size()));
  if (saved)
    show_ending("matrix is SAVED as ", r.save_name);
  else
    show_ending("writing errors, matrix, IS NOT SAVED in ", r.save_name);
  clear_rows(DIALOG_ROW, 2);
  DataFileLayout.value_size = value_size;
  return RESULTS_SCREEN;
}

}  // namespace qex
