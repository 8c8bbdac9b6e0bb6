/*
 * Lets the user switch the case selection on or off from the start panel and type a condition at
 * the bottom of the screen. toggle_case_selection asks for the source; the edit choice goes to
 * run_condition_editor, which alternates between the text field and compile_condition_text until a
 * condition compiles and is confirmed, or is abandoned. One signed index carries both help lines
 * and errors between these steps. The result comes back in SelectionCondition.unsaved, which the
 * toggle reads to decide whether the selection becomes active.
 */
#include "services/condition_editor.h"

#include <array>
#include <string>
#include <vector>

#include "frame/key_codes.h"
#include "frame/key_reader.h"
#include "frame/line_editor.h"
#include "frame/menu_driver.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/text_helpers.h"
#include "frame/variable_window.h"
#include "frame/video.h"
#include "frame/window_stack.h"
#include "services/condition_compiler.h"
#include "services/condition_file.h"
#include "services/data_file_dialogs.h"
#include "services/file_kind_table.h"
#include "services/selection_condition.h"

namespace qex {

namespace {

constexpr std::array<std::string_view, CONDITION_HELP_LINES> kHelpLines = {
    "Type CASE SELECTION CONDITION.  <cr>-accept condition  <esc>-abandon",
    "Example 1: V1=0 OR V1=1     Example 2: (V1=0 OR V2='Yes') AND V12=V1",
    "Variables are denoted by their number, preceded with letter V (or v)",
    "V0 is case number, constants are denoted as usual with decimal point",
    "Relations are: =  #  <  >  <=  >=, instead of # you can use <> or ><",
    "Logical operators:  NOT  AND  OR     instead you can use  ~  &  !   ",
    "You can use brackets. To edit use cursor keys Left, Right, Home, End",
    "Del and Bksp delete one character, Ctrl/Bksp deletes entire line    ",
};
// show_condition_help writes CONDITION_HELP_LENGTH characters whatever line it picks, so a help
// line of another length must stop the build.
static_assert([] {
  for (std::string_view line : kHelpLines)
    if (line.size() != CONDITION_HELP_LENGTH) return false;
  return true;
}());

// Function keys leave the text field with the scan code in the high byte and zero in the low one:
// 66 * 256 = 16896 for F8.
constexpr uint16_t EXIT_F8 = 66 * 256;
constexpr uint16_t EXIT_F9 = SCAN_F9 * 256;

// The selection state words of the settings.
constexpr int16_t SELECTION_OFF = 2;
constexpr int16_t SELECTION_ON = 3;

// The view points into the caller's buffer and is clipped to it: from 60 and n 60 on a text of 100
// bytes give 40 bytes. The start is tested first because the unsigned subtraction would wrap for a
// start beyond the end.
std::string_view part(std::span<const uint8_t> text, size_t from, size_t n) {
  if (from >= text.size()) return {};
  n = std::min(n, text.size() - from);
  return {reinterpret_cast<const char*>(text.data()) + from, n};
}

// The two items of the switch's menu: 0 Esc, 1 edit, 2 load.
int choose_selection_source(int row) {
  const std::vector<uint8_t> menu =
      build_menu_template(row, 1, {{20, {"e - enter Edit"}}, {38, {"l - Load from a file"}}});
  int rows = 0, cols = 0;
  const std::vector<uint8_t> grid = build_menu_grid(menu, rows, cols);
  int grid_row = 1, grid_col = 1, exit_code = 0;
  uint8_t item = 1;
  uint32_t marks = 0;
  int16_t key = 0;
  run_menu(MENU_SINGLE, 1, 0, key, grid_row, grid_col, rows, cols, 0, menu, grid, marks, item, exit_code);
  for (;;) {
    int16_t code = 0;
    const int kind = read_key_code(code);
    if (kind == 2) return 0;
    // Enter and blank take the item the cursor is on, which run_menu keeps in item from call to
    // call.
    if (kind == 0 && (code == 13 || code == ' ')) return item;
    // Letters are lowered so that E and L match the hot letters e and l of the menu; other key
    // codes pass unchanged.
    key = kind == 0 ? static_cast<int16_t>(downcase_char(static_cast<uint8_t>(code))) : code;
    run_menu(MENU_SINGLE, 0, kind == 1 ? 1 : 0, key, grid_row, grid_col, rows, cols, 0, menu, grid, marks,
             item, exit_code);
    // A hot letter takes its item at once; the cursor keys only move.
    if (kind == 0 && exit_code == MENU_STAY) return item;
  }
}

}  // namespace

std::string_view condition_help_line(int n) {
  if (n < 1 || n > CONDITION_HELP_LINES) return {};
  return kHelpLines[static_cast<size_t>(n - 1)];
}

void show_condition_keys(int row) {
  set_text_pos(row, 2);
  write_hot_text(2, 19, "F8 - (in/exclude)  ");
  write_hot_text(2, 11, "F9 - help  ");
  write_hot_text(3, 22, "F10 - review var.names");
  set_attr_normal();
}

// Both labels are 13 characters long, so after F8 one covers the other completely and the frame
// line needs no redrawing.
void show_include_label(int row, uint8_t include) {
  set_attr_highlight();
  write_text_at(row, 4, 13, include != 0 ? " INCLUDE if: " : " exclude IF: ");
  set_attr_normal();
}

// Help wraps round: index 7 shows the last line and leaves 0. A help line of 68 characters and the
// 12 of the F1 hint add up to 80. A negative index is left as it is, so the caller can still tell
// that an error is showing.
void show_condition_help(int16_t& index) {
  const int row = get_row_from_bottom(0);
  clear_bottom_line();
  if (index >= 0) {
    const int line = index % CONDITION_HELP_LINES;
    set_attr_normal();
    write_text_at(row, 1, CONDITION_HELP_LENGTH, kHelpLines[static_cast<size_t>(line)]);
    put_text(12, "   [F1-more]");
    index = static_cast<int16_t>((line + 1) % CONDITION_HELP_LINES);
    return;
  }
  // A 30-character error text with its two blanks takes columns 1 to 32, clear of the hint that
  // starts at column 47.
  std::string text = " ";
  text += condition_error_text(-index);
  text += ' ';
  set_attr_highlight();
  write_text_at(row, 1, static_cast<int>(text.size()), text);
  set_attr_normal();
  write_text_at(row, 47, 35, "edit logical expression or ESCape  ");
}

void edit_condition_text(uint8_t& include, uint8_t& accepted, int16_t& index, std::span<const uint8_t> names,
                         int16_t variables, std::span<uint8_t> text, int field_length, int16_t& text_end,
                         int16_t& cursor, int row_width) {
  // The layout counts up from the bottom row. If that is row 25, the keys are on 20, the frame on
  // 21 to 24, the text on 22 and 23 and the help on 25.
  const int rows = get_row_from_bottom(0);
  clear_to_bottom(rows - 5);
  show_condition_keys(rows - 5);
  set_attr_frame();
  draw_frame(rows - 4, 1, 80, 4, FRAME_SINGLE);
  set_attr_bright();
  const auto w = static_cast<size_t>(row_width);
  write_text_at(rows - 3, 3, row_width, part(text, 0, w));
  write_text_at(rows - 2, 3, row_width, part(text, w, w));
  set_attr_normal();
  show_include_label(rows - 4, include);
  show_condition_help(index);

  int16_t mode = -1;
  // Only Esc and Enter leave the loop; after another key the field is entered again with the text,
  // cursor and text_end as the last call left them.
  for (;;) {
    uint16_t exit_key = 0;
    edit_text_field(mode, exit_key, rows - 3, 3, text, field_length, row_width, cursor, text_end);
    mode = 1;
    switch (exit_key) {
      case EDIT_EXIT_ESC:
        accepted = 0;
        return;
      case EDIT_EXIT_ENTER:
        accepted = 1;
        return;
      case EXIT_F8:
        include = include != 0 ? 0 : 1;
        show_include_label(rows - 4, include);
        break;
      case EDIT_EXIT_F1:
      case EXIT_F9:
        // After an error the first F1 or F9 starts at the first help line, since a negative index
        // would show the error again.
        if (index < 0) index = 0;
        show_condition_help(index);
        break;
      case EDIT_EXIT_F10:
        // The window ends at rows - 6, just above the key line, so the editor stays visible.
        show_variable_names(1, rows - 6, names, variables, 0);
        break;
      default:
        break;
    }
  }
}

void run_condition_editor(int16_t variables, std::span<const uint8_t> names) {
  SelectionConditionRecord& c = SelectionCondition;
  int16_t position = 1;
  if (c.verified_mark == CONDITION_NOT_VERIFIED) {
    // A text this program has not compiled: compiled without the editor.
    c.verified_mark = ' ';
    // A failed compile leaves the record unchanged, so the old code has to be cleared here. With
    // unsaved 0 the toggle then switches the selection off.
    if (compile_condition_text(c, variables, position) != 0) {
      clear_condition_code(c);
      c.unsaved = 0;
    }
    return;
  }

  int16_t index = 0, cursor = 1;
  // The editor opens with the error of the text it is given, if any; a blank
  // text has none and opens with the help.
  if (!c.text.blank()) {
    const int16_t error = compile_condition_text(c, variables, position);
    if (error != 0) {
      // The error is stored negated, so error 8 becomes index -8 and show_condition_help prints
      // its text.
      index = static_cast<int16_t>(-error);
      cursor = position;
    }
  }
  int16_t text_end = condition_text_end(c.text.view());
  for (;;) {
    uint8_t accepted = 0;
    // The include flag and the text are edited in the record itself, so Esc cannot bring back what
    // was there before.
    edit_condition_text(c.include, accepted, index, names, variables, as_field(c.text.chars),
                        CONDITION_TEXT_LENGTH, text_end, cursor, CONDITION_LINE_LENGTH);
    if (accepted == 0) {
      clear_condition_code(c);
      c.unsaved = 0;
      return;
    }
    const int16_t error = compile_condition_text(c, variables, position);
    if (error != 0) {
      index = static_cast<int16_t>(-error);
      cursor = position;
      continue;
    }
    // An answer of 0 confirms the condition. Any other reopens the editor on the same text with
    // the cursor at its start.
    if (ask_ok(get_row_from_bottom(0)) == 0) {
      c.unsaved = 1;
      return;
    }
    cursor = 1;
  }
}

void toggle_case_selection(int row, std::span<const uint8_t> names, uint8_t& panel_changed,
                           uint8_t& condition_changed) {
  panel_changed = 0;
  condition_changed = 0;
  // This must come before selection_active is cleared below, and before a new edit or load
  // overwrites the unsaved condition.
  if (Session.selection_active != 0 && SelectionCondition.unsaved != 0) offer_condition_save();

  const bool switching_on = Session.condition_file_state != SELECTION_ON;
  Session.condition_file_state = switching_on ? SELECTION_ON : SELECTION_OFF;
  // The selection stays inactive while the user chooses; it is set again only when a condition was
  // accepted or a file selected.
  Session.selection_active = 0;
  panel_changed = 1;
  if (!switching_on) return;

  clear_rows(row, 1);
  set_attr_highlight();
  write_text_at(row, 1, 17, " CASE SELECTION: ");
  set_attr_normal();
  const int choice = choose_selection_source(row);
  if (choice == 1) {
    push_whole_screen();
    const int rows = get_row_from_bottom(0);
    show_variable_names(1, rows - 6, names, Session.variable_count, 1);
    run_condition_editor(Session.variable_count, names);
    pop_screen_window();
    // The editor returns no value: unsaved is nonzero after an accepted condition and 0 after an
    // abandoned one, which puts the state back to off.
    if (SelectionCondition.unsaved != 0) {
      Session.selection_active = 1;
      condition_changed = 1;
    } else {
      Session.condition_file_state = SELECTION_OFF;
    }
  } else if (choice == 2) {
    Session.condition_file_name = FixedText<40>("noname");
    FixedText<80> header;
    FixedText<40> name = Session.condition_file_name;
    if (select_data_file(header, name, FILE_KIND_CONDITION, row, UNIT_CONDITION_FILE, 0) == 0)
      Session.selection_active = 1;
    else
      Session.condition_file_state = SELECTION_OFF;
  } else {
    Session.condition_file_state = SELECTION_OFF;
  }
}

}  // namespace qex
