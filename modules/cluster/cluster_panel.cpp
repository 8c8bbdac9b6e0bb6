/*
 * Shows the cluster start panel and keeps its choices in step with the input file or stored
 * matrix. show_cluster_panel loops over drawing, reading a key and acting on it: function keys go
 * to the data block, letters to the method menu, and Enter starts the analysis once input and
 * variables are there. Changes are not drawn where they happen; they set redraw flags that
 * draw_fields honours on the next turn, or mark the whole panel lost. Opening a file first fills
 * the header tables, and a take-over step then copies the counts and names into ClusterSpec and
 * the work arrays.
 */
#include "modules/cluster/cluster_panel.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "frame/dos_primitives.h"
#include "frame/far_memory.h"
#include "frame/key_codes.h"
#include "frame/key_reader.h"
#include "frame/module_frame.h"
#include "frame/option_flags.h"
#include "frame/panel_status.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/text_helpers.h"
#include "frame/video.h"
#include "modules/cluster/cluster_data.h"
#include "modules/cluster/cluster_menus.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/distance_submatrix.h"
#include "modules/cluster/joining_driver.h"
#include "modules/cluster/work_array.h"
#include "platform/arena.h"
#include "services/analysis_helpers.h"
#include "services/condition_file.h"
#include "services/data_file.h"
#include "services/data_file_dialogs.h"
#include "services/file_units.h"
#include "services/matrix_file.h"
#include "services/output_channel.h"
#include "services/selection_condition.h"

namespace qex {

// Spans into one memory block that init_cluster_panel allocates; they are empty until it has run.
ClusterPanelArraysRecord ClusterPanelArrays;

namespace {

// The data block offers a matrix file while the input is a stored matrix.
void set_matrix_request(int16_t kind) {
  Session.request_word = kind == INPUT_MATRIX ? MATRIX_REQUEST_MARK : 0;
}

// The number of header records reopen_raw_input supplies buffers for: info, header, names, formats
// and missing codes.
constexpr int RAW_DATA_RECORDS = 5;
constexpr uint8_t DOUBLE_HORIZONTAL = 0xCD;
constexpr int HINT_COLUMN = 50;
constexpr int HINT_WIDTH = 30;
constexpr int ARROWS_COLUMN = 1;

// The value columns of the panel's fields.
constexpr int VARIABLES_ROW = 5, VARIABLES_COLUMN = 29;
constexpr int INPUT_ROW = 7, INPUT_COLUMN = 35, MATRIX_NAME_COLUMN = 42;
constexpr int MISSING_ROW = 9, MISSING_COLUMN = 50;
constexpr int PRINTING_ROW = 10, PRINTING_COLUMN = 21, PRINTING_WIDTH = 54;
constexpr int METHOD_ROW = 11, METHOD_COLUMN = 50;
constexpr int OBJECTS_ROW = 12, OBJECTS_COLUMN = 55;
constexpr int THRESHOLD_COLUMN = 22;
constexpr int OPTION_1_ROW = 13, OPTION_2_ROW = 14;
constexpr int DISTANCE_COLUMN = 29, EXPONENTS_COLUMN = 63, RULE_COLUMN = 40;
constexpr int CLUSTERS_COLUMN = 31, ITERATIONS_COLUMN = 41;
// Rows 11 to 14 are cleared from here before the method's options are drawn.
constexpr int OPTIONS_CLEAR_COLUMN = 5, OPTIONS_CLEAR_WIDTH = 75;
// The longest matrix name shown whole; a longer one shows ".." and its end.
constexpr size_t MATRIX_NAME_SHOWN = 31;
// The two dots and 29 characters fill the 31 columns of MATRIX_NAME_SHOWN.
constexpr size_t MATRIX_NAME_TAIL = 29;

constexpr std::string_view MATRIX_KEYWORD = " MATRIX ";

// The frame around " Wait ... " and where the output goes.
constexpr int WAIT_FRAME_ROW = 15, WAIT_FRAME_COLUMN = 28, WAIT_FRAME_WIDTH = 46, WAIT_FRAME_HEIGHT = 3;
constexpr int OUTPUT_WAIT_COLUMN = 41;

// The panel must be drawn as a whole before the next key.
bool g_panel_lost = true;

bool matrix_input() {
  return ClusterSpec.input_kind == INPUT_MATRIX;
}

std::string_view printing_label() {
  return output_on() ? PRINTING_LABEL : PRINTING_LABEL_OFF;
}

// Leaves the normal attribute set, so a caller that was using another one must set it again.
void write_value(int row, int column, int width, std::string_view text) {
  set_attr_bright();
  write_text_at(row, column, width, text);
  set_attr_normal();
}

// Cuts the next n bytes off the block and moves next past them, so the order of the calls fixes
// where each table lies.
std::span<uint8_t> take_span(uint32_t& next, uint32_t n) {
  std::span<uint8_t> s = set_arg_to_linear(next, n);
  next += n;
  return s;
}

// ---- The fields ----

void draw_variables_field() {
  // One variable is a list only for k-means of cases.
  if (ClusterSpec.selected_variable_count == 1 &&
      !(ClusterSpec.method == METHOD_KMEANS && ClusterChoice.objects == OBJECTS_CASES))
    ClusterSpec.selected_variable_count = 0;
  // Read after the test above, so a single variable that does not count as a list shows as "NONE".
  const int16_t n = ClusterSpec.selected_variable_count;
  write_value(VARIABLES_ROW, VARIABLES_COLUMN, 16, n > 0 ? std::to_string(n) + " variables" : "NONE");
}

std::string shown_matrix_name() {
  std::string name(Session.matrix_file_name.trimmed());
  // The end of the name is kept because that is where the file name stands after a path. A name of
  // 40 characters shows ".." and its last 29; one of 31 is shown whole.
  if (name.size() > MATRIX_NAME_SHOWN) name = ".." + name.substr(name.size() - MATRIX_NAME_TAIL);
  return name;
}

void draw_input_field() {
  // The whole rest of the row is cleared first, since a matrix name may have reached further than
  // the new text.
  blank_columns_at(INPUT_ROW, INPUT_COLUMN, 80 - INPUT_COLUMN);
  if (!matrix_input()) {
    write_value(INPUT_ROW, INPUT_COLUMN, 8, "raw data");
    // The rows below the data block then belong to the data file's header.
    if (Session.input_file_state != INPUT_OPEN) clear_rows(PANEL_FILE_LINE_ROW, 2);
    return;
  }
  write_value(INPUT_ROW, INPUT_COLUMN, 6, "matrix");
  write_text_at(INPUT_ROW, MATRIX_NAME_COLUMN, 2, ": ");
  write_value(INPUT_ROW, MATRIX_NAME_COLUMN + 2, static_cast<int>(MATRIX_NAME_SHOWN), shown_matrix_name());
  clear_rows(PANEL_FILE_LINE_ROW, 2);
  show_file_header_line(PANEL_FILE_LINE_ROW, MATRIX_KEYWORD, Session.matrix_file_name.view(),
                        Session.matrix_file_header.view());
  set_text_pos(PANEL_FILE_LINE_ROW, 65);
  show_case_var_counts(ClusterSpec.input_case_count, ClusterSpec.input_variable_count);
}

void draw_missing_field() {
  // Changes the setting itself, not just the text, so the analysis also gets mean substitution.
  if (ClusterSpec.missing_data_mode == MISSING_PAIRWISE) ClusterSpec.missing_data_mode = MISSING_MEANS;
  std::string_view text = "casewise";
  if (ClusterSpec.missing_data_mode == MISSING_PAIRWISE) text = "pairwise";
  if (ClusterSpec.missing_data_mode == MISSING_MEANS) text = "mean substitution";
  write_value(MISSING_ROW, MISSING_COLUMN, 17, text);
}

void draw_printing_field() {
  // Clears the label together with the value, since the item does not exist while output is off.
  if (!output_on()) {
    blank_columns_at(PRINTING_ROW, OPTIONS_CLEAR_COLUMN, OPTIONS_CLEAR_WIDTH);
    return;
  }
  write_value(PRINTING_ROW, PRINTING_COLUMN, PRINTING_WIDTH,
              ClusterChoice.printing == PRINTING_BATCH ? "batch processing of and printing all"
                                                       : "interactive processing and selecting output");
}

std::string threshold_text() {
  // A negative threshold stands for "not set by the user". Any other value is shown with three
  // decimals, 1.5 as "1.500" right-aligned in 7 columns.
  if (ClusterChoice.threshold < 0.0f) return "computed from data (StDv/2)";
  std::array<char, 16> number{};
  std::snprintf(number.data(), number.size(), "%7.3f", static_cast<double>(ClusterChoice.threshold));
  return std::string("user defined threshold = ") + number.data();
}

void draw_option_fields() {
  static constexpr std::array<std::string_view, 3> METHOD_NAMES = {"K-means clustering", "joining (trees)",
                                                                   "2-way joining"};
  // Keeps the index into the three names within range even if the stored method is not.
  const int16_t method = std::clamp<int16_t>(ClusterSpec.method, METHOD_KMEANS, METHOD_TWO_WAY);
  write_value(METHOD_ROW, METHOD_COLUMN, 18, METHOD_NAMES[static_cast<size_t>(method - 1)]);
  // Two-way joining has no choice of objects; its threshold takes this row instead.
  if (method != METHOD_TWO_WAY)
    write_value(OBJECTS_ROW, OBJECTS_COLUMN, 9,
                ClusterChoice.objects == OBJECTS_CASES ? "cases" : "variables");
  switch (method) {
    case METHOD_JOINING:
      write_value(OPTION_1_ROW, DISTANCE_COLUMN, MEASURE_NAME_LENGTH,
                  distance_measure_name(ClusterChoice.distance_measure));
      if (ClusterChoice.distance_measure == MEASURE_POWER)
        show_power_parameters(OPTION_1_ROW, EXPONENTS_COLUMN, power_exponent_p(), power_exponent_r());
      write_value(OPTION_2_ROW, RULE_COLUMN, RULE_NAME_LENGTH,
                  amalgamation_rule_name(ClusterChoice.amalgamation_rule));
      break;
    case METHOD_KMEANS:
      write_value(OPTION_1_ROW, CLUSTERS_COLUMN, 3, std::to_string(ClusterChoice.clusters));
      write_value(OPTION_2_ROW, ITERATIONS_COLUMN, 3, std::to_string(ClusterChoice.iterations));
      break;
    default:
      write_value(OBJECTS_ROW, THRESHOLD_COLUMN, 40, threshold_text());
      break;
  }
}

// A remembered cursor on an item that cannot be chosen now goes to the first.
void check_menu_cursor() {
  const std::vector<uint8_t> grid = cluster_menu_grid(ClusterSpec.method, output_on());
  const int16_t c = ClusterPanelState.menu_cursor;
  // The grid uses 0 for cells that cannot be reached, so a cursor of 0 would be found there and
  // needs its own test. A cursor left on item 6 when output goes off returns to item 1.
  if (std::find(grid.begin(), grid.end(), c) == grid.end() || c == 0) ClusterPanelState.menu_cursor = 1;
}

void draw_indicator() {
  // The step is stored as well as shown: the key loop uses it to decide whether Enter runs an item
  // or starts the analysis. Steps count from 1, hence the index less one.
  ClusterPanelState.next_step = next_step_indicator();
  static constexpr std::array<std::string_view, 3> TEXTS = {" define INPUT FILE", " select VARIABLES ",
                                                            " <cr> - continue to next menu "};
  blank_columns_at(PANEL_CURSOR_ROW, 2, 78);
  set_attr_highlight();
  write_text_at(PANEL_CURSOR_ROW, PANEL_INDICATOR_COLUMN, 30,
                TEXTS[static_cast<size_t>(ClusterPanelState.next_step - 1)]);
  set_attr_normal();
}

void draw_fields() {
  auto& redraw = ClusterPanelState.redraw;
  // The option rows are cleared before the menu is drawn, and the option values are written after
  // it; another order would wipe out labels or values. The cursor is checked first because the
  // menu highlights it.
  if (redraw[REDRAW_OPTIONS] || redraw[REDRAW_PRINTING]) {
    check_menu_cursor();
    if (redraw[REDRAW_OPTIONS])
      for (int r = METHOD_ROW; r <= OPTION_2_ROW; ++r)
        blank_columns_at(r, OPTIONS_CLEAR_COLUMN, OPTIONS_CLEAR_WIDTH);
    if (redraw[REDRAW_PRINTING]) draw_printing_field();
    show_method_menu(0, ClusterPanelState.menu_cursor, printing_label(), true);
  }
  if (redraw[REDRAW_VARIABLES]) draw_variables_field();
  if (redraw[REDRAW_INPUT]) draw_input_field();
  if (redraw[REDRAW_MISSING]) draw_missing_field();
  if (redraw[REDRAW_OPTIONS]) draw_option_fields();
  redraw.fill(0);
  // Comes last because drawing the variables field may set the selected count to 0, which changes
  // the next step. It is drawn on every turn, whatever the flags say.
  draw_indicator();
}

void draw_whole_panel() {
  // Cleared before drawing starts, so a loss marked during the drawing still leads to a new one.
  g_panel_lost = false;
  reset_screen();
  draw_title_box(1, 22, FRAME_DOUBLE);
  show_scroll_arrows(PANEL_FIRST_ROW, ARROWS_COLUMN, 1);
  // Must precede show_data_specs, since the data block takes the kind of file it offers from this
  // request.
  set_matrix_request(ClusterSpec.input_kind);
  // The data block opens the data file that is named and not open.
  // The same file again (back from an analysis): the list stays.
  if (show_data_specs(DATA_BLOCK_ROW, ClusterPanelArrays.data) == 1) take_over_data_file();
  // The screen was cleared, so every field has to be drawn, whatever changed.
  mark_all_fields();
  draw_fields();
}

// ---- Leaving the panel ----

int16_t leave_panel() {
  // The cluster panel's own rule: with no output unit open a typed
  // condition stays named only, and an active selection offers it for saving.
  const bool typed_condition = SelectionCondition.unsaved != 0;
  if (!is_output_open() && typed_condition) Session.condition_file_state = CONDITION_NAMED;
  if (Session.selection_active != 0 && typed_condition) offer_condition_save();
  // Worked out after the offer to save, which may have changed the state of the condition.
  Session.selection_active = Session.condition_file_state == CONDITION_IN_USE ? 1 : 0;
  if (Session.selection_active != 0 && SelectionCondition.unsaved != 0)
    Session.condition_file_state = CONDITION_NAMED;
  blank_columns_at(PANEL_CURSOR_ROW, 2, 78);
  set_attr_highlight();
  write_text_at(PANEL_CURSOR_ROW, PANEL_INDICATOR_COLUMN, static_cast<int>(TEXT_PANEL_WAIT.size()),
                TEXT_PANEL_WAIT);
  set_attr_normal();
  // Makes the main loop of the module end; start_analysis returns 0 instead.
  return 1;
}

// Puts up the wait message and prepares the units for the driver that the main loop calls next.
// Its 0 tells that loop to go on with the analysis.
int16_t start_analysis() {
  set_attr_frame();
  draw_frame(WAIT_FRAME_ROW, WAIT_FRAME_COLUMN, WAIT_FRAME_WIDTH, WAIT_FRAME_HEIGHT, FRAME_SINGLE);
  // Clears the single row inside the frame: with a height of 3 and a width of 46 that is 1 row of
  // 44 columns.
  clear_rect(WAIT_FRAME_ROW + 1, WAIT_FRAME_COLUMN + 1, WAIT_FRAME_WIDTH - 2, 1);
  set_attr_highlight();
  write_text_at(PANEL_CURSOR_ROW, PANEL_INDICATOR_COLUMN, static_cast<int>(TEXT_PANEL_WAIT.size()),
                TEXT_PANEL_WAIT);
  set_attr_normal();
  // The channel is opened before the output line is shown, so the line reflects the output mode
  // after opening.
  open_output_channel();
  if (output_on()) show_output_wait(PANEL_CURSOR_ROW, OUTPUT_WAIT_COLUMN, Session.output_mode);
  set_attr_normal();
  disable_review_key();
  // The driver then reads the data file from its beginning.
  rewind_data_unit();
  HelpSelector.page = 2;
  return 0;
}

// ---- The data block ----

// The block leaves on a hot letter of the panel in lower case; the scan codes
// of the keys that otherwise leave it (PgUp, Up) are upper-case letters.
bool is_hot_letter(int16_t code) {
  if (code < 'a' || code > 'z') return false;
  return panel_hot_letters(ClusterSpec.method).find(static_cast<char>(code)) != std::string::npos;
}

// Runs the data block for the function key (PgDn: its data-file item at
// once).  A hot letter of the panel that left the block comes back in pending.
void run_data_block(int16_t code, int16_t& pending) {
  // PgDn goes straight to the data-file item; the two mode arguments of edit_data_specs below are
  // switched by this flag.
  const bool direct = code == SCAN_PGDN;
  if (code == SCAN_F1 || direct) {
    // A new data file: a stored matrix gives way to it, and nothing chosen for
    // the old input stays.
    if (matrix_input()) {
      return_to_raw_input();
      Session.input_file_state = INPUT_OPEN;
    }
    // The variable numbers belong to the old file and would point at other variables in a new one.
    clear_variable_list();
    ClusterChoice.distance_measure = MEASURE_EUCLIDEAN;
    ClusterPanelState.redraw[REDRAW_OPTIONS] = 1;
    ClusterPanelState.next_step = STEP_DEFINE_INPUT;
  }
  show_panel_hint(DATA_BLOCK_ROW - 1, 1);
  set_attr_frame();
  draw_horizontal_line(DOUBLE_HORIZONTAL, DOUBLE_HORIZONTAL, DOUBLE_HORIZONTAL, PANEL_HINT_ROW, HINT_COLUMN,
                       HINT_WIDTH);
  set_attr_normal();

  // Kept to find out afterwards whether the user switched output on or off inside the block.
  const int16_t output_before = Session.output_mode;
  // Repeated here because the input may just have gone from matrix to raw data.
  set_matrix_request(ClusterSpec.input_kind);
  // The block gets its first key through LastKey and leaves in it the key that ended it, which is
  // tested at the end.
  LastKey.code = code;
  const std::string letters = panel_hot_letters(ClusterSpec.method);
  const int changed = edit_data_specs(DATA_BLOCK_ROW, direct ? 1 : 0, direct ? 0 : 1,
                                      ClusterPanelArrays.cursor, ClusterPanelArrays.data, letters);
  if (changed != 0) {
    // The new counts and names are taken over before the old selection is cleared, so the list
    // starts empty on the new file.
    take_over_data_file();
    clear_variable_list();
  }
  // The printing item exists only while output is on.
  if (Session.output_mode != output_before) {
    ClusterPanelState.redraw[REDRAW_PRINTING] = 1;
    if (!output_on()) {
      blank_columns_at(PRINTING_ROW, OPTIONS_CLEAR_COLUMN, OPTIONS_CLEAR_WIDTH);
      // The printing item can no longer be reached, so the cursor must not stay on it.
      if (ClusterPanelState.menu_cursor == PANEL_ITEM_PRINTING) ClusterPanelState.menu_cursor = 1;
    }
  }
  mark_all_fields();
  // The key loop treats the pending letter as if it had just been typed, so the user need not
  // press it twice.
  if (is_hot_letter(LastKey.code)) pending = LastKey.code;
}

// Handles F1 to F10 and PgDn; other codes are ignored. F2 is refused for a matrix, which has no
// cases to weight.
void run_function_key(int16_t code, int16_t& pending) {
  if ((code >= SCAN_F1 && code <= SCAN_F10) || code == SCAN_PGDN) {
    if (code == SCAN_F1 + 1 && matrix_input()) {
      refuse_on_panel(TEXT_NO_WEIGHT_FOR_MATRIX);
      return;
    }
    run_data_block(code, pending);
  }
}

}  // namespace

// Allocates one block for all header tables, those of the data file first and those of the matrix
// after them. Returns 1 when the memory cannot be had.
int init_cluster_panel() {
  constexpr uint32_t NAMES = VARIABLE_NAME_SIZE * MAX_FILE_VARIABLES;
  constexpr uint32_t WORDS = 2 * MAX_FILE_VARIABLES;
  constexpr uint32_t VALUES = 8 * MAX_FILE_VARIABLES;
  // Two equal sets of tables, for data and matrix, plus one more table of words for
  // matrix_sources. The total must equal the sum of the take_span calls below, so a table added
  // there has to be added here too.
  constexpr uint32_t TOTAL = 2 * (INFO_RECORD_SIZE + HEADER_TEXT_SIZE + NAMES + WORDS + VALUES) + WORDS;
  // Emptied first, so that a failed allocation leaves no spans into an earlier block.
  ClusterPanelArrays = ClusterPanelArraysRecord{};
  g_panel_lost = true;
  // The frame keeps the addresses of the selected count and its redraw flag, so that its variable
  // list can fill in the one and ask for drawing with the other.
  set_module_frame({DEFAULT_MESSAGES, DEFAULT_QUESTIONS},
                   {&ClusterSpec.selected_variable_count, &ClusterPanelState.redraw[REDRAW_VARIABLES]});
  // The memory is asked for in units of 16 bytes, and the added one covers the remainder: 100
  // bytes would need 100 / 16 + 1 = 7 units, or 112 bytes.
  const uint32_t at = alloc_dos_memory(static_cast<int32_t>(TOTAL / 16 + 1));
  if (at == 0) return 1;
  uint32_t next = at;
  ClusterPanelArraysRecord& a = ClusterPanelArrays;
  a.data.info = take_span(next, INFO_RECORD_SIZE);
  a.data.header = take_span(next, HEADER_TEXT_SIZE);
  a.data.names = take_span(next, NAMES);
  a.data.formats = take_span(next, WORDS);
  a.data.missing = take_span(next, VALUES);
  a.matrix_info = take_span(next, INFO_RECORD_SIZE);
  a.matrix_header = take_span(next, HEADER_TEXT_SIZE);
  a.matrix_names = take_span(next, NAMES);
  a.matrix_formats = take_span(next, WORDS);
  a.matrix_sources = take_span(next, WORDS);
  a.matrix_means = take_span(next, VALUES);
  // The last table lies at the end of the block, so it is the one tested to see whether the spans
  // could be had.
  return a.matrix_means.empty() ? 1 : 0;
}

void refuse_on_panel(std::string_view text) {
  beep_times(1);
  show_error_and_wait(text, static_cast<int>(text.size()));
}

// The kind, the data block's request and the change marks are set together, so that none of them
// lags behind; use this rather than writing input_kind alone.
void set_cluster_input_kind(int16_t kind) {
  ClusterSpec.input_kind = kind;
  set_matrix_request(kind);
  ClusterPanelState.input_changed = 1;
  ClusterPanelState.redraw[REDRAW_INPUT] = 1;
}

// Undoes take_over_matrix_file: it gives up the unit, the selected variables and the names to
// review. The counts stay 0 until a data file is taken over.
void return_to_raw_input() {
  close_unit(MATRIX_INPUT_UNIT);
  set_cluster_input_kind(INPUT_RAW_DATA);
  clear_variable_list();
  // The matrix's names are no longer the ones to review.
  OptionFlags.variable_names = 0;
  disable_review_key();
  Session.variable_count = 0;
  Session.case_count = 0;
  ClusterSpec.input_variable_count = 0;
  ClusterSpec.input_case_count = 0;
}

// Fills the matrix half of the panel's tables but leaves the session's names and counts as they
// are. The order and case count are stored only on success, for take_over_matrix_file to use.
int open_matrix_file(std::string_view name) {
  ClusterPanelArraysRecord& a = ClusterPanelArrays;
  HeaderRecordBuffers records{};
  records[0] = a.matrix_info;
  records[1] = a.matrix_header;
  records[2] = a.matrix_names;
  records[3] = a.matrix_formats;
  records[4] = a.matrix_sources;
  records[5] = a.matrix_means;
  // Blanks remove an earlier matrix's header text, which would show behind a shorter one.
  std::fill(a.matrix_header.begin(), a.matrix_header.end(), ' ');
  std::array<int16_t, MAX_HEADER_RECORDS> directory{};
  int32_t cases = 0;
  int16_t variables = 0, extension_pos = 0;
  int16_t record_count = MATRIX_RECORD_COUNT;
  if (open_data_file(0, PANEL_FILE_LINE_ROW, 2, MATRIX_INPUT_UNIT, KIND_MATRIX, cases, variables, name,
                     extension_pos, record_count, directory, records) != 0)
    return 1;
  ClusterPanelArrays.matrix_cases = cases;
  ClusterPanelArrays.matrix_order = variables;
  return 0;
}

// Expects open_matrix_file to have succeeded just before, since it reads the tables, counts and
// unit layout left by it.
void take_over_matrix_file(std::string_view name) {
  ClusterPanelArraysRecord& a = ClusterPanelArrays;
  const int16_t variables = a.matrix_order;
  const int32_t cases = a.matrix_cases;
  const int value_size = unit_layout(MATRIX_INPUT_UNIT).value_size;
  ClusterPanelState.matrix_type = matrix_type_of(a.matrix_info);
  Session.matrix_file_name.assign(name);
  Session.matrix_file_header.assign(
      std::string_view(reinterpret_cast<const char*>(a.matrix_header.data()), a.matrix_header.size()));
  // The empty span stands for the missing-data codes, which a matrix does not supply here.
  take_variable_tables(a.matrix_names, {}, variables, value_size);
  take_matrix_means(a.matrix_means, variables, value_size);
  ClusterSpec.input_variable_count = variables;
  ClusterSpec.current_variable_count = variables;
  ClusterSpec.input_case_count = cases;
  ClusterSpec.input_case_count_copy = cases;
  ClusterSpec.input_case_count_real = static_cast<float>(cases);
  // The variable window and F10 show the matrix's variables.
  Session.variable_count = variables;
  Session.case_count = cases;
  const std::span<const uint8_t> names =
      std::span<const uint8_t>(a.matrix_names).first(static_cast<size_t>(variables) * VARIABLE_NAME_SIZE);
  // The review works from a linear address, so the table must stay where it is as long as the flag
  // is set; return_to_raw_input clears it.
  OptionFlags.variable_names = arena().linear_of(names.data(), static_cast<uint32_t>(names.size()));
  enable_review_key();
  ClusterPanelState.redraw[REDRAW_INPUT] = 1;
}

int open_matrix_input(std::string_view name) {
  // The name may be the session's own field, which the take-over rewrites.
  const std::string copy(name);
  // The take-over runs only after a successful opening, so a failed one leaves the session's
  // matrix name and header untouched.
  if (open_matrix_file(copy) != 0) return 1;
  take_over_matrix_file(copy);
  return 0;
}

// Opens the session's data file again with the panel's own tables and takes its counts over. The
// k-means save also calls this before it reads cases.
int reopen_raw_input() {
  const DataSpecArrays& a = ClusterPanelArrays.data;
  HeaderRecordBuffers records{};
  records[0] = a.info;
  records[1] = a.header;
  records[2] = a.names;
  records[3] = a.formats;
  records[4] = a.missing;
  std::array<int16_t, MAX_HEADER_RECORDS> directory{};
  int32_t cases = 0;
  int16_t variables = 0, extension_pos = 0;
  int16_t record_count = RAW_DATA_RECORDS;
  if (open_data_file(0, PANEL_FILE_LINE_ROW, 2, UNIT_DATA, KIND_RAW_DATA, cases, variables,
                     Session.input_file_name.view(), extension_pos, record_count, directory, records) != 0) {
    // After a failure the session has no data file, and the panel is drawn as a whole when it next
    // appears.
    Session.input_file_state = INPUT_NONE;
    mark_panel_lost();
    return 1;
  }
  Session.data_unit = UNIT_DATA;
  Session.variable_count = variables;
  Session.case_count = cases;
  Session.data_file_header.assign(
      std::string_view(reinterpret_cast<const char*>(a.header.data()), a.header.size()));
  take_over_data_file();
  return 0;
}

// Copies the open file's counts into the cluster settings. With no open file the counts become 0
// and the variable tables are not touched.
void take_over_data_file() {
  const bool open = Session.input_file_state == INPUT_OPEN;
  const int16_t variables = open ? Session.variable_count : 0;
  ClusterSpec.input_variable_count = variables;
  ClusterSpec.current_variable_count = variables;
  ClusterSpec.input_case_count = open ? Session.case_count : 0;
  ClusterSpec.input_case_count_copy = ClusterSpec.input_case_count;
  ClusterSpec.input_case_count_real = static_cast<float>(ClusterSpec.input_case_count);
  if (open)
    take_variable_tables(ClusterPanelArrays.data.names, ClusterPanelArrays.data.missing, variables,
                         DataFileLayout.value_size);
  ClusterPanelState.redraw[REDRAW_INPUT] = 1;
}

int16_t next_step_indicator() {
  const bool input = Session.input_file_state == INPUT_OPEN || matrix_input();
  // The order matters: variables cannot be selected before there is an input, so a missing input
  // is asked for first.
  if (!input) return STEP_DEFINE_INPUT;
  return ClusterSpec.selected_variable_count > 0 ? STEP_CONTINUE : STEP_SELECT_VARIABLES;
}

void mark_panel_lost() {
  g_panel_lost = true;
}

void mark_all_fields() {
  ClusterPanelState.redraw.fill(1);
}

int16_t show_cluster_panel() {
  ScreenAttributes.roles[ROLE_MODULE_PANEL] = ScreenAttributes.roles[ROLE_FRAME];
  HelpSelector.page = 1;
  Session.panel_cursor_row = PANEL_CURSOR_ROW;
  // Raises a lower state to CONDITION_NAMED and leaves a higher one alone.
  Session.condition_file_state = std::max(Session.condition_file_state, CONDITION_NAMED);
  enable_review_key();
  // Drawing the data block reopens the data file.
  if (Session.input_file_state == INPUT_OPEN) Session.input_file_state = INPUT_NAMED;
  ClusterSpec.current_variable_count = 0;
  // The matrix is opened again at its data (a graph may have used its unit).
  if (matrix_input() && open_matrix_input(Session.matrix_file_name.view()) != 0) return_to_raw_input();
  set_matrix_request(ClusterSpec.input_kind);
  mark_all_fields();
  g_panel_lost = true;

  // A hot letter that ended the data block; 0 means that the next key comes from the keyboard.
  int16_t pending = 0;
  for (;;) {
    if (g_panel_lost)
      draw_whole_panel();
    else
      draw_fields();
    show_panel_hint(PANEL_HINT_ROW, 0);
    show_panel_clock();

    int16_t code = pending;
    // 0 is an ordinary character, 1 a function key and 2 the key that leaves the panel. A pending
    // letter keeps 0 and so is treated as a character.
    int kind = 0;
    if (pending != 0)
      pending = 0;
    else
      kind = read_key_code(code);
    if (kind == 2) return leave_panel();
    if (kind == 1) {
      run_function_key(code, pending);
      continue;
    }
    hide_scroll_arrows_double(PANEL_FIRST_ROW, ARROWS_COLUMN, 1);
    int item = 0;
    // The space bar runs the current item at any time, Enter only while the input or the variables
    // are still missing. With both present Enter falls to the next branch and starts the analysis.
    if (code == ' ' || (code == '\r' && ClusterPanelState.next_step < STEP_CONTINUE)) {
      item = ClusterPanelState.menu_cursor;
    } else if (code == '\r') {
      return start_analysis();
    } else {
      const int16_t key = downcase_char(static_cast<uint8_t>(code));
      // The exponents are no menu items, so their letters are caught before the menu sees them,
      // and only while the power distance is in use.
      if ((key == 'p' || key == 'r') && ClusterSpec.method == METHOD_JOINING &&
          ClusterChoice.distance_measure == MEASURE_POWER) {
        enter_power_exponent(static_cast<char>(key));
        continue;
      }
      item = show_method_menu(key, ClusterPanelState.menu_cursor, printing_label(), false);
    }
    // 0 means that the menu chose nothing; the loop then draws what is marked and reads the next
    // key.
    if (item != 0) run_panel_item(item);
  }
}

}  // namespace qex
