/*
 * Runs the start panel of the reliability analysis: a loop draws the fields, reads a key and lets
 * a handler change the shared settings, until the user starts the analysis or leaves. Handlers
 * write to ReliabilitySpec, ReliabilityOptions, HalfListsAndCodes and Session, then mark fields
 * for redrawing or set the lost flag when a dialog has covered the screen; the next turn of the
 * loop draws the result. Before the fields are drawn, a set of rules brings settings that exclude
 * each other into line. The item list belongs to the current input, so a change of data file or
 * matrix drops it together with the split halves. init_reliability_panel has to run first, because
 * opening a file fills header buffers cut from the block it allocates.
 */
#include "modules/reliability/reliability_panel.h"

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
#include "frame/value_entry.h"
#include "frame/video.h"
#include "modules/reliability/reliability_spec.h"
#include "modules/reliability/two_list_entry.h"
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
#include "services/selection_condition.h"
#include "services/variable_list.h"

namespace qex {

// Its buffers are spans into one allocated block, while the redraw marks, the lost flag and the
// menu position carry the state from one turn of the panel loop to the next.
ReliabilityPanelRecord ReliabilityPanel;

namespace {

constexpr int FIRST_ROW = 5;
constexpr int ITEM_COLUMN = 6;
// Counts the two empty separator rows as well, so item k stands on row FIRST_ROW + k - 1: item 7,
// for example, is on row 11, which is KIND_ROW.
constexpr int ITEM_COUNT = 10;
constexpr int ARROWS_COLUMN = 1;
constexpr int STATUS_COLUMN = 30;
constexpr int HINT_ROW = 18;
constexpr int HINT_COLUMN = 50;
constexpr int HINT_WIDTH = 30;
constexpr uint8_t DOUBLE_HORIZONTAL = 0xCD;
constexpr int NOTE_ROW = 23;
// Has to match the number of buffers reopen_input hands over, records[0] to records[4].
constexpr int RAW_DATA_RECORDS = 5;

// Rows and value columns of the fields.
constexpr int ITEMS_ROW = 5, ITEMS_COLUMN = 37;
constexpr int SPLIT_ROW = 6, YES_NO_COLUMN = 63;
constexpr int INPUT_ROW = 7, INPUT_COLUMN = 35, MATRIX_NAME_COLUMN = 42, MATRIX_LINE_ROW = 8;
constexpr int MATRIX_EDIT_COLUMN = 36, MATRIX_PROMPT_ROW = 8, MATRIX_PROMPT_COLUMN = 6;
// The editor's key hint goes below the panel's items, where the prompt leaves no room.
constexpr int MATRIX_KEYS_HINT_ROW = 16, MATRIX_KEYS_HINT_COLUMN = 41;
constexpr int MISSING_ROW = 9, MISSING_COLUMN = 50;
constexpr int KIND_ROW = 11, KIND_COLUMN = 31;
// The first code fills columns 44 to 48, the word " and" columns 49 to 52, and the second code
// starts at 55.
constexpr int CODES_ROW = 12, CODE_1_COLUMN = 44, CODE_2_COLUMN = 55, CODE_WIDTH = 5;
constexpr int REGRESSION_ROW = 13;
constexpr int PRINTING_ROW = 14, PRINTING_COLUMN = 21;

// The menu cells, by item number (rows 5 to 14).
constexpr int ITEM_VARIABLES = 1, ITEM_SPLIT = 2, ITEM_INPUT = 3, ITEM_MISSING = 5, ITEM_KIND = 7,
              ITEM_CODES = 8, ITEM_REGRESSION = 9, ITEM_PRINTING = 10;

constexpr std::string_view TEXT_VARIABLES = "v - select Variables (items):";
constexpr std::string_view TEXT_SPLIT = "s - Split half reliability (select two variable lists):";
constexpr std::string_view TEXT_INPUT = "i - Input (raw data/matrix):";
constexpr std::string_view TEXT_MISSING = "d - missing data Deletion (casewise/means):";
constexpr std::string_view TEXT_KIND = "c - Correlation matrix:";
constexpr std::string_view TEXT_CODES = "o - cOdes for dichotomized variables:";
constexpr std::string_view TEXT_REGRESSION = "m - compute Multiple regression between items and scale:";
constexpr std::string_view TEXT_PRINTING = "x - printing:";
// A separator row: no cell is drawn there, so row 8 keeps the matrix's header line.
constexpr std::string_view EMPTY_SLOT = "";
constexpr std::string_view HALF_TITLE_1 = "ITEM LIST, FIRST HALF ";
constexpr std::string_view HALF_TITLE_2 = "ITEM LIST, SECOND HALF ";
constexpr std::string_view MATRIX_KEYWORD = " MATRIX ";
// The name starts two columns after MATRIX_NAME_COLUMN, at 44, so 36 characters end in column 79.
constexpr size_t MATRIX_NAME_SHOWN = 36;

bool matrix_input() {
  return ReliabilitySpec.input_kind == INPUT_MATRIX;
}

// In draw_fields just the marks of the items and the input decide whether something is drawn; the
// other fields are written again on every call.
void mark(int field) {
  ReliabilityPanel.redraw[static_cast<size_t>(field)] = 1;
}

void mark_all() {
  ReliabilityPanel.redraw.fill(1);
}

// Leaves the normal attribute set, so a caller that draws highlighted text has to choose its
// attribute again afterwards.
void write_value(int row, int column, int width, std::string_view text) {
  set_attr_bright();
  write_text_at(row, column, width, text);
  set_attr_normal();
}

void refuse(std::string_view text) {
  beep_times(1);
  show_error_and_wait(text, static_cast<int>(text.size()));
}

// Moves next on by n, so successive calls cut adjoining pieces and the order of the calls fixes
// the layout of the block.
std::span<uint8_t> take_span(uint32_t& next, uint32_t n) {
  std::span<uint8_t> s = set_arg_to_linear(next, n);
  next += n;
  return s;
}

// Has to follow a change of input_kind. It is also called before the data block is shown or
// edited, so that the request word agrees with the input by then.
void set_matrix_request() {
  Session.request_word = matrix_input() ? MATRIX_REQUEST_MARK : 0;
}

// ---- The menu ----

bool offered(int item) {
  // An item that is not offered keeps its number and its row; it is blanked in the template and
  // gets 0 in the grid. The answers depend on the settings of the moment, so a change to one field
  // can make another item appear or vanish.
  switch (item) {
    case ITEM_SPLIT:
      return ReliabilitySpec.item_count > 1;
    case ITEM_CODES:
      return ReliabilitySpec.correlation_kind == CORR_TETRACHORIC_COSPI ||
             ReliabilitySpec.correlation_kind == CORR_TETRACHORIC_ITERATIVE;
    case ITEM_REGRESSION:
      return ReliabilitySpec.correlation_kind != CORR_NO_MATRIX;
    case ITEM_PRINTING:
      return output_on();
    // The separator slots, on rows 8 and 10.
    case 4:
    case 6:
      return false;
    default:
      return true;
  }
}

// Blanks of the same length stand in for a hidden item, so its cell and width stay in the template
// and the items below do not move up.
std::string item_text(int item, std::string_view text) {
  return offered(item) ? std::string(text) : std::string(text.size(), ' ');
}

// Built anew for each run of the menu, because the set of offered items changes with the settings.
std::vector<uint8_t> panel_template() {
  const std::string split = item_text(ITEM_SPLIT, TEXT_SPLIT), codes = item_text(ITEM_CODES, TEXT_CODES),
                    regression = item_text(ITEM_REGRESSION, TEXT_REGRESSION),
                    printing = item_text(ITEM_PRINTING, TEXT_PRINTING);
  return build_menu_template(FIRST_ROW, 1,
                             {{ITEM_COLUMN,
                               {TEXT_VARIABLES, split, TEXT_INPUT, EMPTY_SLOT, TEXT_MISSING, EMPTY_SLOT,
                                TEXT_KIND, codes, regression, printing}}});
}

// With no items chosen, Pearson correlations and output off, the grid reads 1, 0, 3, 0, 5, 0, 7,
// 0, 9, 0.
std::vector<uint8_t> panel_grid() {
  std::vector<uint8_t> grid(ITEM_COUNT, 0);
  for (int k = 1; k <= ITEM_COUNT; ++k)
    if (offered(k)) grid[static_cast<size_t>(k - 1)] = static_cast<uint8_t>(k);
  return grid;
}

// Runs the menu on a key: a hot letter gives its item (0 for any other key),
// a cursor key moves the current item.
int run_panel_menu(int16_t key, bool navigation, bool draw_only) {
  // The item under the cursor may have vanished since the last run, as split half does when the
  // item list is dropped; item 1 is always offered.
  if (!offered(ReliabilityPanel.menu_cursor)) ReliabilityPanel.menu_cursor = 1;
  const std::vector<uint8_t> menu = panel_template();
  const std::vector<uint8_t> grid = panel_grid();
  int row = ReliabilityPanel.menu_cursor, col = 1;
  uint8_t item = static_cast<uint8_t>(ReliabilityPanel.menu_cursor);
  uint32_t marks = 0;
  int exit_code = MENU_STAY;
  run_menu(MENU_SINGLE, draw_only ? 1 : 0, navigation ? 1 : 0, key, row, col, ITEM_COUNT, 1, 0, menu, grid,
           marks, item, exit_code);
  // A run that only draws, or one that ends with another exit code, leaves the remembered cursor
  // where it was.
  if (draw_only || exit_code != MENU_STAY) return 0;
  ReliabilityPanel.menu_cursor = item;
  // Moving the cursor reports no item, so an arrow key does not set off the item it lands on.
  return navigation ? 0 : item;
}

// ---- The rules and the fields ----

void note_on_rows(std::string_view first, std::string_view second) {
  // Both rows are cleared even for a one-line note; otherwise the second line of an earlier note
  // would stay below it.
  clear_rows(NOTE_ROW, 2);
  set_attr_highlight();
  write_text_at(NOTE_ROW, 1, static_cast<int>(first.size()), first);
  if (!second.empty()) write_text_at(NOTE_ROW + 1, 1, static_cast<int>(second.size()), second);
  set_attr_normal();
}

// The halves are chosen out of the current item list and must not outlive it, so both
// drop_item_list and choose_items come through here.
void switch_split_half_off() {
  if (ReliabilityOptions.split_half != OPTION_NO) mark(RELIABILITY_FIELD_SPLIT);
  ReliabilityOptions.split_half = OPTION_NO;
}

void drop_item_list() {
  clear_variable_list();
  switch_split_half_off();
}

void draw_input_field() {
  blank_columns_at(INPUT_ROW, INPUT_COLUMN, 80 - INPUT_COLUMN);
  // Row 8 may still show a matrix header line, which is not erased here; return_to_raw_input sets
  // the lost flag, and the full redraw removes it.
  if (!matrix_input()) {
    write_value(INPUT_ROW, INPUT_COLUMN, 8, "raw data");
    return;
  }
  write_value(INPUT_ROW, INPUT_COLUMN, 6, "matrix");
  write_text_at(INPUT_ROW, MATRIX_NAME_COLUMN, 2, ": ");
  std::string name(Session.matrix_file_name.trimmed());
  // Keeps the end of a long name, where the file itself is named: of 40 characters the last 34 are
  // shown after "..", 36 in all.
  if (name.size() > MATRIX_NAME_SHOWN) name = ".." + name.substr(name.size() - (MATRIX_NAME_SHOWN - 2));
  write_value(INPUT_ROW, MATRIX_NAME_COLUMN + 2, static_cast<int>(MATRIX_NAME_SHOWN), name);
  clear_rows(MATRIX_LINE_ROW, 1);
  show_file_header_line(MATRIX_LINE_ROW, MATRIX_KEYWORD, Session.matrix_file_name.view(), "");
  set_text_pos(MATRIX_LINE_ROW, 65);
  show_case_var_counts(ReliabilitySpec.matrix_cases, ReliabilitySpec.matrix_variables);
}

void draw_fields() {
  // Comes before any drawing, because the rules can change the item count, the correlation kind,
  // the missing data treatment and split half, on which the values and the offered items below
  // depend.
  apply_panel_rules();
  auto& redraw = ReliabilityPanel.redraw;
  const HalfListsAndCodesRecord& h = HalfListsAndCodes;
  char number[16];
  if (redraw[RELIABILITY_FIELD_ITEMS]) {
    if (ReliabilitySpec.item_count > 0) {
      std::snprintf(number, sizeof number, "%3d", ReliabilitySpec.item_count);
      write_value(ITEMS_ROW, ITEMS_COLUMN, 5, number);
    } else {
      write_value(ITEMS_ROW, ITEMS_COLUMN, 5, " NONE");
    }
  }
  // The menu's items come and go with the fields.
  for (int row = FIRST_ROW; row <= PRINTING_ROW; ++row)
    if (row != INPUT_ROW && row != MATRIX_LINE_ROW && row != ITEMS_ROW)
      blank_columns_at(row, ITEM_COLUMN - 1, 75);
  // The loop above spares rows 5, 7 and 8, so "raw data" stays on the screen until its mark is
  // set; a matrix name and its header line are written on each call.
  if (matrix_input() || redraw[RELIABILITY_FIELD_INPUT]) draw_input_field();
  if (offered(ITEM_SPLIT))
    write_value(SPLIT_ROW, YES_NO_COLUMN, 3, ReliabilityOptions.split_half == OPTION_YES ? "YES" : "NO ");
  write_value(MISSING_ROW, MISSING_COLUMN, 18,
              ReliabilitySpec.missing_data == MISSING_MEANS ? "mean substitution " : "casewise ");
  // The texts stand in the order of the kind numbers 1 to 4.
  static constexpr std::array<std::string_view, 4> KINDS = {"Standard Pearson r", "NO ",
                                                            "Tetrachoric r (quick cos p approx.)",
                                                            "Tetrachoric r (iterative approx.)"};
  // Keeps a number outside 1 to 4 from reading beyond the table; 0 would show the first text.
  const int kind = std::clamp<int>(ReliabilitySpec.correlation_kind, 1, 4);
  write_value(KIND_ROW, KIND_COLUMN, 40, KINDS[static_cast<size_t>(kind - 1)]);
  if (offered(ITEM_CODES)) {
    std::snprintf(number, sizeof number, "%5d", h.code_1);
    write_value(CODES_ROW, CODE_1_COLUMN, CODE_WIDTH, number);
    write_text_at(CODES_ROW, CODE_1_COLUMN + CODE_WIDTH, 4, " and");
    std::snprintf(number, sizeof number, "%5d", h.code_2);
    write_value(CODES_ROW, CODE_2_COLUMN, CODE_WIDTH, number);
  }
  if (offered(ITEM_REGRESSION))
    write_value(REGRESSION_ROW, YES_NO_COLUMN, 3,
                ReliabilityOptions.multiple_regression == OPTION_YES ? "YES" : "NO ");
  if (offered(ITEM_PRINTING))
    write_value(PRINTING_ROW, PRINTING_COLUMN, 54,
                ReliabilityOptions.printing_mode == PRINTING_BATCH
                    ? "batch processing of list of dep. vars and printing all"
                    : "interactive processing and selecting output");
  // The blanking loop has wiped the item texts too, so the menu is drawn again, with no key to act
  // on. This also moves the cursor to item 1 if its item is no longer offered.
  run_panel_menu(0, false, true);
  redraw.fill(0);

  set_attr_highlight();
  const std::string_view status = panel_ready() ? TEXT_CONTINUE : TEXT_DEFINE_FILES;
  blank_columns_at(RELIABILITY_CURSOR_ROW, STATUS_COLUMN, 80 - STATUS_COLUMN);
  set_attr_highlight();
  write_text_at(RELIABILITY_CURSOR_ROW, STATUS_COLUMN, static_cast<int>(status.size()), status);
  set_attr_normal();
  // These notes clear the note rows first, so with a tetrachoric kind they replace a note that
  // apply_panel_rules wrote earlier in the same call.
  if (ReliabilitySpec.correlation_kind == CORR_TETRACHORIC_COSPI)
    note_on_rows(TEXT_TETRACHORIC_NOTE, TEXT_COSPI_NOTE);
  if (ReliabilitySpec.correlation_kind == CORR_TETRACHORIC_ITERATIVE)
    note_on_rows(TEXT_TETRACHORIC_NOTE, TEXT_ITERATIVE_NOTE);
}

// Counts 0 variables and cases unless the raw data file is open, so the figures of an earlier file
// do not linger.
void take_over_data_file() {
  ReliabilitySpec.file_variables = Session.input_file_state == INPUT_OPEN ? Session.variable_count : 0;
  ReliabilitySpec.file_cases = Session.input_file_state == INPUT_OPEN ? Session.case_count : 0;
  ReliabilitySpec.file_cases_real = static_cast<float>(ReliabilitySpec.file_cases);
}

void draw_whole_panel() {
  ReliabilityPanel.lost = false;
  reset_screen();
  draw_title_box(1, 22, FRAME_DOUBLE);
  show_scroll_arrows(FIRST_ROW, ARROWS_COLUMN, 1);
  set_matrix_request();
  // The counts are copied only when the data block reports 1; otherwise the numbers in
  // ReliabilitySpec stay as they are.
  if (show_data_specs(RELIABILITY_DATA_ROW, ReliabilityPanel.data) == 1) take_over_data_file();
  // The reset has emptied the screen, so fields that have not changed must be drawn as well.
  mark_all();
  draw_fields();
}

// ---- The items ----

void return_to_raw_input();

// The file of the input reopened at its data: its variables and cases.
int reopen_input(std::span<const uint8_t>& names, std::span<const uint8_t>& codes) {
  // Both branches hand back the names as a view into the panel's own buffers, which stay valid
  // until the next opening overwrites them. For a matrix, codes is left empty, and choose_items
  // does not read it in that case.
  if (matrix_input()) {
    if (reopen_correlation_matrix() != 0) {
      // A matrix that cannot be opened is no input: back to raw data.
      return_to_raw_input();
      drop_item_list();
      ReliabilitySpec.item_count = 0;
      return 1;
    }
    names = ReliabilityPanel.matrix_names;
    ReliabilitySpec.file_variables = ReliabilitySpec.matrix_variables;
    ReliabilitySpec.file_cases = ReliabilitySpec.matrix_cases;
    return 0;
  }
  const DataSpecArrays& a = ReliabilityPanel.data;
  // The position in records decides which header record lands in which buffer, so this order has
  // to be kept.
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
  if (open_data_file(0, NOTE_ROW, 2, UNIT_DATA, KIND_RAW_DATA, cases, variables,
                     Session.input_file_name.view(), Session.extension_position, record_count, directory,
                     records) != 0) {
    // The file can no longer be used as input: panel_ready turns false for raw data, and the whole
    // panel is redrawn.
    Session.input_file_state = INPUT_NONE;
    ReliabilityPanel.lost = true;
    return 1;
  }
  Session.data_unit = UNIT_DATA;
  Session.variable_count = variables;
  Session.case_count = cases;
  take_over_data_file();
  names = a.names;
  codes = a.missing;
  return 0;
}

// Reopens the input, repeats the list dialog until the choice passes the checks, then stores the
// number, name and missing code of each variable. Giving up in the dialog also discards the list
// that was there before.
void choose_items() {
  // A matrix needs no open raw data file here, as reopen_input opens the matrix itself.
  if (!matrix_input() && Session.input_file_state != INPUT_OPEN) {
    refuse(TEXT_FIRST_DEFINE_DATA);
    return;
  }
  std::span<const uint8_t> names, codes;
  if (reopen_input(names, codes) != 0) return;
  const int16_t largest = std::clamp<int16_t>(ReliabilitySpec.file_variables, 0, MAX_FILE_VARIABLES);
  // The buffer has room for MAX_FILE_VARIABLES names; cutting it to the variables of this file
  // keeps unused entries out of the dialog.
  names = names.first(std::min(names.size(), static_cast<size_t>(largest) * VARIABLE_NAME_SIZE));
  ReliabilityPanel.lost = true;
  // Declared outside the loop, so a refused choice is handed to the next dialog instead of an
  // empty list.
  std::array<int16_t, MAX_FILE_VARIABLES> list{};
  int16_t count = 0;
  for (;;) {
    if (enter_variable_list(names, RELIABILITY_DATA_ROW + 1, list, count,
                            std::min<int16_t>(MAX_ITEMS, largest), largest) != 0) {
      drop_item_list();
      ReliabilitySpec.item_count = 0;
      return;
    }
    const auto chosen = std::span(list).first(static_cast<size_t>(count));
    // Sorting a copy brings equal numbers side by side while the list keeps the user's order: 4,
    // 9, 4 becomes 4, 4, 9 and is refused.
    std::vector<int16_t> sorted(chosen.begin(), chosen.end());
    std::sort(sorted.begin(), sorted.end());
    if (count < MIN_ITEMS) {
      refuse(TEXT_AT_LEAST_3);
    } else if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
      // A variable twice in the scale would correlate with itself.
      refuse(TEXT_ITEM_TWICE);
    } else if (matrix_input() && count > MAX_CORRELATION_ITEMS) {
      // Without a data pass no per-item statistics of a list without a matrix exist.
      refuse(TEXT_MATRIX_UP_TO_100);
    } else {
      break;
    }
  }
  // Only raw data can get here with so many items, since the loop refuses such a list for a
  // matrix; the analysis then has to do without a correlation matrix.
  if (count > MAX_CORRELATION_ITEMS) {
    ReliabilitySpec.correlation_kind = CORR_NO_MATRIX;
    mark(RELIABILITY_FIELD_KIND);
  }
  // Size 0 makes the loop below skip the codes, so the items of a matrix get the missing code 0.
  const int value_size = matrix_input() ? 0 : DataFileLayout.value_size;
  // The item arrays count from 1 while list counts from 0, hence the i - 1.
  for (int16_t i = 1; i <= count; ++i) {
    const int16_t v = list[static_cast<size_t>(i - 1)];
    // Items stored in earlier turns of the loop are given up with the list, as the count goes to
    // 0.
    if (!matrix_input() && v > Session.variable_count) {
      clear_to_bottom(RELIABILITY_DATA_ROW);
      refuse(TEXT_TOO_FEW_IN_RAW);
      drop_item_list();
      ReliabilitySpec.item_count = 0;
      return;
    }
    ReliabilityArrays.items[static_cast<size_t>(i)] = v;
    set_item_name(i, names.subspan(static_cast<size_t>(v - 1) * VARIABLE_NAME_SIZE, VARIABLE_NAME_SIZE));
    // Holds the bytes of the code as a bit pattern, not as a converted number. Variable 3 is read
    // from offset 16 with 8-byte values and from offset 8 with 4-byte values, where the upper half
    // stays 0.
    uint64_t code = 0;
    if (value_size == 8)
      code = get_le<uint64_t>(codes, static_cast<size_t>(v - 1) * 8);
    else if (value_size == 4)
      code = get_le<uint32_t>(codes, static_cast<size_t>(v - 1) * 4);
    ReliabilityArrays.missing[static_cast<size_t>(i)] = code;
  }
  // Set after the loop, so the count never covers entries that are not filled yet.
  ReliabilitySpec.item_count = count;
  switch_split_half_off();
  mark(RELIABILITY_FIELD_ITEMS);
}

// Works as a switch: a second choice turns split half off without a dialog. The sizes of the
// halves are not checked here but by apply_panel_rules at the next draw.
void choose_split_half() {
  if (ReliabilityOptions.split_half == OPTION_YES) {
    switch_split_half_off();
    return;
  }
  ReliabilityOptions.split_half = OPTION_YES;
  const int16_t n = ReliabilitySpec.item_count;
  // The dialog picks from a copy of the item numbers and names, so the item list itself is not
  // handed to it. Entry 0 is left out because the lists count from 1.
  std::copy_n(ReliabilityArrays.items.begin() + 1, n, ReliabilityArrays.pool.begin() + 1);
  const std::span<uint8_t> pool_names = pool_name_table();
  const std::span<uint8_t> item_names = item_name_table();
  if (pool_names.empty() || item_names.empty()) return;
  std::copy_n(item_names.begin(), static_cast<size_t>(n) * VARIABLE_NAME_SIZE, pool_names.begin());
  // The halves start empty, whatever was chosen before.
  HalfListsAndCodes.first_half_count = 0;
  HalfListsAndCodes.second_half_count = 0;
  ReliabilityPanel.lost = true;
  if (choose_variable_lists(
          pool_names.first(static_cast<size_t>(n) * VARIABLE_NAME_SIZE),
          std::span<const int16_t>(ReliabilityArrays.pool).subspan(1, static_cast<size_t>(n)), n, n,
          std::span(ReliabilityArrays.half1).subspan(1), std::span(ReliabilityArrays.half2).subspan(1), 17,
          20, 76, 76, HalfListsAndCodes.first_half_count, HalfListsAndCodes.second_half_count, HALF_TITLE_1,
          HALF_TITLE_2) != 0)
    ReliabilityOptions.split_half = OPTION_NO;
  mark(RELIABILITY_FIELD_SPLIT);
}

// Does not touch the item list; each caller drops it as well, because its numbers refer to the
// variables of the matrix.
void return_to_raw_input() {
  close_unit(RELIABILITY_MATRIX_UNIT);
  ReliabilitySpec.input_kind = INPUT_RAW_DATA;
  set_matrix_request();
  // take_matrix_file had set this to the address of the matrix's names, which no longer describe
  // the input.
  OptionFlags.variable_names = 0;
  mark(RELIABILITY_FIELD_INPUT);
  ReliabilityPanel.lost = true;
}

void show_matrix_refusal(std::string_view name, std::string_view text) {
  clear_rows(NOTE_ROW, 1);
  set_attr_highlight();
  write_text_at(NOTE_ROW, 2, static_cast<int>(name.size()), name);
  set_attr_normal();
  beep_times(1);
  show_error_and_wait(text, static_cast<int>(text.size()));
  clear_rows(NOTE_ROW, 1);
}

// Opens the matrix file on the matrix unit; its type and N decide whether it
// is taken.  0 taken.
int take_matrix_file(std::string_view name, bool quiet) {
  HeaderRecordBuffers records{};
  ReliabilityPanelRecord& p = ReliabilityPanel;
  records[0] = p.matrix_info;
  records[1] = p.matrix_header;
  records[2] = p.matrix_names;
  records[3] = p.matrix_formats;
  records[4] = p.matrix_sources;
  records[5] = p.matrix_means;
  // The whole buffer is later copied to Session.matrix_file_header, so blanks keep the end of a
  // longer earlier header out of it.
  std::fill(p.matrix_header.begin(), p.matrix_header.end(), ' ');
  std::array<int16_t, MAX_HEADER_RECORDS> directory{};
  int32_t cases = 0;
  int16_t variables = 0, extension = 0;
  int16_t record_count = MATRIX_RECORD_COUNT;
  if (open_data_file(0, NOTE_ROW, 2, RELIABILITY_MATRIX_UNIT, KIND_MATRIX, cases, variables, name, extension,
                     record_count, directory, records) != 0)
    return 1;
  const int16_t type = matrix_type_of(p.matrix_info);
  // The name may come padded with blanks to its full field length; the trimmed copy serves for the
  // message and for the stored length.
  std::string shown(name);
  while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\0')) shown.pop_back();
  // Each refusal closes the unit before returning, since the opening has already succeeded. With
  // quiet set, the caller gets the result 1 and the user sees no message from these checks.
  if (type > MATRIX_CROSSPRODUCT || cases < 2) {
    close_unit(RELIABILITY_MATRIX_UNIT);
    if (!quiet)
      show_matrix_refusal(shown, type > MATRIX_CROSSPRODUCT ? TEXT_NOT_CORRELATION : TEXT_CASES_BELOW_2);
    return 1;
  }
  if (type != MATRIX_CORRELATION) {
    close_unit(RELIABILITY_MATRIX_UNIT);
    if (!quiet) {
      note_on_rows(TEXT_ONLY_CORRELATIONS_1, TEXT_ONLY_CORRELATIONS_2);
      beep_times(1);
      wait_for_key();
      clear_rows(NOTE_ROW, 2);
    }
    return 1;
  }
  // ReliabilitySpec and Session change only from here on, so a refused file leaves the name and
  // counts of the earlier matrix in place. The header buffers, however, may already hold the
  // refused file's records.
  ReliabilitySpec.matrix_variables = variables;
  ReliabilitySpec.matrix_cases = cases;
  Session.matrix_file_name.assign(name);
  Session.second_file_name_length = static_cast<int16_t>(shown.size());
  Session.matrix_file_header.assign(
      std::string_view(reinterpret_cast<const char*>(p.matrix_header.data()), p.matrix_header.size()));
  const std::span<const uint8_t> names =
      std::span<const uint8_t>(p.matrix_names).first(static_cast<size_t>(variables) * VARIABLE_NAME_SIZE);
  // The address points into the panel's own buffer, so it remains usable after this function
  // returns.
  OptionFlags.variable_names = arena().linear_of(names.data(), static_cast<uint32_t>(names.size()));
  return 0;
}

void choose_matrix_input() {
  std::array<char, FILE_NAME_FIELD> field;
  field.fill(' ');
  std::copy_n(Session.matrix_file_name.chars.begin(), FILE_NAME_LENGTH, field.begin());
  // One position past the last character: a name of 10 characters gives 11.
  int16_t text_end = static_cast<int16_t>(Session.matrix_file_name.trimmed().size() + 1);
  int16_t cursor = 1;
  blank_columns_at(INPUT_ROW, MATRIX_EDIT_COLUMN - 1, 80 - MATRIX_EDIT_COLUMN);
  // Points to a local variable, so it must be set back to null before this function returns, as
  // happens right after the edit.
  OptionFlags.file_name_marker = &text_end;
  const int result = edit_field_with_prompt(
      INPUT_ROW, MATRIX_EDIT_COLUMN, FILE_NAME_FIELD, FILE_NAME_FIELD, as_field(field), cursor, text_end, 0,
      "", 0, MATRIX_PROMPT_ROW, MATRIX_PROMPT_COLUMN, TEXT_CORRELATION_PROMPT,
      static_cast<int>(TEXT_CORRELATION_PROMPT.size()), MATRIX_KEYS_HINT_ROW, MATRIX_KEYS_HINT_COLUMN);
  OptionFlags.file_name_marker = nullptr;
  // The prompt and the edit field have overwritten the panel, so it is redrawn even when the user
  // gives up or the name is refused.
  mark(RELIABILITY_FIELD_INPUT);
  ReliabilityPanel.lost = true;
  // Nothing about the input has changed up to this point, so giving up keeps the earlier input.
  if (result != 0 || check_file_name(std::span<char>(field).first(FILE_NAME_LENGTH)) != 0) return;
  const std::string name(field.data(), FILE_NAME_LENGTH);
  if (take_matrix_file(name, false) != 0) {
    if (Session.input_file_state == INPUT_OPEN) Session.input_file_state = INPUT_NAMED;
    return;
  }
  // Switched only after the file has been taken; the request word must follow, as it is derived
  // from input_kind.
  ReliabilitySpec.input_kind = INPUT_MATRIX;
  set_matrix_request();
  Session.variable_count = ReliabilitySpec.matrix_variables;
  ReliabilitySpec.file_variables = ReliabilitySpec.matrix_variables;
  enable_review_key();
  // The old numbers refer to variables of the previous input and would pick others in the matrix.
  drop_item_list();
  ReliabilitySpec.item_count = 0;
  // With no raw data file open, the matrix name also becomes the input file name. The state stays
  // at none, because an open input beside a matrix makes run_data_block return to raw data.
  if (Session.input_file_state != INPUT_OPEN) {
    Session.input_file_name.assign(name);
    Session.input_file_state = INPUT_NONE;
  }
  mark_all();
}

// Going back to raw data needs no dialog, while going to a matrix asks for its file and takes
// effect only if that file is accepted.
void switch_input() {
  if (matrix_input()) {
    return_to_raw_input();
    drop_item_list();
    ReliabilitySpec.item_count = 0;
    ReliabilitySpec.file_variables = 2;
    return;
  }
  choose_matrix_input();
}

void switch_missing_data() {
  if (matrix_input()) {
    refuse(TEXT_NOT_FOR_MATRIX);
    return;
  }
  // The setting is switched first and taken back if a tetrachoric kind forbids it. Mean
  // substitution for too many items is not refused here; apply_panel_rules undoes it at the next
  // draw.
  ReliabilitySpec.missing_data =
      ReliabilitySpec.missing_data == MISSING_CASEWISE ? MISSING_MEANS : MISSING_CASEWISE;
  const int16_t kind = ReliabilitySpec.correlation_kind;
  if (ReliabilitySpec.missing_data == MISSING_MEANS &&
      (kind == CORR_TETRACHORIC_COSPI || kind == CORR_TETRACHORIC_ITERATIVE)) {
    refuse(TEXT_ONLY_CASEWISE);
    ReliabilitySpec.missing_data = MISSING_CASEWISE;
  }
  mark(RELIABILITY_FIELD_MISSING);
}

void next_correlation_kind() {
  // Steps through 1, 2, 3, 4 and back to 1, as 4 % 4 + 1 is 1.
  int16_t kind = static_cast<int16_t>(ReliabilitySpec.correlation_kind % 4 + 1);
  // Each refusal also ends the cycle on the one kind that is possible: Pearson for a matrix, no
  // matrix for too many items.
  if (matrix_input() && kind != CORR_PEARSON) {
    refuse(TEXT_MATRIX_WILL_BE_READ);
    kind = CORR_PEARSON;
  }
  if (kind != CORR_NO_MATRIX && ReliabilitySpec.item_count > MAX_CORRELATION_ITEMS) {
    refuse(TEXT_MATRIX_UP_TO_100_VARS);
    kind = CORR_NO_MATRIX;
  }
  // Tetrachoric kinds go with casewise deletion, so mean substitution chosen earlier is replaced
  // without a message.
  if (kind == CORR_TETRACHORIC_COSPI || kind == CORR_TETRACHORIC_ITERATIVE)
    ReliabilitySpec.missing_data = MISSING_CASEWISE;
  // draw_fields writes notes for the tetrachoric kinds but does not remove them when another kind
  // follows.
  if (kind != CORR_TETRACHORIC_COSPI && kind != CORR_TETRACHORIC_ITERATIVE) clear_rows(NOTE_ROW, 2);
  ReliabilitySpec.correlation_kind = kind;
  // The kind decides whether the codes and the regression are offered, so more than its own row
  // changes.
  mark_all();
}

void enter_codes() {
  HalfListsAndCodesRecord& h = HalfListsAndCodes;
  auto entry = [](int column, int16_t& value) {
    int16_t cursor = 1, text_end = CODE_WIDTH;
    float unused = 0.0f;
    return enter_integer_value(CODES_ROW, column, CODE_WIDTH, cursor, text_end, 0, 0, 0, 0, CODES_ROW,
                               column + CODE_WIDTH + 1, VALUE_FORMAT_INTEGER, unused, value);
  };
  // If the first entry is given up, the second is not asked for. Giving up either one sets both
  // back to 0 and 1, even if the first had just been entered.
  if (entry(CODE_1_COLUMN, h.code_1) != 0 || entry(CODE_2_COLUMN, h.code_2) != 0) {
    h.code_1 = 0;
    h.code_2 = 1;
  }
  mark(RELIABILITY_FIELD_CODES);
}

void run_item(int item) {
  switch (item) {
    case ITEM_VARIABLES:
      choose_items();
      break;
    case ITEM_SPLIT:
      choose_split_half();
      break;
    case ITEM_INPUT:
      switch_input();
      break;
    case ITEM_MISSING:
      // The missing data treatment, the kind and the codes end the keeping of the list; regression
      // and printing leave it alone. show_reliability_panel saves the items to kept_items only
      // while keep_list is not 0.
      Session.keep_list = 0;
      switch_missing_data();
      break;
    case ITEM_KIND:
      Session.keep_list = 0;
      next_correlation_kind();
      break;
    case ITEM_CODES:
      Session.keep_list = 0;
      enter_codes();
      break;
    case ITEM_REGRESSION:
      ReliabilityOptions.multiple_regression =
          ReliabilityOptions.multiple_regression == OPTION_YES ? OPTION_NO : OPTION_YES;
      mark(RELIABILITY_FIELD_REGRESSION);
      break;
    case ITEM_PRINTING:
      ReliabilityOptions.printing_mode =
          ReliabilityOptions.printing_mode == PRINTING_BATCH ? PRINTING_INTERACTIVE : PRINTING_BATCH;
      mark(RELIABILITY_FIELD_PRINTING);
      break;
    default:
      break;
  }
}

// ---- The data block and the function keys ----

std::string_view panel_letters() {
  // One letter for each item in row order; they have to agree with the letters that open the item
  // texts.
  return "vsidcomx";
}

// Passes a key on to the data block, then brings the panel into line with what was changed there.
// A letter of the panel that ended the block is handed back through pending.
void run_data_block(int16_t code, int16_t& pending) {
  // Page Down is passed on as F1, with the two mode arguments of edit_data_specs swapped.
  const bool direct = code == SCAN_PGDN;
  if (code == SCAN_F1) drop_item_list();
  // Function keys have consecutive scan codes, so besides F1 and F8 this names F2 and F7.
  if (code == SCAN_F1 || code == SCAN_F1 + 1 || code == SCAN_F1 + 6 || code == SCAN_F8) Session.keep_list = 0;
  const bool review = code == SCAN_F10 && matrix_input();
  // With a matrix, the input counts as open just for the length of the call. It must be back at
  // none before the check below, or the matrix would be taken for a newly chosen raw data file.
  if (review) Session.input_file_state = INPUT_OPEN;
  const int16_t output_before = Session.output_mode;
  set_matrix_request();
  LastKey.code = direct ? SCAN_F1 : code;
  const int changed = edit_data_specs(RELIABILITY_DATA_ROW, direct ? 1 : 0, direct ? 0 : 1,
                                      ReliabilityPanel.cursor, ReliabilityPanel.data, panel_letters());
  if (review) Session.input_file_state = INPUT_NONE;
  // Changed data specifications make the item list void, even if the input is still the same kind.
  if (changed != 0) {
    // A raw data file chosen in the block is the input now.
    if (matrix_input() && Session.input_file_state == INPUT_OPEN) return_to_raw_input();
    take_over_data_file();
    drop_item_list();
  }
  if (Session.output_mode != output_before) mark(RELIABILITY_FIELD_PRINTING);
  // This is F5; the hint area is drawn again and closed with a double line.
  if (code == SCAN_F1 + 4) {
    show_panel_hint(HINT_ROW, 0);
    set_attr_frame();
    draw_horizontal_line(DOUBLE_HORIZONTAL, DOUBLE_HORIZONTAL, DOUBLE_HORIZONTAL, HINT_ROW, HINT_COLUMN,
                         HINT_WIDTH);
    set_attr_normal();
    if (Session.output_mode == 3) {
      blank_columns_at(PRINTING_ROW, 5, 75);
      // The printing row has just been blanked, so the cursor must not stay on it.
      if (ReliabilityPanel.menu_cursor == ITEM_PRINTING) ReliabilityPanel.menu_cursor = 1;
    }
  }
  mark_all();
  const int16_t left_by = LastKey.code;
  // The range is tested before the narrowing to char, so a larger code cannot be cut down to a
  // letter by accident. Leaving with 'm', for example, makes the next turn of the panel loop
  // switch the regression without reading a key.
  if (left_by >= 'a' && left_by <= 'z' &&
      panel_letters().find(static_cast<char>(left_by)) != std::string_view::npos)
    pending = left_by;
}

void run_function_key(int16_t code, int16_t& pending) {
  // Relies on the scan codes of F1 to F10 being consecutive.
  if ((code >= SCAN_F1 && code <= SCAN_F10) || code == SCAN_PGDN) {
    // The weight item of the data block answers F2.
    if (code == SCAN_F1 + 1 && matrix_input()) {
      // Fits apply_panel_rules, which switches the case weight off as long as a matrix is the
      // input.
      refuse(TEXT_NO_WEIGHT_WITH_MATRIX);
      return;
    }
    run_data_block(code, pending);
    return;
  }
  if (code == SCAN_UP || code == SCAN_DOWN || code == SCAN_HOME || code == SCAN_END) {
    run_panel_menu(code, true, false);
    return;
  }
  show_panel_hint(HINT_ROW, 0);
}

// Opens the output channel before asking whether output is on. The result 0 passes through
// show_reliability_panel and lets the round go on to the analysis.
int16_t start_analysis() {
  open_output_channel();
  if (output_on()) show_output_wait(RELIABILITY_CURSOR_ROW, STATUS_COLUMN, Session.output_mode);
  disable_review_key();
  set_attr_highlight();
  write_text_at(RELIABILITY_CURSOR_ROW, 6, static_cast<int>(TEXT_COMPUTING.size()), TEXT_COMPUTING);
  set_attr_normal();
  return 0;
}

// The result 1 passes through show_reliability_panel and ends the rounds of the module.
int16_t leave_panel() {
  settle_selection_on_leave();
  blank_columns_at(RELIABILITY_CURSOR_ROW, 5, 75);
  set_attr_highlight();
  write_text_at(RELIABILITY_CURSOR_ROW, 5, static_cast<int>(TEXT_RELIABILITY_WAIT.size()),
                TEXT_RELIABILITY_WAIT);
  set_attr_normal();
  return 1;
}

}  // namespace

int init_reliability_panel() {
  constexpr uint32_t NAMES = VARIABLE_NAME_SIZE * MAX_FILE_VARIABLES;
  constexpr uint32_t WORDS = 2 * MAX_FILE_VARIABLES;
  constexpr uint32_t VALUES = 8 * MAX_FILE_VARIABLES;
  // Both sets need the same five pieces, and the matrix has one more of WORDS bytes for
  // matrix_sources. A buffer added below has to be counted here too.
  constexpr uint32_t TOTAL = 2 * (INFO_RECORD_SIZE + HEADER_TEXT_SIZE + NAMES + WORDS + VALUES) + WORDS;
  ReliabilityPanel = ReliabilityPanelRecord{};
  // Gives the frame the addresses of the item count and its redraw mark; both are in objects with
  // static storage, so they stay valid for the whole run.
  set_module_frame({DEFAULT_MESSAGES, DEFAULT_QUESTIONS},
                   {&ReliabilitySpec.item_count, &ReliabilityPanel.redraw[RELIABILITY_FIELD_ITEMS]});
  // DOS hands out memory in paragraphs of 16 bytes, and the + 1 makes up for the remainder: 100
  // bytes would take 7 paragraphs, or 112 bytes.
  const uint32_t at = alloc_dos_memory(static_cast<int32_t>(TOTAL / 16 + 1));
  if (at == 0) return 1;
  uint32_t next = at;
  ReliabilityPanelRecord& p = ReliabilityPanel;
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
  // The last piece lies furthest up in the block, so an empty span there is reported as a failure.
  return p.matrix_means.empty() ? 1 : 0;
}

// Runs at the start of each draw_fields, so a handler may leave settings that do not fit together
// and have them corrected before they are shown.
void apply_panel_rules() {
  ReliabilitySpecRecord& s = ReliabilitySpec;
  if (s.item_count > MAX_MEAN_SUBSTITUTION_ITEMS) s.missing_data = MISSING_CASEWISE;
  // A scale needs at least two items, so a single one counts as none; the split half rule below
  // then sees 0.
  if (s.item_count == 1) {
    s.item_count = 0;
    note_on_rows(TEXT_AT_LEAST_TWO_ITEMS, "");
  }
  if (ReliabilityOptions.split_half == OPTION_YES) {
    const HalfListsAndCodesRecord& h = HalfListsAndCodes;
    // Halves that are too small switch split half off, while halves that leave items out just
    // bring a note: 4 and 4 out of 10 items stay accepted.
    if (h.first_half_count < 2 || h.second_half_count < 2 || s.item_count < 2) {
      ReliabilityOptions.split_half = OPTION_NO;
      note_on_rows(TEXT_TWO_IN_EACH_HALF, "");
    } else if (h.first_half_count + h.second_half_count < s.item_count) {
      note_on_rows(TEXT_HALVES_NOTE_1, TEXT_HALVES_NOTE_2);
    }
  }
  if (matrix_input()) {
    WeightSpec.on = 0;
    // The matrix read is the Pearson correlations; a kind chosen for raw data
    // would have the analysis look for statistics no pass computed.
    s.correlation_kind = CORR_PEARSON;
  }
}

// Decides what Enter does: start the analysis, or run the item under the cursor. A matrix takes
// the place of the open raw data file, but at least two items are needed either way.
bool panel_ready() {
  const int16_t n = ReliabilitySpec.item_count;
  return n > 1 && (Session.input_file_state == INPUT_OPEN || (matrix_input() && n >= 1));
}

int reopen_correlation_matrix() {
  // A copy, because take_matrix_file assigns its name argument to this same Session field, and a
  // view would then refer to the text being overwritten.
  const std::string name(Session.matrix_file_name.view());
  return take_matrix_file(name, true);
}

// Returns 0 when the analysis is to start and 1 when the user leaves.
int16_t show_reliability_panel() {
  set_attr_normal();
  HelpSelector.page = 1;
  ReliabilityPanel.menu_cursor = 1;
  LastKey.code = 0;
  if (Session.keep_list != 0) {
    // Copies one entry more than MAX_ITEMS because the items are stored from index 1.
    std::copy_n(ReliabilityArrays.items.begin(), MAX_ITEMS + 1, ReliabilityArrays.kept_items.begin());
    ReliabilitySpec.kept_item_count = ReliabilitySpec.item_count;
  }
  Session.panel_cursor_row = RELIABILITY_CURSOR_ROW;
  Session.condition_file_state = std::max(Session.condition_file_state, CONDITION_NAMED);
  // An open raw data file counts as merely named again, so panel_ready stays false for raw data
  // until the state is set back to open.
  if (Session.input_file_state == INPUT_OPEN) Session.input_file_state = INPUT_NAMED;
  ReliabilitySpec.file_variables = 0;
  ReliabilitySpec.panel_state = 3;
  enable_review_key();
  // The matrix is opened again without messages from its type and case checks; if it can't be
  // taken, the panel starts with raw data and no items.
  if (matrix_input() && reopen_correlation_matrix() != 0) {
    return_to_raw_input();
    drop_item_list();
    ReliabilitySpec.item_count = 0;
  }
  mark_all();
  // Makes the first turn of the loop draw the whole screen.
  ReliabilityPanel.lost = true;

  int16_t pending = 0;
  for (;;) {
    if (ReliabilityPanel.lost)
      draw_whole_panel();
    else
      draw_fields();
    show_panel_hint(HINT_ROW, 0);
    show_panel_clock();

    // A letter left over from the data block is handled as if just typed: kind stays 0, so it
    // skips the function keys and goes to the menu.
    int16_t code = pending;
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
    hide_scroll_arrows_double(FIRST_ROW, ARROWS_COLUMN, 1);
    int item = 0;
    // Space runs the item under the cursor at any time; Enter does so only while the panel isn't
    // ready, and otherwise starts the analysis.
    if (code == ' ' || (code == '\r' && !panel_ready())) {
      item = ReliabilityPanel.menu_cursor;
    } else if (code == '\r') {
      return start_analysis();
    } else {
      // Capital letters work like small ones, and a key that belongs to no item gives 0 and has no
      // effect.
      item = run_panel_menu(downcase_char(static_cast<uint8_t>(code)), false, false);
    }
    if (item != 0) run_item(item);
  }
}

}  // namespace qex
