/*
 * Runs the start panel, where the user chooses a raw data file or a correlation matrix, the
 * variables and the treatment of missing data. The key loop in show_canonical_panel redraws what
 * is marked, reads a key and passes it to the menu, the data file block or one of the two exits.
 * CanonicalPanel holds the redraw flags and the record buffers of both kinds of file, while
 * CanonicalSpec, CanonicalData and Session carry the choices to the later steps. A change of input
 * drops the variable list, since its numbers refer to the file they were chosen from. The buffers
 * must have been allocated by init_canonical_panel before the panel is shown.
 */
#include "modules/canonical/canonical_panel.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/far_memory.h"
#include "frame/input_boxes.h"
#include "frame/key_codes.h"
#include "frame/key_reader.h"
#include "frame/line_editor.h"
#include "frame/menu_driver.h"
#include "frame/module_frame.h"
#include "frame/option_flags.h"
#include "frame/panel_status.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/text_helpers.h"
#include "frame/video.h"
#include "modules/canonical/canonical_spec.h"
#include "platform/arena.h"
#include "platform/bytes.h"
#include "services/analysis_helpers.h"
#include "services/case_weight.h"
#include "services/condition_file.h"
#include "services/data_file.h"
#include "services/data_file_dialogs.h"
#include "services/file_names.h"
#include "services/file_units.h"
#include "services/matrix_file.h"
#include "services/output_channel.h"
#include "services/report_headings.h"
#include "services/selection_condition.h"
#include "services/variable_list.h"

namespace qex {

CanonicalPanelRecord CanonicalPanel;

namespace {

constexpr int FIRST_ROW = 5;
constexpr int ITEM_COLUMN = 6;
constexpr int ITEM_COUNT = 3;
constexpr int ARROWS_COLUMN = 1;
constexpr int HINT_ROW = 14;
constexpr int HINT_COLUMN = 50;
constexpr int HINT_WIDTH = 30;
constexpr uint8_t DOUBLE_HORIZONTAL = 0xCD;
constexpr uint8_t DOUBLE_VERTICAL = 0xBA;
constexpr int NOTE_ROW = 23;
// Has to match the number of buffers that reopen_input fills in for a raw data file.
constexpr int RAW_DATA_RECORDS = 5;

constexpr int VARIABLES_ROW = 5, VARIABLES_COLUMN = 29;
constexpr int INPUT_ROW = 7, INPUT_COLUMN = 35, MATRIX_NAME_COLUMN = 42, MATRIX_COUNTS_ROW = 8;
constexpr int MATRIX_EDIT_COLUMN = 36, MATRIX_PROMPT_ROW = 8, MATRIX_PROMPT_COLUMN = 6;
constexpr int MATRIX_KEYS_HINT_ROW = 12, MATRIX_KEYS_HINT_COLUMN = 41;
constexpr int MATRIX_HEADER_ROW = 19;
constexpr int DELETION_ROW = 9, DELETION_COLUMN = 50;

constexpr int ITEM_VARIABLES = 1, ITEM_INPUT = 2, ITEM_DELETION = 3;

constexpr std::string_view TEXT_VARIABLES = "v - select Variables:";
constexpr std::string_view TEXT_INPUT = "i - Input (raw data/matrix):";
constexpr std::string_view TEXT_DELETION = "d - missing data Deletion (casewise/means):";
constexpr std::string_view MATRIX_KEYWORD = " MATRIX ";
constexpr std::string_view NONAME = "noname";

bool matrix_input() {
  return CanonicalSpec.input_kind == INPUT_MATRIX;
}

// Only sets a flag. The field is written by the next draw_fields, which then clears all flags.
void mark(int field) {
  CanonicalPanel.redraw[static_cast<size_t>(field)] = 1;
}

void mark_all() {
  CanonicalPanel.redraw.fill(1);
}

void write_value(int row, int column, int width, std::string_view text) {
  set_attr_bright();
  write_text_at(row, column, width, text);
  set_attr_normal();
}

void refuse(std::string_view text) {
  beep_times(1);
  show_error_and_wait(text, static_cast<int>(text.size()));
}

// Cuts the next n bytes off the block and moves the address on, so the order of the calls fixes
// the layout.
std::span<uint8_t> take_span(uint32_t& next, uint32_t n) {
  std::span<uint8_t> s = set_arg_to_linear(next, n);
  next += n;
  return s;
}

// Derived from the input kind, so it has to be called again after each change of that kind.
void set_matrix_request() {
  Session.request_word = matrix_input() ? MATRIX_REQUEST_MARK : 0;
}

std::string trimmed(std::string_view s) {
  std::string t(s);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
  return t;
}

// Used wherever the chosen variables may no longer fit the input. The count of 0 also changes the
// hint and with it the meaning of <cr>.
void drop_list() {
  clear_variable_list();
  CanonicalSpec.selected_count = 0;
  mark(CANONICAL_FIELD_VARIABLES);
}

// ---- The menu ----

std::vector<uint8_t> panel_template() {
  return build_menu_template(FIRST_ROW, 2, {{ITEM_COLUMN, {TEXT_VARIABLES, TEXT_INPUT, TEXT_DELETION}}});
}

// Returns the item to carry out, or 0 when there is nothing to do: after drawing, after a cursor
// key, or when the menu reports an exit code of its own. A cursor key still updates menu_cursor,
// which a later blank or <cr> uses.
int run_panel_menu(int16_t key, bool navigation, bool draw_only) {
  const std::vector<uint8_t> menu = panel_template();
  static const std::vector<uint8_t> grid = {1, 2, 3};
  int row = CanonicalPanel.menu_cursor, col = 1;
  uint8_t item = static_cast<uint8_t>(CanonicalPanel.menu_cursor);
  uint32_t marks = 0;
  int exit_code = MENU_STAY;
  run_menu(MENU_SINGLE, draw_only ? 1 : 0, navigation ? 1 : 0, key, row, col, ITEM_COUNT, 1, 0, menu, grid,
           marks, item, exit_code);
  if (draw_only || exit_code != MENU_STAY) return 0;
  CanonicalPanel.menu_cursor = item;
  return navigation ? 0 : item;
}

// ---- The fields ----

bool input_ready() {
  // A matrix counts as ready by its kind alone, because the kind is set only after the matrix has
  // been read and is reset when a later reading fails.
  return Session.input_file_state == INPUT_OPEN || matrix_input();
}

void draw_input_field() {
  blank_columns_at(INPUT_ROW, INPUT_COLUMN, 80 - INPUT_COLUMN);
  if (!matrix_input()) {
    write_value(INPUT_ROW, INPUT_COLUMN, 9, "raw data");
    return;
  }
  write_value(INPUT_ROW, INPUT_COLUMN, 9, "matrix");
  write_text_at(INPUT_ROW, MATRIX_NAME_COLUMN, 2, ": ");
  std::string name = trimmed(Session.matrix_file_name.view());
  // A name of 40 characters is shown as two dots and its last 29, which makes 31.
  if (name.size() > 31) name = ".." + name.substr(name.size() - 29);
  if (name.size() <= 17) name += "  ";
  write_value(INPUT_ROW, MATRIX_NAME_COLUMN + 2, static_cast<int>(name.size()), name);
  set_text_pos(MATRIX_COUNTS_ROW, 65);
  show_case_var_counts(CanonicalSpec.matrix_cases, CanonicalSpec.matrix_variables);
  clear_rows(MATRIX_HEADER_ROW, 1);
  show_file_header_line(MATRIX_HEADER_ROW, MATRIX_KEYWORD, Session.matrix_file_name.view(),
                        Session.matrix_file_header.view());
}

void draw_fields() {
  CanonicalSpecRecord& s = CanonicalSpec;
  auto& redraw = CanonicalPanel.redraw;
  // Mean substitution is given up when too many variables are selected. This comes before the
  // flags are tested, so the changed field is drawn in the same call.
  if (s.selected_count > MEANS_SUBSTITUTION_LIMIT && s.missing_data != MISSING_CASEWISE) {
    s.missing_data = MISSING_CASEWISE;
    mark(CANONICAL_FIELD_DELETION);
  }
  // Case weights do not apply to a matrix, so weighting is switched off before anything is drawn.
  if (matrix_input()) WeightSpec.on = 0;
  s.available_variables = matrix_input() ? s.matrix_variables : Session.variable_count;
  if (redraw[CANONICAL_FIELD_VARIABLES] || redraw[CANONICAL_FIELD_ALL]) {
    char number[16];
    // A list needs two variables to count as one here. A single variable shows NONE, in line with
    // canonical_panel_hint.
    if (s.selected_count > 1) {
      std::snprintf(number, sizeof number, "%3d ", s.selected_count);
      write_value(VARIABLES_ROW, VARIABLES_COLUMN, 10, number);
    } else {
      write_value(VARIABLES_ROW, VARIABLES_COLUMN, 10, "NONE");
    }
  }
  if (redraw[CANONICAL_FIELD_INPUT] || redraw[CANONICAL_FIELD_ALL]) draw_input_field();
  if (redraw[CANONICAL_FIELD_DELETION] || redraw[CANONICAL_FIELD_ALL])
    write_value(DELETION_ROW, DELETION_COLUMN, 17,
                s.missing_data == MISSING_MEANS ? "mean substitution" : "casewise");
  run_panel_menu(0, false, true);
  redraw.fill(0);
  // Done after the flags are cleared, so that the mark set by drop_list lasts until the next call
  // and NONE is then written.
  if (s.selected_count > 1 && !input_ready()) drop_list();
  // Asked for last, because dropping the list just above can change the answer.
  const std::string_view hint = canonical_panel_hint();
  blank_columns_at(CANONICAL_CURSOR_ROW, ITEM_COLUMN, 30);
  set_attr_highlight();
  write_text_at(CANONICAL_CURSOR_ROW, ITEM_COLUMN, static_cast<int>(hint.size()), hint);
  set_attr_normal();
}

// Without an open file the counts become 0, so those of an earlier file do not linger.
void take_over_data_file() {
  const bool open = Session.input_file_state == INPUT_OPEN;
  CanonicalSpec.file_variables = open ? Session.variable_count : 0;
  CanonicalSpec.file_cases = open ? Session.case_count : 0;
  CanonicalSpec.file_cases_copy = CanonicalSpec.file_cases;
  CanonicalSpec.file_cases_real = static_cast<float>(CanonicalSpec.file_cases);
}

void draw_whole_panel() {
  // Cleared at the start, so a request for a full redraw raised later is not overwritten.
  CanonicalPanel.lost = false;
  reset_screen();
  draw_title_box(1, 22, FRAME_DOUBLE);
  show_scroll_arrows(FIRST_ROW, ARROWS_COLUMN, 1);
  set_matrix_request();
  // A data file that is named but not open (every entry leaves it so) is
  // opened again here, so that its names and counts are at hand.
  if (show_data_specs(CANONICAL_DATA_ROW, CanonicalPanel.data) == 1) take_over_data_file();
  mark_all();
  draw_fields();
}

// ---- The matrix file ----

void show_matrix_refusal(std::string_view name, std::string_view text) {
  clear_rows(NOTE_ROW, 1);
  set_attr_highlight();
  write_text_at(NOTE_ROW, 2, static_cast<int>(name.size()), name);
  set_attr_normal();
  show_error_and_wait(text, static_cast<int>(text.size()));
  clear_rows(NOTE_ROW, 1);
}

// The common way back whenever a matrix is cancelled, refused or replaced. Besides closing the
// unit it clears the variable name address, which take_canonical_matrix had pointed at the matrix
// names. The data file itself is left to the next full redraw.
void return_to_raw_input() {
  close_unit(CANONICAL_MATRIX_UNIT);
  CanonicalSpec.input_kind = INPUT_RAW_DATA;
  set_matrix_request();
  OptionFlags.variable_names = 0;
  drop_list();
  mark_all();
  CanonicalPanel.lost = true;
}

void choose_matrix_input() {
  const std::string proposal = propose_matrix_name(Session.input_file_name.view(),
                                                   Session.input_file_state == INPUT_NAMED ||
                                                       Session.input_file_state == INPUT_OPEN,
                                                   Session.matrix_file_name.view());
  std::array<char, FILE_NAME_FIELD> field;
  field.fill(' ');
  std::copy_n(proposal.begin(), std::min<size_t>(proposal.size(), FILE_NAME_LENGTH), field.begin());
  // Counts from 1 and points just behind the text: a proposal of 8 characters gives 9, an empty
  // one gives 1.
  int16_t text_end = static_cast<int16_t>(std::min<size_t>(proposal.size(), FILE_NAME_LENGTH) + 1);
  int16_t cursor = 1;
  // The marker points to a local variable, so it must be reset to null right after the edit and
  // before this function returns.
  OptionFlags.file_name_marker = &text_end;
  const int result = edit_field_with_prompt(
      INPUT_ROW, MATRIX_EDIT_COLUMN, FILE_NAME_FIELD, FILE_NAME_FIELD, as_field(field), cursor, text_end, 0,
      "", 0, MATRIX_PROMPT_ROW, MATRIX_PROMPT_COLUMN, TEXT_CAN_CORRELATION_PROMPT,
      static_cast<int>(TEXT_CAN_CORRELATION_PROMPT.size()), MATRIX_KEYS_HINT_ROW, MATRIX_KEYS_HINT_COLUMN);
  OptionFlags.file_name_marker = nullptr;
  CanonicalPanel.lost = true;
  // Cancelling and an unusable name end the same way, with raw data as the input.
  if (result != 0 || check_file_name(std::span<char>(field).first(FILE_NAME_LENGTH)) != 0) {
    return_to_raw_input();
    return;
  }
  const std::string name(field.data(), FILE_NAME_LENGTH);
  // The input kind changes only after the matrix has been accepted, since input_ready relies on
  // that order.
  if (take_canonical_matrix(name, false) != 0) {
    return_to_raw_input();
    return;
  }
  CanonicalSpec.input_kind = INPUT_MATRIX;
  set_matrix_request();
  Session.variable_count = CanonicalSpec.matrix_variables;
  CanonicalSpec.file_variables = CanonicalSpec.matrix_variables;
  CanonicalSpec.available_variables = CanonicalSpec.matrix_variables;
  enable_review_key();
  // The old list numbers the variables of another file.
  drop_list();
  if (Session.input_file_state != INPUT_NAMED && Session.input_file_state != INPUT_OPEN)
    Session.input_file_name.assign(name);
  // The data file name is kept if there was one, but the file no longer counts as open or named
  // while the matrix is the input.
  Session.input_file_state = INPUT_NONE;
  mark_all();
}

void switch_input() {
  blank_columns_at(INPUT_ROW, INPUT_COLUMN + 1, 39);
  if (matrix_input()) {
    return_to_raw_input();
    return;
  }
  choose_matrix_input();
}

// ---- The variables ----

// The file of the input opened again at its data: its names and counts.  0
// opened; 1 not (the panel starts over).
int reopen_input(std::span<const uint8_t>& names, std::span<const uint8_t>& codes) {
  // For a matrix only the names are set. The codes stay as the caller passed them, since no
  // missing data codes are used with it.
  if (matrix_input()) {
    if (take_canonical_matrix(Session.matrix_file_name.view(), true) != 0) {
      return_to_raw_input();
      return 1;
    }
    names = CanonicalPanel.matrix_names;
    CanonicalSpec.available_variables = CanonicalSpec.matrix_variables;
    return 0;
  }
  const DataSpecArrays& a = CanonicalPanel.data;
  HeaderRecordBuffers records{};
  records[0] = a.info;
  records[1] = a.header;
  records[2] = a.names;
  records[3] = a.formats;
  records[4] = a.missing;
  std::array<int16_t, MAX_HEADER_RECORDS> directory{};
  int32_t cases = 0;
  int16_t variables = 0;
  int16_t record_count = RAW_DATA_RECORDS;
  const int opened = open_data_file(0, NOTE_ROW, 2, UNIT_DATA, KIND_RAW_DATA, cases, variables,
                                    Session.input_file_name.view(), Session.extension_position, record_count,
                                    directory, records);
  if (opened != 0) {
    // Result 1 drops the list but leaves the file state as it is. Any other failure also takes the
    // file out of use, so the user has to define the input again.
    if (opened == 1) {
      drop_list();
    } else {
      Session.input_file_state = INPUT_NONE;
    }
    CanonicalPanel.lost = true;
    return 1;
  }
  Session.data_unit = UNIT_DATA;
  Session.variable_count = variables;
  Session.case_count = cases;
  // Must follow the two assignments to Session, from which it copies the counts.
  take_over_data_file();
  CanonicalSpec.available_variables = variables;
  names = a.names;
  codes = a.missing;
  return 0;
}

// The list is edited in a local array and copied to CanonicalData only when it is complete. Its
// entries are then stored from index 1, with the name and the missing data code beside each
// number.
void choose_variables() {
  if (!matrix_input() && Session.input_file_state != INPUT_OPEN) {
    refuse(TEXT_FIRST_DEFINE_INPUT);
    return;
  }
  std::span<const uint8_t> names, codes;
  if (reopen_input(names, codes) != 0) return;
  const int16_t largest = std::clamp<int16_t>(CanonicalSpec.available_variables, 0, MAX_FILE_VARIABLES);
  // Cut to the names that belong to this file, as the buffer has room for the largest one.
  names = names.first(std::min(names.size(), static_cast<size_t>(largest) * VARIABLE_NAME_SIZE));
  // The limit is the smaller of what the analysis takes and what the file holds.
  CanonicalPanel.list_maximum = std::min<int16_t>(MAX_CANONICAL_VARIABLES, largest);
  CanonicalPanel.lost = true;
  std::array<int16_t, MAX_FILE_VARIABLES> list{};
  int16_t count = 0;
  for (;;) {
    // Leaving the entry without a list also discards the previous selection.
    if (enter_variable_list(names, 22, list, count, CanonicalPanel.list_maximum, largest) != 0) {
      drop_list();
      return;
    }
    // The entry starts again with the same array and count, so what was typed is not thrown away.
    if (count < MIN_CANONICAL_VARIABLES) {
      refuse(TEXT_SELECT_AT_LEAST_3);
      continue;
    }
    bool beyond = false;
    for (int16_t i = 0; i < count; ++i)
      if (list[static_cast<size_t>(i)] < 1 || list[static_cast<size_t>(i)] > largest) beyond = true;
    if (beyond) {
      beep_times(1);
      continue;
    }
    break;
  }
  // Size 0 stands for a matrix and leaves every code at 0 below.
  const int value_size = matrix_input() ? 0 : DataFileLayout.value_size;
  CanonicalDataRecord& d = CanonicalData;
  for (int16_t i = 1; i <= count; ++i) {
    const int16_t v = list[static_cast<size_t>(i - 1)];
    d.variables[static_cast<size_t>(i)] = v;
    // Names are stored without gaps, so variable 3 begins at 2 * VARIABLE_NAME_SIZE.
    d.names[static_cast<size_t>(i)].assign(std::string_view(
        reinterpret_cast<const char*>(names.data()) + static_cast<size_t>(v - 1) * VARIABLE_NAME_SIZE,
        VARIABLE_NAME_SIZE));
    // The raw bits of the code are kept, not a converted number. A 4-byte code of variable 3 is
    // read at offset 8 and fills the lower half of the 64 bits.
    uint64_t code = 0;
    if (value_size == 8)
      code = get_le<uint64_t>(codes, static_cast<size_t>(v - 1) * 8);
    else if (value_size == 4)
      code = get_le<uint32_t>(codes, static_cast<size_t>(v - 1) * 4);
    d.missing[static_cast<size_t>(i)] = code;
  }
  // Set after the tables are filled, so the count never covers entries that are not there yet.
  CanonicalSpec.selected_count = count;
  mark(CANONICAL_FIELD_VARIABLES);
}

void switch_deletion() {
  // A matrix has no cases left to delete or to fill in, so the choice is refused.
  if (matrix_input()) {
    refuse(TEXT_CAN_NOT_FOR_MATRIX);
    return;
  }
  CanonicalSpec.missing_data = CanonicalSpec.missing_data == MISSING_CASEWISE ? MISSING_MEANS : MISSING_CASEWISE;
  mark(CANONICAL_FIELD_DELETION);
}

void run_item(int item) {
  switch (item) {
    case ITEM_VARIABLES:
      choose_variables();
      break;
    case ITEM_INPUT:
      switch_input();
      break;
    case ITEM_DELETION:
      switch_deletion();
      break;
    default:
      break;
  }
}

// ---- The data block and the function keys ----

std::string_view panel_letters() {
  // These are the letters of the three menu items. The data block gets them as keys that leave it,
  // so a new item needs its letter here too.
  return "vid";
}

// Hands the keyboard to the data file block and afterwards works out what the user did there. A
// key that ended the block and means something to the panel is passed back through pending, so
// pressing v there goes on to the variable list without a second key press.
void run_data_block(int16_t code, int16_t& pending) {
  const bool direct = code == SCAN_PGDN;
  set_attr_frame();
  draw_horizontal_line(DOUBLE_HORIZONTAL, DOUBLE_HORIZONTAL, DOUBLE_HORIZONTAL, HINT_ROW, HINT_COLUMN,
                       HINT_WIDTH);
  set_attr_normal();
  // These two keys drop the selection before the block is entered, even if the file turns out not
  // to change.
  if (code == SCAN_F1 || direct) drop_list();
  const bool review = code == SCAN_F10 && matrix_input();
  // For a review of a matrix the file state is set to open just for the call. It has to be reset
  // before the test below, which would otherwise see an open data file and give up the matrix.
  if (review) Session.input_file_state = INPUT_OPEN;
  set_matrix_request();
  // PgDn is passed on as F1, with the direct arguments in the call telling the two apart.
  LastKey.code = direct ? SCAN_F1 : code;
  const int changed = edit_data_specs(CANONICAL_DATA_ROW, direct ? 1 : 0, direct ? 0 : 1, CanonicalPanel.cursor,
                                      CanonicalPanel.data, panel_letters());
  if (review) Session.input_file_state = INPUT_NONE;
  if (changed != 0) {
    // A raw data file chosen in the block is the input now.
    if (matrix_input() && Session.input_file_state == INPUT_OPEN) return_to_raw_input();
    // Runs after a possible return to raw input, so the counts come from the file that is now in
    // use.
    take_over_data_file();
    drop_list();
  }
  mark_all();
  CanonicalPanel.lost = true;
  const int16_t left_by = LastKey.code;
  // Only <cr>, Esc and the panel's own letters are handed on. Any other key is used up by the
  // block.
  if (left_by == '\r' || left_by == 27 ||
      (left_by >= 'a' && left_by <= 'z' && panel_letters().find(static_cast<char>(left_by)) != std::string_view::npos))
    pending = left_by;
}

void run_function_key(int16_t code, int16_t& pending) {
  if ((code >= SCAN_F1 && code <= SCAN_F10) || code == SCAN_PGDN) {
    // The weight item of the data block answers F2.
    if (code == SCAN_F1 + 1 && matrix_input()) {
      refuse(TEXT_NO_WEIGHTING_MATRIX);
      return;
    }
    run_data_block(code, pending);
    return;
  }
  // These keys only move the menu cursor. Keys that are not handled at all just bring the hint
  // back.
  if (code == SCAN_UP || code == SCAN_DOWN || code == SCAN_HOME || code == SCAN_END) {
    run_panel_menu(code, true, false);
    return;
  }
  show_panel_hint(HINT_ROW, 1);
}

// Opens the output before the waiting line is shown and returns 0, the sign for
// run_canonical_round to go on with the data.
int16_t continue_to_data() {
  mark_all();
  open_output_channel();
  blank_columns_at(Session.panel_cursor_row, 5, 74);
  show_output_wait(Session.panel_cursor_row, 5, Session.output_mode);
  disable_review_key();
  set_attr_frame();
  // The box border is drawn again on the three rows where the scroll arrows stood.
  for (int row = FIRST_ROW; row <= FIRST_ROW + 2; ++row) {
    const char bar = static_cast<char>(DOUBLE_VERTICAL);
    write_text_at(row, ARROWS_COLUMN, 1, std::string_view(&bar, 1));
  }
  set_attr_normal();
  return 0;
}

// Returns 1, which ends the rounds of the module.
int16_t leave_panel() {
  settle_selection_on_leave();
  blank_columns_at(CANONICAL_CURSOR_ROW, 5, 75);
  set_attr_highlight();
  write_text_at(CANONICAL_CURSOR_ROW, 5, static_cast<int>(TEXT_CAN_WAIT.size()), TEXT_CAN_WAIT);
  set_attr_normal();
  return 1;
}

}  // namespace

// Gives other parts of the module the same reopening, including its fallback to raw input when a
// matrix cannot be read.
int reopen_canonical_input(std::span<const uint8_t>& names, std::span<const uint8_t>& codes) {
  return reopen_input(names, codes);
}

std::string propose_matrix_name(std::string_view data_name, bool data_named, std::string_view previous) {
  // Without a data file the last matrix name is offered again, except for the placeholder, which
  // gives an empty field.
  if (!data_named) {
    const std::string p = trimmed(previous);
    return p == NONAME ? std::string() : p;
  }
  std::array<char, FILE_NAME_LENGTH> name;
  name.fill(' ');
  const std::string d = trimmed(data_name);
  std::copy_n(d.begin(), std::min<size_t>(d.size(), FILE_NAME_LENGTH), name.begin());
  // The proposal is the data file's name with its kind letter set to m, so a matrix belonging to
  // that file is found by pressing <cr>.
  set_kind_letter(name, 'm');
  return trimmed(std::string_view(name.data(), name.size()));
}

// More than a text: show_canonical_panel compares the result with TEXT_CAN_CONTINUE to decide
// whether <cr> goes on to the data or runs the current item. A change of these conditions changes
// that decision too.
std::string_view canonical_panel_hint() {
  if (CanonicalSpec.selected_count > 1) return input_ready() ? TEXT_CAN_CONTINUE : TEXT_CAN_DEFINE_FILE;
  return input_ready() ? TEXT_CAN_SELECT : TEXT_CAN_DEFINE_FILE;
}

// Reads the matrix into the panel's buffers, checks it, and only then takes over its name and
// counts. A refused file therefore leaves those of Session and CanonicalSpec unchanged, although
// the buffers have been overwritten. On success the unit stays open. With quiet set the refusals
// made here show no message, as suits a matrix that is merely read again.
int take_canonical_matrix(std::string_view name, bool quiet) {
  HeaderRecordBuffers records{};
  CanonicalPanelRecord& p = CanonicalPanel;
  records[0] = p.matrix_info;
  records[1] = p.matrix_header;
  records[2] = p.matrix_names;
  records[3] = p.matrix_formats;
  records[4] = p.matrix_sources;
  records[5] = p.matrix_means;
  // Blanked before reading, so nothing of an earlier header can remain behind a shorter one.
  std::fill(p.matrix_header.begin(), p.matrix_header.end(), ' ');
  std::array<int16_t, MAX_HEADER_RECORDS> directory{};
  int32_t cases = 0;
  int16_t variables = 0, extension = 0;
  int16_t record_count = MATRIX_RECORD_COUNT;
  if (open_data_file(0, NOTE_ROW, 2, CANONICAL_MATRIX_UNIT, KIND_MATRIX, cases, variables, name, extension,
                     record_count, directory, records) != 0)
    return 1;
  const int16_t type = matrix_type_of(p.matrix_info);
  const std::string shown = trimmed(name);
  // A wrong type is reported before a low number of cases when both apply. A correlation matrix of
  // 1 case is refused for its cases.
  if (type > MATRIX_CROSSPRODUCT || cases < 2) {
    close_unit(CANONICAL_MATRIX_UNIT);
    if (!quiet)
      show_matrix_refusal(shown, type > MATRIX_CROSSPRODUCT ? TEXT_CAN_NOT_CORRELATION : TEXT_CAN_CASES_BELOW_2);
    return 1;
  }
  // What is left at this point is a known type that is not a correlation matrix, which has its own
  // message.
  if (type != MATRIX_CORRELATION) {
    close_unit(CANONICAL_MATRIX_UNIT);
    if (!quiet) refuse(TEXT_CAN_ONLY_CORRELATIONS);
    return 1;
  }
  CanonicalSpec.matrix_variables = variables;
  CanonicalSpec.matrix_cases = cases;
  CanonicalSpec.file_cases = cases;
  Session.matrix_file_name.assign(name);
  Session.second_file_name_length = static_cast<int16_t>(shown.size());
  Session.matrix_file_header.assign(
      std::string_view(reinterpret_cast<const char*>(p.matrix_header.data()), p.matrix_header.size()));
  const std::span<const uint8_t> names =
      std::span<const uint8_t>(p.matrix_names).first(static_cast<size_t>(variables) * VARIABLE_NAME_SIZE);
  // Points at the matrix names in the panel's buffer, so it holds only until another matrix is
  // read there or return_to_raw_input clears it.
  OptionFlags.variable_names = arena().linear_of(names.data(), static_cast<uint32_t>(names.size()));
  return 0;
}

int init_canonical_panel() {
  constexpr uint32_t NAMES = VARIABLE_NAME_SIZE * MAX_FILE_VARIABLES;
  constexpr uint32_t WORDS = 2 * MAX_FILE_VARIABLES;
  constexpr uint32_t VALUES = 8 * MAX_FILE_VARIABLES;
  // Both files need the same five buffers, and the matrix one more of WORDS for matrix_sources. A
  // buffer added below must be added here too.
  constexpr uint32_t TOTAL = 2 * (INFO_RECORD_SIZE + HEADER_TEXT_SIZE + NAMES + WORDS + VALUES) + WORDS;
  CanonicalPanel = CanonicalPanelRecord{};
  set_module_frame({DEFAULT_MESSAGES, DEFAULT_QUESTIONS},
                   {&CanonicalSpec.selected_count, &CanonicalPanel.redraw[CANONICAL_FIELD_VARIABLES]});
  // Memory is counted in units of 16 bytes, and the extra one covers the remainder: 1000 bytes
  // give 62 + 1 units, or 1008 bytes.
  const uint32_t at = alloc_dos_memory(static_cast<int32_t>(TOTAL / 16 + 1));
  if (at == 0) return 1;
  uint32_t next = at;
  CanonicalPanelRecord& p = CanonicalPanel;
  p.data.info = take_span(next, INFO_RECORD_SIZE);
  p.data.header = take_span(next, HEADER_TEXT_SIZE);
  p.data.names = take_span(next, NAMES);
  p.data.formats = take_span(next, WORDS);
  p.data.missing = take_span(next, VALUES);
  p.matrix_info = take_span(next, INFO_RECORD_SIZE);
  p.matrix_header = take_span(next, HEADER_TEXT_SIZE);
  p.matrix_names = take_span(next, NAMES);
  p.matrix_formats = take_span(next, WORDS);
  p.matrix_sources = take_span(next, WORDS);
  p.matrix_means = take_span(next, VALUES);
  // The last span shows whether the block could be divided up to its end.
  return p.matrix_means.empty() ? 1 : 0;
}

// Prints nothing below output mode 2 or with report style 1. The order is files, variables,
// selection and weight, then missing data.
void print_canonical_settings() {
  if (Session.output_mode < 2 || Session.report_style == 1) return;
  const CanonicalSpecRecord& s = CanonicalSpec;
  print_input_files(s.input_kind, s.matrix_cases, s.matrix_variables);
  skip_print_lines(1);
  // The variable list and the missing data line belong to raw data, so they are left out for a
  // matrix.
  const bool raw = !matrix_input() && Session.input_file_state == INPUT_OPEN;
  if (raw) {
    clear_print_line();
    put_print_text(1, 39, "VARIABLE  LIST and missing data values:");
    print_line();
    skip_print_lines(1);
    print_variable_list(s.selected_count,
                        std::span<const int16_t>(CanonicalData.variables).subspan(1, static_cast<size_t>(s.selected_count)),
                        CanonicalPanel.data.names, CanonicalPanel.data.missing);
    skip_print_lines(1);
  }
  print_selection_and_weight();
  if (raw) {
    clear_print_line();
    put_print_text(1, 12, "missing data");
    if (s.missing_data == MISSING_MEANS)
      put_print_text(14, 20, "substituted by means");
    else
      put_print_text(14, 16, "casewise deleted");
    print_line();
    skip_print_lines(1);
  }
  skip_print_lines(1);
}

// Each visit starts with an empty selection and the cursor on the first item, while the chosen
// files are kept. It returns 0 to go on to the data and 1 to leave the module.
int16_t show_canonical_panel() {
  set_attr_normal();
  LastKey.code = 0;
  HelpSelector.page = 1;
  Session.panel_cursor_row = CANONICAL_CURSOR_ROW;
  Session.condition_file_state = std::max(Session.condition_file_state, CONDITION_NAMED);
  // An open file is set back to named, which makes the full redraw open it again and refresh its
  // counts.
  if (Session.input_file_state == INPUT_OPEN) Session.input_file_state = INPUT_NAMED;
  CanonicalSpec.selected_count = 0;
  CanonicalSpec.available_variables = 0;
  CanonicalPanel.menu_cursor = 1;
  enable_review_key();
  // A matrix chosen in an earlier round is read again without messages. If that fails, the panel
  // quietly starts with raw data.
  if (matrix_input() && take_canonical_matrix(Session.matrix_file_name.view(), true) != 0) return_to_raw_input();
  mark_all();
  CanonicalPanel.lost = true;

  int16_t pending = 0;
  for (;;) {
    // The whole panel is drawn only after something has covered it. Otherwise the marked fields
    // are enough.
    if (CanonicalPanel.lost)
      draw_whole_panel();
    else
      draw_fields();
    show_panel_hint(HINT_ROW, 1);
    show_panel_clock();

    int16_t code = pending;
    int kind = 0;
    // A key handed over by the data block is used in place of a new one. It brings no kind with
    // it, so Esc has to be given kind 2 here to leave the panel.
    if (pending != 0) {
      pending = 0;
      if (code == 27) kind = 2;
    } else {
      kind = read_key_code(code);
    }
    if (kind == 2) return leave_panel();
    if (kind == 1) {
      run_function_key(code, pending);
      continue;
    }
    hide_scroll_arrows_double(FIRST_ROW, ARROWS_COLUMN, 1);
    int item = 0;
    // A blank always runs the item under the cursor. <cr> does so only while something is still to
    // be defined, and otherwise goes on to the data.
    if (code == ' ' || (code == '\r' && canonical_panel_hint() != TEXT_CAN_CONTINUE)) {
      item = CanonicalPanel.menu_cursor;
    } else if (code == '\r') {
      return continue_to_data();
    } else {
      // Letters are made small first, so V and v choose the same item. A key without an item gives
      // 0 and changes nothing.
      item = run_panel_menu(downcase_char(static_cast<uint8_t>(code)), false, false);
    }
    if (item != 0) run_item(item);
  }
}

}  // namespace qex
