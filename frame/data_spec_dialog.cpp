#include "frame/data_spec_dialog.h"

#include <algorithm>
#include <array>
#include <string>

#include "frame/dos_primitives.h"
#include "frame/input_boxes.h"
#include "frame/key_codes.h"
#include "frame/key_reader.h"
#include "frame/line_editor.h"
#include "frame/menu_driver.h"
#include "frame/option_flags.h"
#include "frame/panel_status.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/text_helpers.h"
#include "frame/video.h"
#include "platform/bytes.h"
#include "services/case_weight.h"
#include "services/condition_editor.h"
#include "services/condition_file.h"
#include "services/data_file.h"
#include "services/data_file_dialogs.h"
#include "services/file_kind_table.h"
#include "services/file_names.h"
#include "services/file_units.h"
#include "services/output_channel.h"
#include "services/report_headings.h"
#include "services/selection_condition.h"

namespace qex {

namespace {

// Where the block's texts stand, from its row.
constexpr int NAME_COLUMN = 19;
constexpr int NAME_LINE_LAST_COLUMN = 77;
constexpr int WEIGHT_COLUMN = 17;
constexpr int OUTPUT_COLUMN = 48;
constexpr int OUTPUT_WIDTH = 5;
constexpr int SELECTION_COLUMN = 73;
constexpr int SELECTION_WIDTH = 4;
constexpr int HEADER_ROW_OFFSET = 3;
// The case and variable counts and the precision suffix fill the last 16
// columns of the header line; a name of 40 characters reaches into them, and
// the counts then go to the row of the header text.
constexpr int COUNTS_COLUMN = 65;
constexpr int LONG_NAME = 40;
constexpr int HINT_COLUMN = 50;
constexpr int HINT_WIDTH = 30;
constexpr uint8_t DOUBLE_HORIZONTAL = 0xCD;

// The name is edited in the file line; its prompt stands below it, beside the
// editor's key hint.
constexpr int NAME_FIELD = FILE_NAME_FIELD;
constexpr int PROMPT_BLANK_WIDTH = 55;
constexpr std::string_view NAME_PROMPT = "Enter DATA file name  ";
constexpr int KEYS_HINT_COLUMN = 41;
constexpr int FILE_NAME_HINT = 1;

constexpr std::string_view DATA_KEYWORD = " DATA   ";
constexpr std::string_view NO_NAME = "NONAME";
constexpr int NO_DATA_FILE_MESSAGE = 7;
constexpr int RAW_DATA_RECORDS = 5;
constexpr int MATRIX_RECORDS = 2;

// Choice tables of the output and selection fields: offset bytes, then the
// texts one after the other.
constexpr std::array<uint8_t, 13> OUTPUT_CHOICES = {5,   8,   12,  14,  'O', 'F', 'F',
                                                    'D', 'I', 'S', 'K', 'O', 'N'};
constexpr std::array<uint8_t, 12> SELECTION_CHOICES = {5, 8, 11, 13, 'o', 'f', 'f', 'O', 'F', 'F', 'O', 'N'};

bool matrix_input() {
  return Session.request_word == MATRIX_REQUEST_MARK;
}

// The names of the file in use, as many as it has.
std::span<const uint8_t> name_table(const DataSpecArrays& arrays) {
  const size_t n = static_cast<size_t>(std::clamp<int>(Session.variable_count, 0, MAX_FILE_VARIABLES)) *
                   VARIABLE_NAME_SIZE;
  return std::span<const uint8_t>(arrays.names).first(std::min(n, arrays.names.size()));
}

// The strip's fields that can be reached: weighting and selecting cases make
// no sense for a stored matrix.
int status_flags() {
  return matrix_input() ? PANEL_STATUS_DATA_FILE
                        : PANEL_STATUS_DATA_FILE | PANEL_STATUS_WEIGHT | PANEL_STATUS_SELECTION;
}

void draw_strip(int row, uint8_t item) {
  int16_t key = 0;
  int grid_row = 1, grid_col = 1, exit_code = 0;
  show_panel_status(status_flags(), 1, 0, key, row, grid_row, grid_col, item, exit_code);
}

// The condition in force came from a condition file (not typed, and not the
// temporary condition of another program): its file is shown in place of
// the plain "ON".
bool condition_from_file() {
  return Session.condition_file_state == CONDITION_IN_USE && Session.selection_active != 0 &&
         SelectionCondition.unsaved == 0 && !Session.condition_file_name.blank();
}

std::string_view file_extension(std::string_view name) {
  const size_t slash = name.find_last_of("/\\:");
  const size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return name.substr(dot + 1, 3);
}

// ---- The items ----

// Closes the data file in use; whatever depended on it goes with it.
void close_data_file() {
  close_unit(Session.data_unit);
  Session.input_file_state = INPUT_NONE;
  WeightSpec.on = 0;
  disable_review_key();
  if (Session.selection_active != 0) offer_condition_save();
  Session.condition_file_state = CONDITION_NAMED;
  Session.selection_active = 0;
}

void ask_data_file_name(int row) {
  blank_columns_at(row + 1, NAME_COLUMN, PROMPT_BLANK_WIDTH);
  clear_to_bottom(row + 2);
  std::array<char, NAME_FIELD> field;
  field.fill(' ');
  std::copy_n(Session.input_file_name.chars.begin(), FILE_NAME_LENGTH, field.begin());
  int16_t text_end = static_cast<int16_t>(Session.input_file_name.trimmed().size() + 1);
  int16_t cursor = 1;
  // F1 in the key reader lists the directory into this field.
  OptionFlags.file_name_marker = &text_end;
  show_hint_line(FILE_NAME_HINT);
  const int result = edit_field_with_prompt(row, NAME_COLUMN, NAME_FIELD, NAME_FIELD, as_field(field), cursor,
                                            text_end, 0, "", 0, row + 1, NAME_COLUMN, NAME_PROMPT,
                                            static_cast<int>(NAME_PROMPT.size()), row + 1, KEYS_HINT_COLUMN);
  OptionFlags.file_name_marker = nullptr;
  if (result == 0 && check_file_name(std::span<char>(field).first(FILE_NAME_LENGTH)) == 0) {
    Session.input_file_name.assign(std::string_view(field.data(), FILE_NAME_LENGTH));
    Session.input_file_state = INPUT_NAMED;
  }
  clear_bottom_line();
}

void refuse_without_data_file(int row) {
  play_warning_sound();
  show_numbered_message(NO_DATA_FILE_MESSAGE);
  clear_to_bottom(row + HEADER_ROW_OFFSET);
}

void next_output_mode() {
  const int16_t mode = Session.output_mode;
  if (mode == 2) close_unit(UNIT_OUTPUT_FILE);
  if (mode == 3) close_unit(UNIT_PRINTER);
  Session.output_mode = static_cast<int16_t>(mode % 3 + 1);
}

// Runs an item; returns 1 when it closed the data file.
int run_item(int row, uint8_t item, const DataSpecArrays& arrays, uint8_t& condition_changed) {
  int closed = 0;
  switch (item) {
    case PANEL_ITEM_DATA_FILE:
      if (Session.input_file_state == INPUT_OPEN) {
        close_data_file();
        closed = 1;
      }
      if (Session.input_file_state == INPUT_NONE) ask_data_file_name(row);
      break;
    case PANEL_ITEM_WEIGHT:
      if (Session.input_file_state < INPUT_OPEN)
        refuse_without_data_file(row);
      else
        toggle_case_weights(name_table(arrays), row + 1, WEIGHT_COLUMN);
      break;
    case PANEL_ITEM_PRINTER:
      next_output_mode();
      break;
    case PANEL_ITEM_SELECTION:
      if (Session.input_file_state < INPUT_OPEN) {
        refuse_without_data_file(row);
      } else {
        uint8_t panel_changed = 0;
        toggle_case_selection(row + HEADER_ROW_OFFSET, name_table(arrays), panel_changed, condition_changed);
      }
      break;
    default:
      break;
  }
  return closed;
}

// ---- The refresh ----

// Opens the named input file as the data in use.  1 opened, 0 refused.
int open_input_file(int row, const DataSpecArrays& arrays) {
  const bool matrix = matrix_input();
  HeaderRecordBuffers records{};
  records[0] = arrays.info;
  records[1] = arrays.header;
  if (!matrix) {
    records[2] = arrays.names;
    records[3] = arrays.formats;
    records[4] = arrays.missing;
  }
  std::fill(arrays.header.begin(), arrays.header.end(), ' ');
  std::array<int16_t, MAX_HEADER_RECORDS> directory{};
  int32_t cases = 0;
  int16_t variables = 0, extension_pos = 0;
  int16_t record_count = matrix ? MATRIX_RECORDS : RAW_DATA_RECORDS;
  if (open_data_file(0, row + HEADER_ROW_OFFSET, 2, UNIT_DATA, matrix ? KIND_MATRIX : KIND_RAW_DATA, cases,
                     variables, Session.input_file_name.view(), extension_pos, record_count, directory,
                     records) != 0)
    return 0;

  Session.data_unit = UNIT_DATA;
  Session.case_count = cases;
  Session.variable_count = variables;
  const std::string_view header(reinterpret_cast<const char*>(arrays.header.data()), arrays.header.size());
  if (matrix)
    Session.matrix_file_header.assign(header);
  else
    Session.data_file_header.assign(header);
  // A weight variable carried over from an earlier file must exist in this
  // one, and is shown by its name here.
  if (WeightSpec.variable < 1 || WeightSpec.variable > variables) WeightSpec.on = 0;
  const size_t at = static_cast<size_t>(std::max<int>(WeightSpec.variable - 1, 0)) * VARIABLE_NAME_SIZE;
  if (WeightSpec.on && !matrix && at + VARIABLE_NAME_SIZE <= arrays.names.size())
    WeightSpec.name.assign(
        std::string_view(reinterpret_cast<const char*>(arrays.names.data()) + at, VARIABLE_NAME_SIZE));
  return 1;
}

// A condition to be used (carried over from the previous program) but not
// loaded yet is loaded from its file.  The stored text is compiled against the
// data file, so that file must be open by now.
void load_pending_condition(int row) {
  if (Session.condition_file_state != CONDITION_IN_USE || Session.selection_active != 0) return;
  if (Session.input_file_state != INPUT_OPEN || matrix_input()) {
    Session.condition_file_state = CONDITION_NAMED;
    return;
  }
  FixedText<80> header;
  FixedText<40> name = Session.condition_file_name;
  const int result =
      select_data_file(header, name, FILE_KIND_CONDITION, row + HEADER_ROW_OFFSET, UNIT_CONDITION_FILE, 1);
  if (result == 0)
    Session.selection_active = 1;
  else
    Session.condition_file_state = CONDITION_NAMED;
}

void show_selection_field(int row) {
  if (condition_from_file()) {
    std::string text = " ";
    text += file_extension(Session.condition_file_name.trimmed());
    set_attr_bright();
    write_text_at(row + 1, SELECTION_COLUMN, SELECTION_WIDTH, text);
    set_attr_normal();
  } else {
    write_choice_field(row + 1, SELECTION_COLUMN, SELECTION_WIDTH,
                       std::clamp<int>(Session.condition_file_state, 1, 3), SELECTION_CHOICES);
  }
}

void show_file_line(int row) {
  blank_columns_at(row, NAME_COLUMN, NAME_LINE_LAST_COLUMN - NAME_COLUMN + 1);
  const std::string_view name = Session.input_file_name.trimmed();
  std::string table;
  table += static_cast<char>(4);
  table += static_cast<char>(4 + NO_NAME.size());
  table += static_cast<char>(4 + NO_NAME.size() + name.size());
  table += NO_NAME;
  table += name;
  const int k = Session.input_file_state >= INPUT_NAMED && !name.empty() ? 2 : 1;
  // The choice field begins with a blank: the name itself starts in the name column.
  write_choice_field(row, NAME_COLUMN - 1, 1, k,
                     std::span(reinterpret_cast<const uint8_t*>(table.data()), table.size()));
}

void show_header_line(int row) {
  const int at = row + HEADER_ROW_OFFSET;
  if (condition_from_file()) {
    const FileKindEntry& k = FileKindTable.kind(FILE_KIND_CONDITION);
    show_file_header_line(at, k.keyword, Session.condition_file_name.view(),
                          Session.condition_file_header.view());
  } else {
    show_file_header_line(at, DATA_KEYWORD, Session.input_file_name.view(), Session.data_file_header.view());
  }
  const std::string_view shown =
      condition_from_file() ? Session.condition_file_name.trimmed() : Session.input_file_name.trimmed();
  set_text_pos(shown.size() >= LONG_NAME ? at + 1 : at, COUNTS_COLUMN);
  show_case_var_counts(Session.case_count, Session.variable_count);
  write_code_suffix(DataFileLayout.value_size);
}

// Shows what is in force, loading and opening what has been named.  opened:
// a data file was opened now.
void refresh_block(int row, const DataSpecArrays& arrays, uint8_t& condition_changed, int& result,
                   bool& opened) {
  opened = false;
  write_choice_field(row + 1, OUTPUT_COLUMN, OUTPUT_WIDTH, Session.output_mode, OUTPUT_CHOICES);

  if (Session.input_file_state == INPUT_NAMED) {
    if (open_input_file(row, arrays) == 1) {
      Session.input_file_state = INPUT_OPEN;
      Session.condition_file_state = std::max(Session.condition_file_state, CONDITION_NAMED);
      result = 1;
      opened = true;
    } else {
      Session.input_file_state = INPUT_NONE;
      clear_to_bottom(row + HEADER_ROW_OFFSET);
    }
  }
  load_pending_condition(row);
  // A condition just typed is offered for saving first, so that the field
  // shows where it went.
  if (condition_changed != 0) {
    condition_changed = 0;
    offer_condition_save();
  }
  show_selection_field(row);

  show_file_line(row);
  put_weight_status(row + 1, WEIGHT_COLUMN, 0);
  if (Session.input_file_state == INPUT_OPEN && !matrix_input()) show_header_line(row);
}

void leave_block(int row) {
  set_attr_frame();
  draw_frame(row - 1, 1, 80, 4, FRAME_DOUBLE);
  draw_strip(row, 0);
  show_selection_field(row);
  Session.selection_active = Session.condition_file_state == CONDITION_IN_USE ? 1 : 0;
}

bool is_panel_letter(int16_t code, std::string_view letters) {
  if (code <= 0 || code > 255) return false;
  const char c = static_cast<char>(downcase_char(static_cast<uint8_t>(code)));
  if (c < 'a' || c > 'z') return false;
  for (char l : letters)
    if (static_cast<char>(downcase_char(static_cast<uint8_t>(l))) == c) return true;
  return false;
}

}  // namespace

int peek_value_size(int16_t& value_size) {
  // The data unit already holds a file: its own layout knows.
  if (FileUnits.handle(UNIT_DATA) > 0) {
    value_size = unit_layout(UNIT_DATA).value_size == 8 ? 8 : 4;
    return 0;
  }
  DosError.code = 0;
  open_unit_file(UNIT_DATA, Session.input_file_name.view());
  const int handle = FileUnits.handle(UNIT_DATA);
  if (handle <= 0 || DosError.code != 0) {
    close_unit(UNIT_DATA);
    DosError.code = 0;
    return 1;
  }
  std::array<uint8_t, PREAMBLE_VALUE_SIZE + 4> head{};
  const int32_t got = read_file_bytes(handle, 0, head);
  const bool read = got == static_cast<int32_t>(head.size()) && DosError.code == 0;
  close_unit(UNIT_DATA);
  DosError.code = 0;
  if (!read) return 1;
  value_size = get_i32(head, PREAMBLE_VALUE_SIZE) == 8 ? 8 : 4;
  return 0;
}

int show_data_specs(int row, const DataSpecArrays& arrays) {
  int result = 0;
  uint8_t condition_changed = 0;
  bool opened = false;
  refresh_block(row, arrays, condition_changed, result, opened);
  leave_block(row);
  return result;
}

int edit_data_specs(int row, uint8_t direct_entry, uint8_t key_pending, DataSpecCursor& cursor,
                    const DataSpecArrays& arrays, std::string_view panel_letters) {
  int result = 0;
  uint8_t condition_changed = 0;
  if (key_pending == 0 && direct_entry == 0) {
    show_panel_hint(row - 1, 1);
    set_attr_frame();
    draw_horizontal_line(DOUBLE_HORIZONTAL, DOUBLE_HORIZONTAL, DOUBLE_HORIZONTAL, row - 2, HINT_COLUMN,
                         HINT_WIDTH);
    set_attr_normal();
  }

  bool pending = key_pending != 0;
  int16_t key = LastKey.code;
  uint8_t act = 0;
  if (direct_entry != 0) {
    cursor = DataSpecCursor{};
    act = PANEL_ITEM_DATA_FILE;
    pending = false;
  }

  for (;;) {
    if (pending) {
      pending = false;
      int exit_code = 0;
      const int16_t driven = key;
      show_panel_status(status_flags(), 0, 1, key, row, cursor.grid_row, cursor.grid_col, cursor.item,
                        exit_code);
      // A function key takes its item at once; the cursor keys only move.
      if (exit_code == MENU_STAY && driven >= SCAN_F1 && driven <= SCAN_F10) act = cursor.item;
    } else {
      draw_strip(row, cursor.item);
    }
    if (act != 0) {
      if (run_item(row, act, arrays, condition_changed) == 1) result = 1;
      act = 0;
      draw_strip(row, cursor.item);
    }

    bool opened = false;
    refresh_block(row, arrays, condition_changed, result, opened);
    if (opened) {
      // A new file: the panel takes it into account before anything else.
      if (!matrix_input()) LastKey.code = SCAN_PGUP;
      leave_block(row);
      return result;
    }

    // Keys for the block until one of them moves, acts or leaves.
    for (;;) {
      int16_t code = 0;
      const int kind = read_key_code(code);
      if (kind == 1) {
        if (code == SCAN_PGUP || (code == SCAN_UP && cursor.item == PANEL_ITEM_DATA_FILE)) {
          LastKey.code = code;
          leave_block(row);
          return result;
        }
        key = code;
        pending = true;
        break;
      }
      if (kind == 2 || code == '\r') {
        LastKey.code = code;
        leave_block(row);
        return result;
      }
      if (code == ' ') {
        act = cursor.item;
        break;
      }
      if (is_panel_letter(code, panel_letters)) {
        LastKey.code = downcase_char(static_cast<uint8_t>(code));
        leave_block(row);
        return result;
      }
    }
  }
}

}  // namespace qex
