/*
 * Lets the user edit the lag model's settings in place and decides when an analysis may start.
 * show_lag_panel() loops over draw, read a key and dispatch: function keys go to the data block,
 * other extended keys move the menu, and letters, space or Enter run an item. Handlers write
 * straight into LagSpec, LagArrays and LagPanel and leave the drawing to the next turn, through
 * the redraw flags or g_panel_lost. init_lag_panel() must have succeeded first, since it allocates
 * the tables that the data block and the variable lists read.
 */
#include "modules/lag/lag_panel.h"

#include <algorithm>
#include <array>
#include <string>

#include "frame/dos_primitives.h"
#include "frame/far_memory.h"
#include "frame/key_codes.h"
#include "frame/key_reader.h"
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
#include "modules/lag/lag_spec.h"
#include "modules/reliability/two_list_entry.h"
#include "services/analysis_helpers.h"
#include "services/condition_file.h"
#include "services/data_file.h"
#include "services/file_units.h"
#include "services/name_blanks.h"
#include "services/output_channel.h"
#include "services/report_headings.h"
#include "services/weighted_cases.h"

namespace qex {

LagPanelRecord LagPanel;

namespace {

constexpr uint8_t DOUBLE_HORIZONTAL = 0xCD;
constexpr int HINT_COLUMN = 50, HINT_WIDTH = 30;
constexpr int ARROWS_COLUMN = 1;
constexpr int TITLE_BOX_HEIGHT = 18;

// Both labels end at column 40, just before the names: 30 + 11 and 28 + 13 are each 41.
constexpr int DEPENDENT_ROW = 5, INDEPENDENT_ROW = 6, NAME_COLUMN = 41, NAME_WIDTH = 10;
constexpr int METHOD_ROW = 8, METHOD_COLUMN = 19, METHOD_WIDTH = 50;
constexpr int LAG_ROW = 9, LAG_COLUMN = 23, LAG_WIDTH = 4;
constexpr int ORDER_ROW = 10, ORDER_COLUMN = 44, ORDER_WIDTH = 5;
constexpr int HINT_TEXT_COLUMN = 6, HINT_TEXT_WIDTH = 72;
// The list entry's two fields.
constexpr int LIST_ROW_1 = 17, LIST_ROW_2 = 20, LIST_WIDTH = 12;
constexpr std::string_view LIST_TITLE_1 = "DEPENDENT VARIABLES:  ";
constexpr std::string_view LIST_TITLE_2 = "INDEPENDENT VARIABLES:  ";
constexpr std::string_view TEXT_PANEL_WAIT = " Wait ... ";
// Cases that the data pass cannot use beyond twice the lag.
constexpr int32_t CASES_BEYOND_LAGS = 5;

constexpr std::string_view ITEM_VARIABLES = "v - select Variables:";
constexpr std::string_view ITEM_METHOD = "m - Method:";
constexpr std::string_view ITEM_LAG = "l - Lag length:";
constexpr std::string_view ITEM_ORDER = "p - Polynomial order (p<lag length):";
constexpr std::string_view EMPTY_ITEM = " ";

// True when the screen no longer shows the panel, as after the variable lists or a change of data
// file. The next turn of the loop then draws everything instead of the marked fields, and
// draw_whole_panel() clears it.
bool g_panel_lost = true;

bool almon() {
  return LagSpec.method == METHOD_ALMON;
}

std::vector<uint8_t> panel_template() {
  // Template, grid and letters describe the same menu and must change together. Lines count from
  // LAG_PANEL_FIRST_ROW, so the fourth, the method, falls on row 5 + 3 = 8, which is METHOD_ROW.
  if (almon())
    return build_menu_template(
        LAG_PANEL_FIRST_ROW, 1,
        {{LAG_PANEL_ITEM_COLUMN,
          {ITEM_VARIABLES, EMPTY_ITEM, EMPTY_ITEM, ITEM_METHOD, ITEM_LAG, ITEM_ORDER}}});
  return build_menu_template(
      LAG_PANEL_FIRST_ROW, 1,
      {{LAG_PANEL_ITEM_COLUMN, {ITEM_VARIABLES, EMPTY_ITEM, EMPTY_ITEM, ITEM_METHOD, ITEM_LAG}}});
}

std::vector<uint8_t> panel_grid() {
  // One entry per menu line. The zeros are the two lines where the variable names are shown, which
  // hold no item.
  std::vector<uint8_t> grid = {LAG_ITEM_VARIABLES, 0, 0, LAG_ITEM_METHOD, LAG_ITEM_LAG};
  if (almon()) grid.push_back(LAG_ITEM_ORDER);
  return grid;
}

std::string_view panel_letters() {
  return almon() ? "vmlp" : "vml";
}

// One key for the menu (navigation: an extended key); the item chosen by a
// hot letter, else 0.
int run_panel_menu(int16_t key, bool navigation, bool draw_only) {
  const std::vector<uint8_t> menu = panel_template();
  const std::vector<uint8_t> grid = panel_grid();
  // A cursor on an item that this method lacks, such as the order outside Almon, returns to the
  // first item, so the search below finds its row.
  if (std::find(grid.begin(), grid.end(), LagPanel.menu_cursor) == grid.end())
    LagPanel.menu_cursor = LAG_ITEM_VARIABLES;
  int row = 1, col = 1;
  for (size_t r = 0; r < grid.size(); ++r)
    if (grid[r] == LagPanel.menu_cursor) row = static_cast<int>(r) + 1;
  uint8_t item = static_cast<uint8_t>(LagPanel.menu_cursor);
  uint32_t marks = 0;
  int exit_code = MENU_STAY;
  run_menu(MENU_SINGLE, draw_only ? 1 : 0, navigation ? 1 : 0, key, row, col, static_cast<int>(grid.size()),
           1, 0, menu, grid, marks, item, exit_code);
  if (draw_only || exit_code != MENU_STAY) return 0;
  LagPanel.menu_cursor = item;
  // Arrow keys only move the cursor; a letter moves it and also runs the item.
  return navigation ? 0 : item;
}

void write_value(int row, int column, int width, std::string_view text) {
  set_attr_bright();
  write_text_at(row, column, width, text);
  set_attr_normal();
}

std::string shown_name(int v) {
  // Blanks are squeezed in a copy, so drawing leaves the stored name as it was.
  FixedText<VARIABLE_NAME_SIZE> name = LagArrays.names[static_cast<size_t>(v)];
  squeeze_name_blanks(name);
  return std::string(name.view());
}

void draw_variables_field() {
  const bool chosen = LagSpec.selected_count > 0;
  write_text_at(DEPENDENT_ROW, 30, 11, "dependent: ");
  write_value(DEPENDENT_ROW, NAME_COLUMN, NAME_WIDTH, chosen ? shown_name(0) : "NONE");
  write_text_at(INDEPENDENT_ROW, 28, 13, "independent: ");
  write_value(INDEPENDENT_ROW, NAME_COLUMN, NAME_WIDTH, chosen ? shown_name(1) : "NONE");
}

void draw_method_field() {
  write_value(METHOD_ROW, METHOD_COLUMN, METHOD_WIDTH,
              almon() ? TEXT_LAG_METHOD_ALMON : TEXT_LAG_METHOD_UNCONSTRAINED);
}

void draw_lag_field() {
  write_value(LAG_ROW, LAG_COLUMN, LAG_WIDTH, std::to_string(LagSpec.lag_length));
}

void draw_order_field() {
  if (almon())
    write_value(ORDER_ROW, ORDER_COLUMN, ORDER_WIDTH, std::to_string(LagSpec.polynomial_order));
  else
    blank_columns_at(ORDER_ROW, LAG_PANEL_ITEM_COLUMN - 1, 75);
}

// Also decides whether Enter may start the analysis: show_lag_panel() compares the result with
// TEXT_HINT_CONTINUE. While variables are chosen but no file is open, it marks the variables field
// for redrawing as a side effect.
std::string_view next_step_hint() {
  if (LagSpec.selected_count <= 0) return TEXT_HINT_SELECT_VARIABLES;
  if (Session.input_file_state == INPUT_OPEN) return TEXT_HINT_CONTINUE;
  LagPanel.redraw[LAG_REDRAW_VARIABLES] = 1;
  return TEXT_HINT_SELECT_FILE;
}

void show_highlight_text(int row, int column, int blank_width, std::string_view text) {
  blank_columns_at(row, column, blank_width);
  set_attr_highlight();
  write_text_at(row, column, static_cast<int>(text.size()), text);
  set_attr_normal();
}

void draw_fields() {
  auto& redraw = LagPanel.redraw;
  // The method decides which lines the menu has, so its flag redraws the menu and the order line
  // as well as the method's name.
  if (redraw[LAG_REDRAW_METHOD]) {
    draw_order_field();
    run_panel_menu(0, false, true);
  }
  // Has to come before the variables flag is tested, because the call may set that flag.
  const std::string_view hint = next_step_hint();
  if (redraw[LAG_REDRAW_VARIABLES]) draw_variables_field();
  if (redraw[LAG_REDRAW_METHOD]) draw_method_field();
  if (redraw[LAG_REDRAW_LAG]) draw_lag_field();
  if (redraw[LAG_REDRAW_ORDER] && almon()) draw_order_field();
  redraw.fill(0);
  show_highlight_text(LAG_PANEL_CURSOR_ROW, HINT_TEXT_COLUMN, HINT_TEXT_WIDTH, hint);
}

void mark_all_fields() {
  LagPanel.redraw.fill(1);
}

void draw_whole_panel() {
  g_panel_lost = false;
  reset_screen();
  draw_title_box(1, TITLE_BOX_HEIGHT, FRAME_DOUBLE);
  show_scroll_arrows(LAG_PANEL_FIRST_ROW, ARROWS_COLUMN, 1);
  show_data_specs(LAG_DATA_BLOCK_ROW, LagPanel.data);
  mark_all_fields();
  draw_fields();
}

void refuse(std::string_view text) {
  beep_times(1);
  show_error_and_wait(text, static_cast<int>(text.size()));
}

std::span<uint8_t> work_names() {
  // Must stay the same size as lag_work_bytes(), which sizes the storage behind it. That storage
  // also serves as the graph data area, so names are copied in again for every selection.
  return std::span<uint8_t>(module_work_bytes(), VARIABLE_NAME_SIZE * MAX_FILE_VARIABLES);
}

std::span<int16_t> pool_numbers() {
  static std::array<int16_t, MAX_FILE_VARIABLES> pool{};
  return pool;
}

void choose_variables() {
  if (Session.input_file_state != INPUT_OPEN) {
    refuse(TEXT_LAG_FIRST_DEFINE_INPUT);
    return;
  }
  // The clamp keeps both spans within tables that have MAX_FILE_VARIABLES entries.
  const int16_t n = std::clamp<int16_t>(Session.variable_count, 0, MAX_FILE_VARIABLES);
  const size_t names_bytes = static_cast<size_t>(n) * VARIABLE_NAME_SIZE;
  std::span<uint8_t> names = work_names().first(names_bytes);
  std::copy_n(LagPanel.data.names.begin(), names_bytes, names.begin());
  std::span<int16_t> pool = pool_numbers().first(static_cast<size_t>(n));
  for (int16_t i = 1; i <= n; ++i) pool[static_cast<size_t>(i - 1)] = i;
  // The old choice goes before the lists open, so giving up leaves no variables selected rather
  // than the previous pair.
  LagSpec.selected_count = 0;
  LagArrays.variables = {0, 0};
  std::array<int16_t, 1> dependent{}, independent{};
  int16_t count_1 = 0, count_2 = 0;
  // Set before the call because the lists cover the panel whether the user finishes or gives up.
  g_panel_lost = true;
  if (choose_variable_lists(names, pool, 1, 1, dependent, independent, LIST_ROW_1, LIST_ROW_2, LIST_WIDTH,
                            LIST_WIDTH, count_1, count_2, LIST_TITLE_1, LIST_TITLE_2) == 1) {
    drop_lag_variable_count();
    return;
  }
  enable_review_key();
  LagSpec.selected_count = static_cast<int16_t>(count_1 + count_2);
  LagArrays.variables = {dependent[0], independent[0]};
  for (size_t v = 0; v < 2; ++v) {
    // Variable numbers count from 1: number 3 has its name at 2 * VARIABLE_NAME_SIZE. Both numbers
    // must be at least 1 here.
    const size_t at = static_cast<size_t>(LagArrays.variables[v] - 1) * VARIABLE_NAME_SIZE;
    LagArrays.names[v].assign(
        std::string_view(reinterpret_cast<const char*>(LagPanel.data.names.data() + at), VARIABLE_NAME_SIZE));
  }
}

// The entry of one value field until it is accepted; Esc gives esc_value.
template <typename Check>
void enter_panel_value(int row, int column, int width, int16_t& value, int16_t esc_value, Check check) {
  for (;;) {
    int16_t cursor = 1;
    int16_t text_end = static_cast<int16_t>(width);
    float unused = 0.0f;
    if (enter_integer_value(row, column, width, cursor, text_end, 0, 0, 0, 0, row, column + width + 1,
                            VALUE_FORMAT_INTEGER, unused, value) != 0) {
      // Esc returns without calling check, so a caller that depends on its side effects has to
      // call it again.
      value = esc_value;
      return;
    }
    // check takes the value by reference and replaces a refused one with its default, which is
    // then shown and is the start of the next try.
    const std::string_view refusal = check(value);
    if (refusal.empty()) return;
    refuse(refusal);
    write_value(row, column, width, std::to_string(value));
  }
}

void run_item(int item) {
  switch (item) {
    case LAG_ITEM_VARIABLES:
      choose_variables();
      break;
    case LAG_ITEM_METHOD:
      // There are two methods, so choosing the item switches to the other. The polynomial order is
      // kept and returns with Almon.
      LagSpec.method = almon() ? METHOD_UNCONSTRAINED : METHOD_ALMON;
      break;
    case LAG_ITEM_LAG: {
      enter_panel_value(LAG_ROW, LAG_COLUMN, LAG_WIDTH, LagSpec.lag_length, 1, check_lag_length);
      // Needed after Esc, which sets the lag to 1 unchecked: with order 3 this call brings the
      // order back to 0. For a value already accepted it changes nothing.
      check_lag_length(LagSpec.lag_length);
      break;
    }
    case LAG_ITEM_ORDER:
      if (almon())
        enter_panel_value(ORDER_ROW, ORDER_COLUMN, ORDER_WIDTH, LagSpec.polynomial_order, 0,
                          check_polynomial_order);
      break;
    default:
      break;
  }
  mark_all_fields();
  // A lost panel gets its data block from draw_whole_panel() on the next turn.
  if (!g_panel_lost) show_data_specs(LAG_DATA_BLOCK_ROW, LagPanel.data);
}

int16_t leave_panel() {
  settle_selection_on_leave();
  show_highlight_text(LAG_PANEL_CURSOR_ROW, 5, 40, TEXT_PANEL_WAIT);
  return 1;
}

int16_t start_analysis() {
  show_highlight_text(Session.panel_cursor_row, HINT_TEXT_COLUMN, HINT_TEXT_WIDTH, TEXT_LAG_COMPUTING);
  const int value_size = DataFileLayout.value_size;
  for (size_t v = 0; v < 2; ++v) {
    // The data pass compares values with these codes, so they are fetched now, when the variables
    // and the file's value size are settled.
    LagArrays.missing[v] = missing_code_bits(LagPanel.data.missing, LagArrays.variables[v], value_size);
    squeeze_name_blanks(LagArrays.names[v]);
  }
  open_output_channel();
  blank_columns_at(Session.panel_cursor_row, 5, 74);
  show_output_wait(Session.panel_cursor_row, 5, Session.output_mode);
  Session.report_header_flags = {static_cast<uint8_t>(almon() ? 0 : 1), 0};
  disable_review_key();
  if (Session.output_mode != 1 && Session.report_style > 1) {
    show_output_wait(Session.panel_cursor_row, HINT_TEXT_COLUMN, Session.output_mode);
    print_lag_settings();
  }
  // The data pass reads from the current position, so the file must be back at its first case.
  rewind_data_unit();
  return 0;
}

// The data block for a function key.  A key that left the block and belongs
// to the panel comes back in pending.
void run_data_block(int16_t code, int16_t& pending) {
  set_attr_frame();
  draw_horizontal_line(DOUBLE_HORIZONTAL, DOUBLE_HORIZONTAL, DOUBLE_HORIZONTAL, LAG_PANEL_HINT_ROW,
                       HINT_COLUMN, HINT_WIDTH);
  set_attr_normal();
  // Only F1 itself drops the variables. PgDn enters the block as F1 on the next line but keeps
  // them, because this test sees the original key.
  if (code == SCAN_F1) drop_lag_variable_count();
  LastKey.code = code == SCAN_PGDN ? SCAN_F1 : code;
  if (edit_data_specs(LAG_DATA_BLOCK_ROW, 0, 1, LagPanel.cursor, LagPanel.data, panel_letters()) != 0) {
    // Another data file: the variables of the old one do not apply.
    drop_lag_variable_count();
    g_panel_lost = true;
    return;
  }
  mark_all_fields();
  const int16_t left_by = LastKey.code;
  // Enter, Esc and small letters are handed on, so pressing m inside the block changes the method
  // without a second press. Other keys end here.
  if (left_by == '\r' || left_by == 27 || (left_by >= 'a' && left_by <= 'z')) pending = left_by;
}

}  // namespace

uint32_t lag_work_bytes() {
  return VARIABLE_NAME_SIZE * MAX_FILE_VARIABLES;
}

int init_lag_panel() {
  constexpr uint32_t NAMES = VARIABLE_NAME_SIZE * MAX_FILE_VARIABLES;
  constexpr uint32_t WORDS = 2 * MAX_FILE_VARIABLES;
  constexpr uint32_t VALUES = 8 * MAX_FILE_VARIABLES;
  // One allocation serves all five tables, so a table added below must be added to this sum too.
  constexpr uint32_t TOTAL = INFO_RECORD_SIZE + HEADER_TEXT_SIZE + NAMES + WORDS + VALUES;
  LagPanel = LagPanelRecord{};
  g_panel_lost = true;
  // The frame gets the addresses of the count and the redraw flag, which stay valid because both
  // belong to global records.
  set_module_frame({DEFAULT_MESSAGES, DEFAULT_QUESTIONS},
                   {&LagSpec.selected_count, &LagPanel.redraw[LAG_REDRAW_VARIABLES]});
  // DOS memory comes in paragraphs of 16 bytes, and the extra one covers the remainder: 100 bytes
  // would ask for 100 / 16 + 1 = 7, which is 112 bytes.
  const uint32_t at = alloc_dos_memory(static_cast<int32_t>(TOTAL / 16 + 1));
  if (at == 0) return 1;
  uint32_t next = at;
  auto take = [&next](uint32_t n) {
    std::span<uint8_t> s = set_arg_to_linear(next, n);
    next += n;
    return s;
  };
  DataSpecArrays& d = LagPanel.data;
  d.info = take(INFO_RECORD_SIZE);
  d.header = take(HEADER_TEXT_SIZE);
  d.names = take(NAMES);
  d.formats = take(WORDS);
  d.missing = take(VALUES);
  return d.missing.empty() ? 1 : 0;
}

void drop_lag_variable_count() {
  // The variable numbers stay in LagArrays, but with a count of 0 the panel shows NONE and Enter
  // cannot start the analysis.
  if (LagSpec.selected_count > 0) LagSpec.selected_count = 0;
  LagPanel.redraw[LAG_REDRAW_VARIABLES] = 1;
}

std::string_view check_lag_length(int16_t& lag) {
  if (lag < 1 || lag > MAX_LAG) {
    lag = 1;
    return TEXT_LAG_RANGE;
  }
  // With 45 cases, lag 20 passes because 40 is not below 40, and lag 21 is refused because 40 is
  // below 42.
  if (Session.case_count - CASES_BEYOND_LAGS < 2 * int32_t{lag}) {
    lag = 1;
    return TEXT_LAG_TOO_LONG;
  }
  // Keeps the order below the lag when the lag shrinks: order 3 survives lag 4 but becomes 0 at
  // lag 3.
  if (lag <= LagSpec.polynomial_order) LagSpec.polynomial_order = 0;
  return {};
}

std::string_view check_polynomial_order(int16_t& order) {
  // The order must stay below the lag, so lag 4 allows 0 to 3.
  if (order < 0 || order >= LagSpec.lag_length) {
    order = 0;
    return TEXT_ORDER_RANGE;
  }
  return {};
}

void print_lag_settings() {
  if (Session.output_mode < 2 || Session.report_style == 1) return;
  print_data_file_info();
  skip_print_lines(1);
  if (Session.input_file_state == INPUT_OPEN) {
    clear_print_line();
    put_print_text(1, 39, "VARIABLE  LIST and missing data values:");
    print_line();
    const std::array<int16_t, 2> numbers = LagArrays.variables;
    print_variable_list(2, numbers, LagPanel.data.names, LagPanel.data.missing);
    skip_print_lines(1);
  }
  print_selection_and_weight();
  clear_print_line();
  // Start and width are counted by hand to leave one blank between the pieces: 12 characters from
  // column 1 end at 12, and the next piece starts at 14.
  put_print_text(1, 12, "missing data");
  put_print_text(14, 8, "casewise");
  put_print_text(23, 7, "deleted");
  print_line();
  skip_print_lines(1);
}

int16_t show_lag_panel() {
  // An open file counts only as named on each entry, so Enter stays blocked until the state is
  // INPUT_OPEN again.
  if (Session.input_file_state == INPUT_OPEN) Session.input_file_state = INPUT_NAMED;
  HelpSelector.page = 1;
  Session.panel_cursor_row = LAG_PANEL_CURSOR_ROW;
  mark_all_fields();
  g_panel_lost = true;

  int16_t pending = 0;
  for (;;) {
    if (g_panel_lost)
      draw_whole_panel();
    else
      draw_fields();
    show_panel_hint(LAG_PANEL_HINT_ROW, 0);
    show_title_clock(2);

    // A key handed over by the data block is used up before the keyboard is read. It counts as an
    // ordinary key, except Esc, which gets kind 2 and leaves the panel.
    int16_t code = pending;
    int kind = 0;
    if (pending != 0) {
      pending = 0;
      if (code == 27) kind = 2;
    } else {
      kind = read_key_code(code);
    }
    if (kind == 2) return leave_panel();
    if (kind == 1) {
      if ((code >= SCAN_F1 && code <= SCAN_F10) || code == SCAN_PGDN)
        run_data_block(code, pending);
      else
        run_panel_menu(code, true, false);
      continue;
    }
    int item = 0;
    const bool ready = next_step_hint() == TEXT_HINT_CONTINUE;
    // Until everything is ready, Enter acts like space and runs the item under the cursor; with
    // the cursor on the first item it opens the variable selection.
    if (code == ' ' || (code == '\r' && !ready)) {
      item = LagPanel.menu_cursor;
    } else if (code == '\r') {
      return start_analysis();
    } else {
      item = run_panel_menu(downcase_char(static_cast<uint8_t>(code)), false, false);
    }
    if (item != 0) run_item(item);
  }
}

}  // namespace qex
