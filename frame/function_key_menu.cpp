/*
 * Runs a pop-up menu over the current screen, the view and DOS command dialogs it leads to, and a
 * separate listing of the macros. run_function_key_menu passes keys to the menu driver and hands
 * the chosen item to carry_out, which opens a dialog or steps a value. The output mode is a
 * working copy that takes effect when the menu closes, while the report style changes in Session
 * at once. Windows and saved screens form a stack, so each one opened here must be popped on every
 * path out.
 */
#include "frame/function_key_menu.h"

#include <algorithm>
#include <string>

#include "frame/child_programs.h"
#include "frame/dos_paths.h"
#include "frame/dos_primitives.h"
#include "frame/help_viewer.h"
#include "frame/input_boxes.h"
#include "frame/key_codes.h"
#include "frame/key_reader.h"
#include "frame/line_editor.h"
#include "frame/macro_files.h"
#include "frame/menu_driver.h"
#include "frame/option_flags.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "frame/window_stack.h"
#include "platform/cell_buffer.h"
#include "platform/console.h"
#include "services/analysis_helpers.h"
#include "services/data_file_dialogs.h"
#include "services/file_units.h"
#include "services/output_channel.h"
#include "services/variable_list.h"

namespace qex {

namespace {

// ---- The menu window ----

constexpr int MENU_COLUMN = 48;
constexpr int MENU_WIDTH = 32;
// Rows are counted from 0 at the top edge: items on 1 to 8, dividers and reminders on 9 to 21, the
// closing hint on 23.
constexpr int MENU_HEIGHT = 24;
constexpr int ITEM_COLUMN = 50;
constexpr int REMINDER_COLUMN = 50;
constexpr int OUTPUT_VALUE_COLUMN = 64, OUTPUT_VALUE_WIDTH = 8;
constexpr int STYLE_VALUE_COLUMN = 70, STYLE_VALUE_WIDTH = 7;

// An item's number is also its row below the window's top and, less 1, its index in the option and
// function-key tables. A new or moved item has to be changed in all of these together.
enum MenuItem : uint8_t {
  ITEM_VIEW = 1,
  ITEM_GRAPH,
  ITEM_OUTPUT,
  ITEM_REPORT_STYLE,
  ITEM_JOB_HEADER,
  ITEM_DOS_COMMAND,
  ITEM_HELP,
  ITEM_DATA_SPECS
};

// "OFF", "DISK", "PRINTER"; "BRIEF", "SHORT", "MEDIUM", "LONG".
constexpr std::array<uint8_t, 18> OUTPUT_MODE_TEXTS = {5,   8,   12,  19,  'O', 'F', 'F', 'D', 'I',
                                                       'S', 'K', 'P', 'R', 'I', 'N', 'T', 'E', 'R'};
constexpr std::array<uint8_t, 25> REPORT_STYLE_TEXTS = {6,   11,  16,  22,  26,  'B', 'R', 'I', 'E',
                                                        'F', 'S', 'H', 'O', 'R', 'T', 'M', 'E', 'D',
                                                        'I', 'U', 'M', 'L', 'O', 'N', 'G'};
// Seven characters, the width of the style field, so that it covers the style name it replaces.
constexpr std::string_view OUTPUT_OFF_STYLE = "  OFF  ";

struct Reminder {
  int offset;  // rows below the window's top row
  // The length of the key name that leads the text, such as 11 for "<Ctrl+Home>".
  int hot;
  std::string_view text;
};
constexpr std::array<Reminder, 9> REMINDERS = {{
    {10, 10, " 1*LEFT    - choose/select  "},
    {11, 10, " 1*RIGHT   - accept/<cr>/Yes"},
    {12, 10, "Left+Right - exit/<esc>/No  "},
    {13, 10, " 2*LEFT    - PgDn/window    "},
    {14, 10, " 2*RIGHT   - PgUp           "},
    {16, 11, "<Ctrl+Home> - record macro   "},
    {17, 11, "<Ctrl+End>  - review macros  "},
    {18, 11, "<Alt> Fx   - execute macro x "},
    {20, 21, "<Ctrl>C, <Ctrl+Break> - stop"},
}};
struct Section {
  int offset;
  int column;
  // An empty title leaves a plain divider, and the column is then not used.
  std::string_view title;
};
constexpr std::array<Section, 4> SECTIONS = {{
    {9, 59, " M O U S E "},
    {15, 58, " M A C R O S "},
    {19, 60, " S T O P "},
    {21, 0, ""},
}};
constexpr std::string_view CLOSE_HINT = " <cr>/<esc> ";
constexpr int CLOSE_HINT_COLUMN = 67;

void not_available() {
  const std::string_view text = message_text(MESSAGE_NOT_AVAILABLE);
  show_message_with_prompt(static_cast<int>(text.size()), text, 0);
}

void write_text(int row, int col, std::string_view text) {
  write_text_at(row, col, static_cast<int>(text.size()), text);
}

void draw_menu_window(int top) {
  open_clear_window(top, MENU_COLUMN, MENU_WIDTH, MENU_HEIGHT, FRAME_SINGLE);
  // The frame constants count from 1, the style table from 0.
  const auto& box = FrameStyles[FRAME_SINGLE - 1];
  for (const Section& s : SECTIONS) {
    draw_line_in_attr(box[6], box[1], box[7], top + s.offset, MENU_COLUMN, MENU_WIDTH,
                      ScreenAttributes.roles[ROLE_FRAME]);
    if (!s.title.empty()) {
      set_attr_frame();
      write_text(top + s.offset, s.column, s.title);
    }
  }
  set_attr_frame();
  write_text(top + MENU_HEIGHT - 1, CLOSE_HINT_COLUMN, CLOSE_HINT);
  for (const Reminder& r : REMINDERS)
    write_hot_text_at(top + r.offset, REMINDER_COLUMN, r.hot, static_cast<int>(r.text.size()), r.text);
  set_attr_normal();
}

// Kept apart from Session so that stepping through the output modes does not close and open a
// channel at every step; apply_output_mode does it once at the end.
struct MenuValues {
  int16_t output_mode = 1;
};

void show_menu_values(int top, const MenuValues& v) {
  write_choice_field(top + ITEM_OUTPUT, OUTPUT_VALUE_COLUMN, OUTPUT_VALUE_WIDTH, v.output_mode,
                     OUTPUT_MODE_TEXTS);
  // With output off no style applies, so the field says OFF, yet the style in Session is kept and
  // shows again when output is turned on.
  if (v.output_mode == 1) {
    set_attr_bright();
    write_text(top + ITEM_REPORT_STYLE, STYLE_VALUE_COLUMN, OUTPUT_OFF_STYLE);
    set_attr_normal();
  } else {
    // The clamp protects the text lookup from a stored style outside 1 to 4; Session itself is not
    // corrected.
    write_choice_field(top + ITEM_REPORT_STYLE, STYLE_VALUE_COLUMN, STYLE_VALUE_WIDTH,
                       std::clamp<int16_t>(Session.report_style, 1, 4), REPORT_STYLE_TEXTS);
  }
}

bool item_offered(int item) {
  // The range is tested first because item - 1 becomes an unsigned index, and item 0 would turn
  // into a huge one.
  if (item < 1 || item > FUNCTION_KEY_MENU_ITEM_COUNT) return false;
  const int option = FUNCTION_KEY_MENU_OPTIONS[static_cast<size_t>(item - 1)];
  // The menu's own option is off while it is open: help follows the help selector.
  if (item == ITEM_HELP) return OptionFlags.offered(option) || HelpSelector.page >= 0;
  return OptionFlags.offered(option);
}

void edit_job_header() {
  // The box edits a copy, and the session's line is replaced only on result 0; with any other
  // result it stays as it was.
  FixedText<80> edited = Session.job_header_line();
  const FixedText<40> no_file;
  if (ask_file_header(get_row_from_bottom(4), Session.job_header_line(), edited, no_file) == 0)
    Session.job_header_line() = edited;
}

void review_data_specs() {
  // The option is cleared while the list is open and set to offered afterwards, whatever it held
  // before. The menu can only get here while it is offered.
  OptionFlags.option(OPTION_NAME_REVIEW) = 0;
  review_variable_list();
  OptionFlags.option(OPTION_NAME_REVIEW) = OPTION_OFFERED;
}

void carry_out(uint8_t item, MenuValues& v) {
  // One test ahead of the switch covers function keys and the space bar alike, so the cases need
  // no check of their own.
  if (!item_offered(item)) {
    not_available();
    return;
  }
  switch (item) {
    case ITEM_OUTPUT:
      // Steps 1, 2, 3 and back to 1: 3 % 3 + 1 gives 1.
      v.output_mode = static_cast<int16_t>(v.output_mode % 3 + 1);
      break;
    case ITEM_REPORT_STYLE:
      // With output off the style is locked and the key only sounds a warning; otherwise it steps
      // from 1 to 4 and round again, straight in Session.
      if (v.output_mode == 1)
        play_warning_sound();
      else
        Session.report_style = static_cast<int16_t>(Session.report_style % 4 + 1);
      break;
    case ITEM_JOB_HEADER:
      edit_job_header();
      break;
    case ITEM_VIEW:
      ask_file_to_view();
      break;
    case ITEM_GRAPH:
      call_graph_program();
      break;
    case ITEM_DOS_COMMAND: {
      std::array<uint8_t, DOS_COMMAND_TEXT> command;
      command.fill(' ');
      ask_dos_command(1, 2, command);
      break;
    }
    case ITEM_HELP:
      show_help(HelpSelector.page);
      break;
    case ITEM_DATA_SPECS:
      review_data_specs();
      break;
    default:
      break;
  }
}

// Closing: a new output mode closes the old mode's unit and opens the new channel.
void apply_output_mode(int16_t old_mode, int16_t new_mode) {
  if (new_mode == old_mode) return;
  // The old unit is chosen by the old mode, 2 for the disk file and 3 for the printer; mode 1 has
  // nothing to close.
  if (old_mode == 2) close_unit(UNIT_OUTPUT_FILE);
  if (old_mode == 3) close_unit(UNIT_PRINTER);
  // open_output_channel takes no argument, so the new mode has to be in Session before the call.
  Session.output_mode = new_mode;
  open_output_channel();
}

// ---- The macro review ----

constexpr int MACRO_COUNT = 10;
constexpr int MACRO_FIRST_ROW = 4;
constexpr int MACRO_LAST_PAGE_ROW = 23;
// The first piece stands behind the label, from column 15 to 77. Later pieces use the full line,
// 76 characters from column 3 to 78.
constexpr int MACRO_FIRST_PIECE = 63;
constexpr int MACRO_PIECE = 76;
constexpr std::string_view MACROS_TITLE = " MACROS ";
constexpr std::string_view MORE_PROMPT = " More ";
constexpr std::string_view ANY_KEY_PROMPT = " press any key ";
constexpr uint8_t LOWER_HALF_BLOCK = 0xDC;
constexpr uint8_t RULE_CHAR = 0xC4;

// The row itself may hold the rule drawn under the previous line, and the row below may hold text
// of the page before, so both are blanked ahead of the new line.
void clear_macro_rows(int row) {
  blank_columns_at(row, 2, 78);
  blank_columns_at(row + 1, 2, 78);
}

void write_bytes_at(int row, int col, std::span<const uint8_t> bytes) {
  write_text_at(row, col, static_cast<int>(bytes.size()),
                {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

// ---- The DOS command prompt and the file viewer ----

constexpr std::string_view DOS_PROMPT = "     Type DOS command";
constexpr int DOS_COMMAND_COLUMN = 5;
constexpr int DOS_KEYS_HINT_COLUMN = 41;
constexpr int VIEW_COLUMN = 35, VIEW_WIDTH = 45, VIEW_HINT_COLUMN = 51;
constexpr std::string_view VIEW_TITLE = " Enter file name to view ";
constexpr std::string_view VIEW_HINT = " F1-expand global file name ";
constexpr int FILE_NAME_LENGTH = 40;

void park_cursor() {
  set_cursor_pos(1, get_row_from_bottom(-1));
}

}  // namespace

// The viewer of the file's kind on a saved screen; a viewer that cannot be
// started says so.
void view_file(std::string_view name) {
  push_whole_screen();
  set_attr_value(0x07);
  const int result = run_file_viewer(name);
  set_attr_normal();
  // Keys left over from the viewer are dropped, so that they do not act on the dialog underneath.
  flush_key_input();
  pop_screen_window();
  // The message comes after the pop, so it appears over the restored screen and not over what the
  // viewer left.
  if (result == 1 || result < 0)
    show_message_text(static_cast<int>(VIEWER_NOT_LOADED.size()), VIEWER_NOT_LOADED);
}

// Builds a counted command tail in which the count includes its own byte. text_end is the position
// just behind the text, counted from 1: "DIR" with text_end 4 gives n = 3 and a first byte of 7,
// followed by "/c " and the three letters. Values outside the text are clamped, so an end of 1 or
// less gives an empty command.
DosCommandRecord build_dos_command(std::span<const uint8_t> text, int text_end) {
  DosCommandRecord record{};
  const int n = std::clamp(text_end - 1, 0, std::min<int>(DOS_COMMAND_TEXT, static_cast<int>(text.size())));
  record[0] = static_cast<uint8_t>(n + 4);
  record[1] = '/';
  record[2] = 'c';
  record[3] = ' ';
  std::copy_n(text.begin(), n, record.begin() + 4);
  return record;
}

void ask_dos_command(int16_t cursor, int16_t text_end, std::span<uint8_t> text) {
  const int last = get_row_from_bottom(0);
  const int row = last - 1;
  push_whole_screen();
  set_attr_normal();
  write_text(row, DOS_COMMAND_COLUMN - 1, ">");
  // The command and the end mark behind it.
  std::array<uint8_t, DOS_COMMAND_TEXT + 1> field;
  field.fill(' ');
  std::copy_n(text.begin(), std::min<size_t>(text.size(), DOS_COMMAND_TEXT), field.begin());
  const int result = edit_field_with_prompt(
      row, DOS_COMMAND_COLUMN, DOS_COMMAND_TEXT + 1, DOS_COMMAND_TEXT + 1, field, cursor, text_end, 0, "", 0,
      last, 1, DOS_PROMPT, static_cast<int>(DOS_PROMPT.size()), last, DOS_KEYS_HINT_COLUMN);
  // The edited text goes back to the caller even when the prompt is left without running the
  // command.
  std::copy_n(field.begin(), std::min<size_t>(text.size(), DOS_COMMAND_TEXT), text.begin());
  if (result == 0) {
    clear_to_bottom(row);
    set_cursor_pos(1, 1);
    set_attr_value(0x07);
    // While the command runs, SIGINT and SIGQUIT have the actions they had before the trap was
    // installed. The trap is set again before this program next waits for a key.
    remove_break_trap();
    const DosCommandRecord record = build_dos_command(field, text_end);
    // The first byte serves as the length of the span, which works because it counts itself.
    run_dos_command(std::span<const uint8_t>(record.data(), record[0]));
    install_break_trap();
    // The command's output stays on the terminal under the key prompt, as it
    // stayed on the screen of DOS; then the whole screen is drawn again.
    Console& c = console();
    if (c.has_backend()) c.backend().keep_child_output(c);
    set_attr_normal();
    // Without the flush, a key typed during the command would answer the prompt at once and its
    // output would vanish unread.
    flush_key_input();
    set_attr_highlight();
    write_text(last, 1, ANY_KEY_PROMPT);
    set_attr_normal();
    wait_for_key();
    clear_to_bottom(1);
    park_cursor();
    if (c.has_backend()) c.backend().repaint_all(c);
  }
  pop_screen_window();
}

void ask_file_to_view() {
  const int last = get_row_from_bottom(0);
  const int top = last - 23;
  std::array<uint8_t, FILE_NAME_LENGTH + 1> name;
  name.fill(' ');
  // An open input file is the likeliest choice; otherwise a pattern is offered, which F1 can
  // expand into a list.
  const std::string_view offered =
      Session.input_file_state == INPUT_OPEN ? Session.input_file_name.view() : std::string_view("*.QEX");
  std::copy_n(offered.begin(), std::min<size_t>(offered.size(), FILE_NAME_LENGTH), name.begin());

  open_clear_window(top, VIEW_COLUMN, VIEW_WIDTH, 3, FRAME_SINGLE);
  set_attr_highlight();
  write_text(top, VIEW_COLUMN + 2, VIEW_TITLE);
  write_text(top + 2, VIEW_HINT_COLUMN, VIEW_HINT);
  set_attr_normal();
  int16_t text_end = 1;
  // The first key typed replaces the name offered.
  int16_t mode = -1, cursor = 1;
  uint16_t key = 0;
  // F1 in the name lists the directory into it.
  int16_t* const outer = OptionFlags.file_name_marker;
  // Registering text_end is what lets the picker work on this field: pick_file_from_list does
  // nothing while the marker is null. The former marker is kept because another field may be
  // waiting beneath this dialog.
  OptionFlags.file_name_marker = &text_end;
  do {
    edit_text_field(mode, key, top + 1, VIEW_COLUMN + 2, name, FILE_NAME_LENGTH + 1, FILE_NAME_LENGTH + 1,
                    cursor, text_end);
  } while (key != EDIT_EXIT_ENTER && key != EDIT_EXIT_ESC);
  // The marker must not outlive this call, since it points at a local variable. It is put back
  // before the viewer starts.
  OptionFlags.file_name_marker = outer;
  if (key == EDIT_EXIT_ENTER) {
    // The name is passed with its blank padding but without the extra end position of the edit
    // field.
    view_file({reinterpret_cast<const char*>(name.data()), FILE_NAME_LENGTH});
  }
  pop_screen_window();
  park_cursor();
}

void run_function_key_menu() {
  // The option stays off until the last statement, so a return added in between would leave the
  // menu switched off for good.
  OptionFlags.option(OPTION_FUNCTION_KEY_MENU) = 0;
  MenuValues values;
  // The clamped value serves as both old and working mode. A stored 0 is therefore shown as 1, and
  // closing without a change leaves Session as it was.
  values.output_mode = std::clamp<int16_t>(Session.output_mode, 1, 3);
  const int16_t old_mode = values.output_mode;
  const int top = get_row_from_bottom(MENU_HEIGHT);
  // Read before the window is drawn, because drawing changes the attribute; it is put back after
  // the pop.
  const uint8_t attr = get_text_attr();
  draw_menu_window(top);

  const std::vector<uint8_t> menu = build_menu_template(
      top + 1, 1, {{ITEM_COLUMN, {FUNCTION_KEY_MENU_ITEMS.begin(), FUNCTION_KEY_MENU_ITEMS.end()}}});
  int rows = 0, cols = 0;
  const std::vector<uint8_t> grid = build_menu_grid(menu, rows, cols);
  int row = 1, col = 1, exit_code = 0;
  uint8_t item = 1;
  uint32_t marks = 0;
  int16_t key = 0;
  run_menu(MENU_SINGLE, 1, 0, key, row, col, rows, cols, 1, menu, grid, marks, item, exit_code);
  // The values lie on the rows of the menu's items, so they are written after the menu is shown,
  // here and at the end of each turn of the loop.
  show_menu_values(top, values);
  for (;;) {
    int16_t code = 0;
    const int kind = read_key_code(code);
    // Enter and kind 2 close the menu in the same way. There is no cancel, so a changed output
    // mode is applied with either.
    if (kind == 2 || (kind == 0 && code == 13)) break;
    if (kind == 1) {
      key = code;
      run_menu(MENU_SINGLE, 0, 1, key, row, col, rows, cols, 1, menu, grid, marks, item, exit_code);
      // A function key chooses its item and carries it out; the cursor keys only move.
      if (exit_code == MENU_STAY && code == menu_item_function_key(FUNCTION_KEY_MENU_ITEMS[item - 1u]))
        carry_out(item, values);
    } else if (code == ' ') {
      carry_out(item, values);
    } else {
      // Other keys skip the redraw below, as nothing on the screen has changed.
      continue;
    }
    run_menu(MENU_SINGLE, 1, 0, key, row, col, rows, cols, 1, menu, grid, marks, item, exit_code);
    show_menu_values(top, values);
  }
  // The mode found at the start is compared with the final one, so stepping right round to the
  // first mode again leaves the open channel alone.
  apply_output_mode(old_mode, values.output_mode);
  pop_screen_window();
  set_attr_value(attr);
  OptionFlags.option(OPTION_FUNCTION_KEY_MENU) = OPTION_OFFERED;
}

void review_macros() {
  const int last = get_row_from_bottom(0);
  open_clear_window(1, 1, SCREEN_COLUMNS, last, FRAME_SINGLE);
  set_attr_highlight();
  write_text(1, 37, MACROS_TITLE);
  set_attr_normal();
  // One above the first row, because the row is raised before a line is written.
  int row = MACRO_FIRST_ROW - 1;
  bool paging = false;
  // After the first page a rule under the newest line shows where the new lines end.
  auto mark_newest = [&] {
    if (paging)
      draw_line_in_attr(RULE_CHAR, RULE_CHAR, RULE_CHAR, row + 1, 3, MACRO_PIECE,
                        ScreenAttributes.roles[ROLE_FRAME]);
  };
  auto next_row = [&](int col, std::span<const uint8_t> bytes) {
    ++row;
    clear_macro_rows(row);
    set_attr_normal();
    write_bytes_at(row, col, bytes);
    mark_newest();
  };
  for (int n = 1; n <= MACRO_COUNT; ++n) {
    ++row;
    clear_macro_rows(row);
    set_attr_normal();
    std::string label = "<Alt> F" + std::to_string(n);
    write_text(row, 3, label);
    write_text(row, 13, "= ");
    const int handle = open_dos_file_read(macro_file_name(n, ".mac"));
    if (handle < 0) {
      // A macro that cannot be opened is listed as not defined, and its error is cleared so that
      // later code does not take it for a real failure.
      DosError.code = 0;
      const std::string undefined = std::string(3, static_cast<char>(LOWER_HALF_BLOCK)) + " not defined " +
                                    std::string(3, static_cast<char>(LOWER_HALF_BLOCK));
      write_text(row, 15, undefined);
      mark_newest();
      continue;
    }
    std::array<uint8_t, MACRO_PIECE> piece{};
    int32_t position = 0;
    int got = std::max(0, read_file_bytes(handle, position, std::span(piece).first(MACRO_FIRST_PIECE)));
    write_bytes_at(row, 15, std::span(piece).first(static_cast<size_t>(got)));
    mark_newest();
    position += got;
    int full = MACRO_FIRST_PIECE;
    // A piece that fills its line may have more behind it, while a shorter one ends the file. With
    // 100 bytes the pieces are 63 and 37, and 37 differs from the 76 asked for, so the loop stops.
    while (got == full) {
      full = MACRO_PIECE;
      got = std::max(0, read_file_bytes(handle, position, piece));
      // A file that ends exactly with a full line gets here: 139 bytes give 63, 76 and then 0.
      // Leaving before the page test avoids an empty line and a needless stop.
      if (got == 0) break;
      position += got;
      // A full page waits for a key, then writing goes on from the top row over the old page, and
      // from now on the rule marks where the new text ends.
      if (row >= MACRO_LAST_PAGE_ROW) {
        set_attr_highlight();
        write_text(last, 1, MORE_PROMPT);
        set_attr_normal();
        uint16_t word = 0;
        read_key_raw(word);
        blank_columns_at(last, 1, static_cast<int>(MORE_PROMPT.size()));
        row = MACRO_FIRST_ROW - 1;
        paging = true;
      }
      next_row(3, std::span(piece).first(static_cast<size_t>(got)));
    }
    close_dos_file(handle);
    // Cleared after the close, so that an error from reading or closing one macro file does not
    // outlast its listing.
    DosError.code = 0;
  }
  set_attr_highlight();
  write_text(last, 1, ANY_KEY_PROMPT);
  set_attr_normal();
  wait_for_key();
  pop_screen_window();
}

}  // namespace qex
