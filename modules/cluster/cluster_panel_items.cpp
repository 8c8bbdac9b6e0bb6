// The actions of the start panel's items: the variable list, the input
// (raw data or a stored matrix, whose type decides the distance measure), the
// missing-data switch, printing, the method, the objects or the threshold,
// and the options of k-means and joining, each with its guards and ranges.
#include <algorithm>
#include <array>
#include <string>

#include "frame/input_boxes.h"
#include "frame/line_editor.h"
#include "frame/option_flags.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/value_entry.h"
#include "modules/cluster/cluster_menus.h"
#include "modules/cluster/cluster_panel.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/joining_driver.h"
#include "modules/cluster/work_array.h"
#include "services/case_weight.h"
#include "services/condition_file.h"
#include "services/data_file.h"
#include "services/file_names.h"
#include "services/file_units.h"
#include "services/matrix_file.h"
#include "services/variable_list.h"

namespace qex {

namespace {

// The matrix file's name is edited in the input row, its prompt below it.
constexpr int MATRIX_NAME_ROW = 7, MATRIX_NAME_COLUMN = 36;
constexpr int MATRIX_PROMPT_ROW = 8, MATRIX_PROMPT_COLUMN = 6, MATRIX_KEYS_HINT_COLUMN = 40;
constexpr int FILE_NAME_HINT = 1;

// Where the options are typed.
constexpr int THRESHOLD_ROW = 12, THRESHOLD_TEXT_COLUMN = 22, THRESHOLD_COLUMN = 50, THRESHOLD_WIDTH = 7;
constexpr int CLUSTERS_ROW = 13, CLUSTERS_COLUMN = 31;
constexpr int ITERATIONS_ROW = 14, ITERATIONS_COLUMN = 41;
constexpr int COUNT_WIDTH = 4;  // three digits: 100 can be typed and refused
constexpr int EXPONENT_ROW = 13, P_COLUMN = 67, R_COLUMN = 75, EXPONENT_WIDTH = 2;

// Esc does not keep the former value: the ESC_ constants here are what it puts in, 2 clusters, 10
// iterations or an exponent of 2.
constexpr int16_t MIN_CLUSTERS = 2, MAX_CLUSTERS = 50, ESC_CLUSTERS = 2;
constexpr int16_t MIN_ITERATIONS = 2, MAX_ITERATIONS = 99, ESC_ITERATIONS = 10;
constexpr int16_t MIN_EXPONENT = 1, MAX_EXPONENT = 4, ESC_EXPONENT = 2;

bool matrix_input() {
  return ClusterSpec.input_kind == INPUT_MATRIX;
}

// Only sets a flag; nothing is drawn here, so several items can mark the same field before the
// panel is next drawn.
void mark(int field) {
  ClusterPanelState.redraw[static_cast<size_t>(field)] = 1;
}

// An integer typed at the field until it lies in low..high; Esc gives
// esc_value.  A value outside shows the range text; with reset it starts
// again from low.
int16_t enter_count(int row, int column, int width, int16_t value, int16_t low, int16_t high,
                    int16_t esc_value, std::string_view range_text, bool reset) {
  // The loop ends only with a value in range or with Esc, so callers can store the result
  // untested. For clusters (2 to 50, reset on) a typed 60 shows the range and the field starts
  // again from 2; for iterations (reset off) a typed 100 is refused and passed in again as the
  // starting value.
  for (;;) {
    // Set anew on each pass, so that after a refusal the cursor is back at the first column.
    int16_t cursor = 1;
    int16_t text_end = static_cast<int16_t>(width);
    float unused = 0.0f;
    if (enter_integer_value(row, column, width, cursor, text_end, 0, 0, 0, 0, row, column + width + 1,
                            VALUE_FORMAT_INTEGER, unused, value) != 0)
      return esc_value;
    if (value >= low && value <= high) return value;
    refuse_on_panel(range_text);
    if (reset) value = low;
  }
}

// ---- The variables ----

void choose_variables() {
  // Points into the matrix's or the data file's name table, whichever input is in use.
  std::span<const uint8_t> names;
  if (matrix_input() && Session.input_file_state != INPUT_OPEN) {
    // The matrix is opened again by its stored name, which also refills the name table. If that
    // fails, the panel falls back to raw data rather than keep a matrix input that cannot be read.
    if (open_matrix_input(Session.matrix_file_name.view()) != 0) {
      return_to_raw_input();
      return;
    }
    names = ClusterPanelArrays.matrix_names;
  } else if (Session.input_file_state == INPUT_OPEN) {
    if (reopen_raw_input() != 0) return;
    names = ClusterPanelArrays.data.names;
  } else {
    refuse_on_panel(TEXT_FIRST_DEFINE_INPUT);
    return;
  }
  // The clamp keeps the count from going negative, which matters below where it is cast to size_t
  // to work out the length of the names.
  const int16_t largest = std::clamp<int16_t>(ClusterSpec.input_variable_count, 0, MAX_FILE_VARIABLES);
  int16_t limit = largest;
  // Two-way joining lowers the limit but not the largest number: with 120 variables in the file,
  // limit is 49 and largest stays 120.
  if (ClusterSpec.method == METHOD_TWO_WAY) limit = std::min(limit, TWO_WAY_VARIABLE_LIMIT);
  ClusterPanelState.list_limit = limit;
  // A span may not be cut longer than it is, hence the min with the table's own size.
  names = names.first(std::min(names.size(), static_cast<size_t>(largest) * VARIABLE_NAME_SIZE));

  // The list's window and frame cover the panel.
  mark_panel_lost();
  // List and count live outside the loop, so a list refused as too short is handed back to the
  // entry instead of an empty one.
  std::array<int16_t, MAX_FILE_VARIABLES> list{};
  int16_t count = 0;
  // K-means on cases can work with a single variable; every other combination needs two.
  const int16_t fewest =
      ClusterSpec.method == METHOD_KMEANS && ClusterChoice.objects == OBJECTS_CASES ? 1 : 2;
  for (;;) {
    // Leaving the entry drops the earlier selection too; it is not restored.
    if (enter_variable_list(names, LIST_ENTRY_ROW, list, count, limit, largest) != 0) {
      clear_variable_list();
      return;
    }
    if (count >= fewest) break;
    refuse_on_panel(TEXT_AT_LEAST_TWO);
  }
  const auto chosen = std::span(list).first(static_cast<size_t>(count));
  // Only for an open raw data file: one number above the session's variable count rejects the
  // whole list, and nothing of it is stored.
  if (Session.input_file_state == INPUT_OPEN &&
      std::any_of(chosen.begin(), chosen.end(), [](int16_t v) { return v > Session.variable_count; })) {
    refuse_on_panel(TEXT_TOO_FEW_IN_FILE);
    clear_variable_list();
    return;
  }
  // The work array counts from 1 and the list from 0, hence i - 1.
  for (int16_t i = 1; i <= count; ++i) WA_SELECTED_VARIABLES.set(i, chosen[static_cast<size_t>(i - 1)]);
  ClusterSpec.selected_variable_count = count;
  mark(REDRAW_VARIABLES);
}

// ---- The input ----

// The raw data file in use is given up for the matrix: its weight and case
// selection go with it.
void close_raw_data_file() {
  close_unit(Session.data_unit);
  WeightSpec.on = 0;
  // The offer comes before the selection is switched off below, while it still counts as active.
  if (Session.selection_active != 0) offer_condition_save();
  // The min can only lower the state: anything above CONDITION_NAMED drops to it, a lower state
  // stays as it is.
  Session.condition_file_state = std::min(Session.condition_file_state, CONDITION_NAMED);
  Session.selection_active = 0;
}

void show_conversion_note() {
  std::string line(TEXT_CORRELATIONS_CONVERTED);
  // Padded to the full 80 columns, so the message attribute fills the row and older text on it is
  // overwritten.
  line.resize(80, ' ');
  set_attr_message();
  write_text_at(PANEL_FILE_LINE_ROW, 1, 80, line);
  set_attr_normal();
  beep_times(1);
  clear_rows(PANEL_FILE_LINE_ROW + 1, 1);
  wait_key_at(PANEL_FILE_LINE_ROW + 1, 1);
  // Clears both the note's row and the row below it, where the key was awaited.
  clear_rows(PANEL_FILE_LINE_ROW, 2);
}

// The name is edited, the file opened and its type checked first; only then is the raw data input
// closed and the matrix taken over. The variable list is the exception: it is cleared at once and
// stays cleared even if the name is abandoned or the file refused.
void choose_matrix_file() {
  clear_variable_list();
  std::array<char, FILE_NAME_FIELD> field;
  field.fill(' ');
  // The field starts with the data file's name if there is one, otherwise with that of the last
  // matrix.
  const FixedText<40>& start =
      Session.input_file_state >= INPUT_NAMED ? Session.input_file_name : Session.matrix_file_name;
  std::copy_n(start.chars.begin(), FILE_NAME_LENGTH, field.begin());
  // One past the last character: a name of 8 characters gives 9, an empty one 1.
  int16_t text_end = static_cast<int16_t>(start.trimmed().size() + 1);
  int16_t cursor = 1;
  blank_columns_at(MATRIX_NAME_ROW, MATRIX_NAME_COLUMN - 1, 80 - MATRIX_NAME_COLUMN);
  // F1 in the key reader lists the directory into this field.
  OptionFlags.file_name_marker = &text_end;
  show_hint_line(FILE_NAME_HINT);
  const int result = edit_field_with_prompt(
      MATRIX_NAME_ROW, MATRIX_NAME_COLUMN, FILE_NAME_FIELD, FILE_NAME_FIELD, as_field(field), cursor,
      text_end, 0, "", 0, MATRIX_PROMPT_ROW, MATRIX_PROMPT_COLUMN, TEXT_MATRIX_PROMPT,
      static_cast<int>(TEXT_MATRIX_PROMPT.size()), MATRIX_PROMPT_ROW, MATRIX_KEYS_HINT_COLUMN);
  // The marker points to a local variable, so it must be taken back before any return below.
  OptionFlags.file_name_marker = nullptr;
  clear_bottom_line();
  // Marked ahead of the returns, because the editor has already written over the input row.
  mark(REDRAW_INPUT);
  if (result != 0 || check_file_name(std::span<char>(field).first(FILE_NAME_LENGTH)) != 0) return;
  const std::string name(field.data(), FILE_NAME_LENGTH);
  if (open_matrix_file(name) != 0) return;

  // The type decides before anything of the raw data input is given up.
  const int16_t type = matrix_type_of(ClusterPanelArrays.matrix_info);
  if (!is_known_matrix_type(type) || type == MATRIX_SIMILARITY) {
    // The file was opened to read its type, so a refusal has to close the matrix unit again.
    close_unit(MATRIX_INPUT_UNIT);
    refuse_on_panel(type == MATRIX_SIMILARITY ? TEXT_NO_SIMILARITIES : TEXT_UNKNOWN_MATRIX);
    return;
  }
  // The data block shows that no data file is in use now.
  if (Session.input_file_state == INPUT_OPEN) close_raw_data_file();
  mark_panel_lost();
  // A data file's name already in the session is kept. The test has to come before the next line,
  // which resets the state it reads.
  if (Session.input_file_state < INPUT_NAMED) Session.input_file_name.assign(name);
  Session.input_file_state = INPUT_NONE;
  take_over_matrix_file(name);
  set_cluster_input_kind(INPUT_MATRIX);
  clear_variable_list();
  // Dissimilarities serve as distances directly. Any other type that passed the check is handled
  // as correlations, so that r = 0.8 becomes a distance of 0.2.
  if (type == MATRIX_DISSIMILARITY) {
    ClusterChoice.distance_measure = MEASURE_FROM_MATRIX;
  } else {
    show_conversion_note();
    ClusterChoice.distance_measure = MEASURE_ONE_MINUS_R;
  }
  ClusterChoice.objects = OBJECTS_VARIABLES;
  // Uses the count that take_over_matrix_file has just set, so it must follow that call.
  ClusterPanelState.list_limit = ClusterSpec.input_variable_count;
  mark_all_fields();
}

// Returning to raw data works with any method, but a matrix can be chosen only for joining.
void switch_input() {
  if (matrix_input()) {
    return_to_raw_input();
    return;
  }
  if (ClusterSpec.method != METHOD_JOINING) {
    refuse_on_panel(TEXT_MATRIX_NOT_FOR_METHOD);
    return;
  }
  choose_matrix_file();
}

// ---- The other items ----

void switch_missing_data() {
  if (matrix_input()) {
    refuse_on_panel(TEXT_NO_SWITCH_FOR_MATRIX);
    return;
  }
  ClusterSpec.missing_data_mode =
      ClusterSpec.missing_data_mode == MISSING_CASEWISE ? MISSING_MEANS : MISSING_CASEWISE;
  mark(REDRAW_MISSING);
}

void switch_printing() {
  // In these output modes the item does nothing and gives no message.
  if (Session.output_mode <= 1) return;
  ClusterChoice.printing =
      ClusterChoice.printing == PRINTING_INTERACTIVE ? PRINTING_BATCH : PRINTING_INTERACTIVE;
  mark(REDRAW_PRINTING);
}

// Steps through the methods in the order 1, 2, 3, 1. The refusals below do not stop the step: they
// drop the input or the variable list that the new method cannot use, and the method changes all
// the same.
void next_method() {
  const int16_t from = ClusterSpec.method;
  const int16_t to = static_cast<int16_t>(from % 3 + 1);
  if (matrix_input() && from == METHOD_JOINING) {
    refuse_on_panel(TEXT_MATRIX_NOT_FOR_TWO_WAY);
    return_to_raw_input();
    // With raw input and no file in use, choose_variables refuses until an input has been defined.
    Session.input_file_state = INPUT_NONE;
  }
  // The test is made on entering the method: 120 variables chosen under k-means are cleared here,
  // exactly 100 are kept.
  if (to == METHOD_JOINING && ClusterSpec.selected_variable_count > JOINING_MATRIX_VARIABLE_LIMIT) {
    refuse_on_panel(TEXT_DISTANCES_UP_TO_100);
    clear_variable_list();
  }
  if (to == METHOD_TWO_WAY && ClusterSpec.selected_variable_count > TWO_WAY_VARIABLE_LIMIT) {
    refuse_on_panel(TEXT_TWO_WAY_UP_TO_49);
    clear_variable_list();
  }
  ClusterSpec.method = to;
  mark(REDRAW_OPTIONS);
  mark(REDRAW_VARIABLES);
}

void switch_objects() {
  if (matrix_input()) {
    refuse_on_panel(TEXT_MATRIX_VARIABLES_ONLY);
    return;
  }
  ClusterChoice.objects = ClusterChoice.objects == OBJECTS_VARIABLES ? OBJECTS_CASES : OBJECTS_VARIABLES;
  mark(REDRAW_OPTIONS);
  mark(REDRAW_VARIABLES);
}

// A negative threshold stands for no user-defined value, and -1 is what is stored for it.
// Selecting the item again with a value set goes back to that; otherwise a value is asked for.
void switch_threshold() {
  mark(REDRAW_OPTIONS);
  if (ClusterChoice.threshold >= 0.0f) {
    ClusterChoice.threshold = -1.0f;
    return;
  }
  constexpr std::string_view label = "user defined threshold = ";
  // Blanks columns 22 to 61, which hold the label and the entry field at column 50.
  blank_columns_at(THRESHOLD_ROW, THRESHOLD_TEXT_COLUMN, 40);
  set_attr_bright();
  write_text_at(THRESHOLD_ROW, THRESHOLD_TEXT_COLUMN, static_cast<int>(label.size()), label);
  set_attr_normal();
  for (;;) {
    int16_t cursor = 1, text_end = 1;
    float value = 0.0f;
    if (enter_real_value(THRESHOLD_ROW, THRESHOLD_COLUMN, THRESHOLD_WIDTH, cursor, text_end, 0, 0, 0,
                         THRESHOLD_ROW, THRESHOLD_COLUMN + THRESHOLD_WIDTH + 1, value) != 0) {
      ClusterChoice.threshold = -1.0f;
      return;
    }
    // Zero is accepted and counts as user defined, as the test at the top treats it too.
    if (value >= 0.0f) {
      ClusterChoice.threshold = value;
      return;
    }
    refuse_on_panel(TEXT_THRESHOLD_MINIMUM);
  }
}

void next_distance_measure() {
  if (matrix_input()) {
    refuse_on_panel(TEXT_DISTANCES_FROM_MATRIX);
    return;
  }
  const int16_t m = ClusterChoice.distance_measure;
  // Steps up by one and wraps to 1 after MEASURE_ONE_MINUS_R; a value outside that range also
  // restarts at 1.
  ClusterChoice.distance_measure = static_cast<int16_t>(m >= MEASURE_ONE_MINUS_R || m < 1 ? 1 : m + 1);
  mark(REDRAW_OPTIONS);
}

// Unlike the distance measure, the rule can be changed with matrix input as well.
void next_amalgamation_rule() {
  const int16_t r = ClusterChoice.amalgamation_rule;
  ClusterChoice.amalgamation_rule = static_cast<int16_t>(r >= RULE_WARD || r < 1 ? 1 : r + 1);
  mark(REDRAW_OPTIONS);
}

}  // namespace

// What an item does depends on the method: the objects item becomes the threshold under two-way
// joining, and the two option items are counts for k-means, measure and rule for joining, and
// without effect for two-way joining.
void run_panel_item(int item) {
  const int16_t method = ClusterSpec.method;
  switch (item) {
    case PANEL_ITEM_VARIABLES:
      choose_variables();
      break;
    case PANEL_ITEM_INPUT:
      switch_input();
      break;
    case PANEL_ITEM_MISSING:
      switch_missing_data();
      break;
    case PANEL_ITEM_PRINTING:
      switch_printing();
      break;
    case PANEL_ITEM_METHOD:
      next_method();
      break;
    case PANEL_ITEM_OBJECTS:
      if (method == METHOD_TWO_WAY)
        switch_threshold();
      else
        switch_objects();
      break;
    case PANEL_ITEM_OPTION_1:
      if (method == METHOD_KMEANS) {
        ClusterChoice.clusters =
            enter_count(CLUSTERS_ROW, CLUSTERS_COLUMN, COUNT_WIDTH, ClusterChoice.clusters, MIN_CLUSTERS,
                        MAX_CLUSTERS, ESC_CLUSTERS, TEXT_CLUSTERS_RANGE, true);
        mark(REDRAW_OPTIONS);
      } else if (method == METHOD_JOINING) {
        next_distance_measure();
      }
      break;
    case PANEL_ITEM_OPTION_2:
      if (method == METHOD_KMEANS) {
        ClusterChoice.iterations =
            enter_count(ITERATIONS_ROW, ITERATIONS_COLUMN, COUNT_WIDTH, ClusterChoice.iterations,
                        MIN_ITERATIONS, MAX_ITERATIONS, ESC_ITERATIONS, TEXT_ITERATIONS_RANGE, false);
        mark(REDRAW_OPTIONS);
      } else if (method == METHOD_JOINING) {
        next_amalgamation_rule();
      }
      break;
    default:
      break;
  }
}

// Both exponents are stored by one call, so the one not being typed is read back and passed on
// unchanged. Any character other than 'p' is taken as r.
void enter_power_exponent(char which) {
  const bool p = which == 'p';
  const int16_t value = enter_count(EXPONENT_ROW, p ? P_COLUMN : R_COLUMN, EXPONENT_WIDTH,
                                    p ? power_exponent_p() : power_exponent_r(), MIN_EXPONENT, MAX_EXPONENT,
                                    ESC_EXPONENT, TEXT_EXPONENT_RANGE, false);
  if (p)
    set_power_exponents(value, power_exponent_r());
  else
    set_power_exponents(power_exponent_p(), value);
  mark(REDRAW_OPTIONS);
}

}  // namespace qex
