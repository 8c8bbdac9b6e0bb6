/*
 * Runs the menu on which the selected variables are split into two lists, the printing mode is
 * switched and the means and correlations are reviewed. The main loop draws the whole screen from
 * CanonicalModel and CanonicalSpec, reads keys until an item is chosen, carries it out and draws
 * again. It ends when the user continues with both lists filled or breaks off, which empties them.
 * The lists hold variable numbers while this menu runs, so positions left by a computation are
 * translated back before the first drawing.
 */
#include "modules/canonical/canonical_model.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/key_reader.h"
#include "frame/menu_driver.h"
#include "frame/option_flags.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/video.h"
#include "modules/canonical/canonical_data.h"
#include "modules/canonical/canonical_spec.h"
#include "modules/reliability/item_sheets.h"
#include "modules/reliability/reliability_spec.h"
#include "modules/reliability/two_list_entry.h"
#include "services/analysis_helpers.h"
#include "services/data_file_dialogs.h"
#include "services/output_channel.h"
#include "services/results_sheet.h"

namespace qex {

namespace {

// Menu row r stands on screen row MENU_ROW + r - 1. Item 4 is therefore on row 10, where
// draw_screen writes the printing mode.
constexpr int MENU_ROW = 7;
constexpr int MENU_COLUMN = 6;
constexpr int MENU_ROWS = 11;
constexpr int HINT_ROW = 12;
constexpr int LIST_COLUMN = 24;
constexpr int LIST_WIDTH = 56;
constexpr std::string_view TEXT_TITLE = "Model Definition Menu";
constexpr std::string_view TEXT_VARIABLES = "v - select Variables for canonical analysis:";
constexpr std::string_view TEXT_PRINTING = "x - printing:";
constexpr std::string_view TEXT_MEANS = "m - review Means and standard deviations";
constexpr std::string_view TEXT_CORRELATIONS = "r - review coRRelation matrix";
constexpr std::string_view TEXT_SELECT_HINT = "  select variables (v or <cr>)   ";
constexpr std::string_view TEXT_CONTINUE_HINT = "         <cr> to continue         ";
constexpr std::string_view TITLE_1 = "FIRST VARIABLE LIST: ";
constexpr std::string_view TITLE_2 = "SECOND VARIABLE LIST: ";
constexpr std::string_view TEXT_INTERACTIVE = "interactive processing and selecting output           ";
constexpr std::string_view TEXT_BATCH = "batch processing of list of dep. vars and printing all";

// The template, the grid and the screen all ask this one function, so the printing item appears in
// all of them or in none.
bool printing_offered() {
  return output_on() && Session.report_style != 1;
}

bool lists_defined() {
  return CanonicalModel.left_count > 0 && CanonicalModel.right_count > 0;
}

// Trailing blanks and NULs are dropped, and a name that is too long keeps its end. With room for
// 12, C:\DATA\SURVEY.DAT becomes ..SURVEY.DAT.
std::string shown_name(std::string_view name, size_t room) {
  std::string n(name);
  while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.pop_back();
  if (n.size() > room) n = ".." + n.substr(n.size() - (room - 2));
  return n;
}

void draw_screen() {
  const CanonicalSpecRecord& s = CanonicalSpec;
  const bool matrix = s.input_kind == INPUT_MATRIX;
  clear_rows(1, get_row_from_bottom(0));
  set_attr_frame();
  draw_sectioned_window(1, 1, 80, 19, 5, 0, FRAME_SINGLE);
  draw_horizontal_line(0xC3, 0xC4, 0xB4, 14, 1, 80);
  set_attr_normal();
  write_text_at(2, 6, static_cast<int>(TEXT_TITLE.size()), TEXT_TITLE);
  write_text_at(5, 7, 14, "data file is: ");
  const std::string name =
      shown_name(matrix ? Session.matrix_file_name.view() : Session.input_file_name.view(), matrix ? 19 : 12);
  set_attr_bright();
  write_text_at(5, 21, static_cast<int>(name.size()), name);
  set_attr_normal();
  // One blank column is left between the name, which starts at column 21, and the counts.
  set_text_pos(5, 22 + static_cast<int>(name.size()));
  show_case_var_counts(s.file_cases, s.file_variables);
  // The text leaves a gap after "for", into which the three-digit count is written at column 69.
  write_text_at(5, 50, 28, " cor. computed for     vars.");
  char number[8];
  std::snprintf(number, sizeof number, "%3d", s.selected_count);
  set_attr_bright();
  write_text_at(5, 69, 3, number);
  set_attr_normal();
  show_file_header_line(20, matrix ? " MATRIX " : "RAW DATA ",
                        matrix ? Session.matrix_file_name.view() : Session.input_file_name.view(),
                        matrix ? Session.matrix_file_header.view() : Session.data_file_header.view());
  write_text_at(8, 11, 12, "First List: ");
  write_text_at(9, 10, 13, "Second List: ");
  const CanonicalModelRecord& model = CanonicalModel;
  const std::string left = list_line_text(model.left, model.left_count);
  const std::string right = list_line_text(model.right, model.right_count);
  set_attr_bright();
  write_text_at(8, LIST_COLUMN, LIST_WIDTH, left);
  write_text_at(9, LIST_COLUMN, LIST_WIDTH, right);
  set_attr_normal();
  if (printing_offered()) {
    set_attr_bright();
    write_text_at(10, 22, 54, model.printing_mode == CANONICAL_PRINTING_BATCH ? TEXT_BATCH : TEXT_INTERACTIVE);
    set_attr_normal();
  }
  set_attr_highlight();
  // The hint follows the same test that decides what <cr> does in define_canonical_model, so the
  // two must change together.
  const std::string_view hint = lists_defined() ? TEXT_CONTINUE_HINT : TEXT_SELECT_HINT;
  write_text_at(HINT_ROW, 6, static_cast<int>(hint.size()), hint);
  set_attr_normal();
}

// The position of a text in this column is its item number. It has to agree with model_grid and
// with the cases in define_canonical_model.
std::vector<uint8_t> model_template() {
  // Rows without an item draw no menu cell: the window's rule on row 14
  // runs through under them.
  const std::string printing = printing_offered() ? std::string(TEXT_PRINTING) : std::string();
  return build_menu_template(MENU_ROW, 1,
                             {{MENU_COLUMN,
                               {TEXT_VARIABLES, "", "", printing, "", "", "", "", "", TEXT_MEANS,
                                TEXT_CORRELATIONS}}});
}

// A cell holds its own row number, or 0 where the row has no item to stop on.
std::vector<uint8_t> model_grid() {
  return {1, 0, 0, static_cast<uint8_t>(printing_offered() ? 4 : 0), 0, 0, 0, 0, 0, 10, 11};
}

// The dialog wants its names packed from index 0, while CanonicalData counts from 1. Variable i is
// therefore copied to slot i - 1 and the number list is passed from its element 1. Without a name
// table the lists stay as they are.
void choose_lists() {
  const int16_t p = std::min<int16_t>(CanonicalSpec.selected_count, 100);
  const std::span<uint8_t> pool_names = pool_name_table();
  if (pool_names.empty()) return;
  for (int i = 1; i <= p; ++i) {
    const auto& name = CanonicalData.names[static_cast<size_t>(i)];
    std::copy_n(reinterpret_cast<const uint8_t*>(name.data()), VARIABLE_NAME_SIZE,
                pool_names.begin() + (i - 1) * VARIABLE_NAME_SIZE);
  }
  CanonicalModelRecord& m = CanonicalModel;
  choose_variable_lists(pool_names.first(static_cast<size_t>(p) * VARIABLE_NAME_SIZE),
                        std::span<const int16_t>(CanonicalData.variables).subspan(1, static_cast<size_t>(p)),
                        MAX_SET_VARIABLES, MAX_SET_VARIABLES, m.left, m.right, 17, 20, 76, 76, m.left_count,
                        m.right_count, TITLE_1, TITLE_2);
}

void show_correlations() {
  lend_statistics_to_item_sheets();
  show_matrix_sheets(false, "", "", canonical_segment_title);
}

void show_means() {
  show_output_wait(HINT_ROW, 6, Session.output_mode);
  lend_statistics_to_item_sheets();
  // The sheet is shown again until it returns 1.
  while (show_means_sheet("") != 1) {
  }
}

}  // namespace

// All three forms fit the 56 columns of the line: six names take 54, thirteen numbers take 52, and
// the longest form takes 3 + 52 = 55.
std::string list_line_text(std::span<const int16_t> list, int16_t count) {
  if (count <= 0) return "NONE";
  std::string text;
  char cell[16];
  const int16_t p = CanonicalSpec.selected_count;
  if (count <= 6) {
    for (int16_t i = 0; i < count; ++i) {
      const int16_t v = list[static_cast<size_t>(i)];
      std::string name;
      // The list holds file variable numbers, so the name is found by searching the selection. A
      // number that is not there leaves nine blanks.
      for (int16_t k = 1; k <= p; ++k)
        if (CanonicalData.variables[static_cast<size_t>(k)] == v)
          name = std::string(CanonicalData.names[static_cast<size_t>(k)].view());
      // Short names are padded and long ones cut, which keeps the columns aligned.
      name.resize(9, ' ');
      text += name;
    }
    return text;
  }
  int16_t first = 0;
  if (count > 13) {
    text = ".. ";
    // With 15 variables first is 2, so the third to the fifteenth are shown.
    first = static_cast<int16_t>(count - 13);
  }
  for (int16_t i = first; i < count; ++i) {
    std::snprintf(cell, sizeof cell, "%4d", list[static_cast<size_t>(i)]);
    text += cell;
  }
  return text;
}

void restore_list_numbers() {
  CanonicalModelRecord& m = CanonicalModel;
  // The flag makes the translation happen once. A second pass would take variable numbers for
  // positions and look them up again.
  if (!m.lists_hold_positions) return;
  const auto back = [](std::span<int16_t> list, int16_t count) {
    for (int16_t i = 0; i < count; ++i) {
      const int16_t at = list[static_cast<size_t>(i)];
      // If the second selected variable is number 17 in the file, position 2 becomes 17. Values
      // outside the table are left alone.
      if (at >= 1 && at <= MAX_CANONICAL_VARIABLES) list[static_cast<size_t>(i)] = CanonicalData.variables[static_cast<size_t>(at)];
    }
  };
  back(m.left, m.left_count);
  back(m.right, m.right_count);
  m.lists_hold_positions = false;
}

int16_t define_canonical_model() {
  HelpSelector.page = 2;
  InterruptGuard.on = 1;
  clear_print_line();
  // Has to come before draw_screen, because list_line_text looks names up by variable number.
  restore_list_numbers();
  // A batch setting made earlier must not survive when printing is no longer offered, since its
  // item is then missing and could not switch it back.
  if (!printing_offered()) CanonicalModel.printing_mode = CANONICAL_PRINTING_INTERACTIVE;
  // Kept between calls, so the cursor returns to the item last used.
  static int row = 1;
  for (;;) {
    draw_screen();
    const std::vector<uint8_t> menu = model_template();
    const std::vector<uint8_t> grid = model_grid();
    // The remembered row may be the printing item, which can have gone since; the cursor then
    // moves to the first item.
    if (grid[static_cast<size_t>(row - 1)] == 0) row = 1;
    int col = 1;
    uint8_t item = static_cast<uint8_t>(row);
    uint32_t marks = 0;
    int exit_code = MENU_STAY;
    int16_t key = 0;
    run_menu(MENU_SINGLE, 1, 0, key, row, col, MENU_ROWS, 1, 0, menu, grid, marks, item, exit_code);
    int chosen = 0;
    for (;;) {
      const int kind = read_key_code(key);
      // Breaking off discards both lists, so the next visit starts with NONE on both lines.
      if (kind == 2) {
        CanonicalModel.left_count = 0;
        CanonicalModel.right_count = 0;
        return 1;
      }
      // Must be tested before the next condition, which would otherwise take <cr> as a choice of
      // the current row. A blank still chooses the row when both lists are defined.
      if (kind == 0 && key == '\r' && lists_defined()) return 0;
      if (kind == 0 && (key == ' ' || key == '\r')) {
        chosen = row;
        break;
      }
      // Any other key goes to the menu. Cursor keys only move, while a plain key may pick an item
      // by itself and is then carried out at once.
      run_menu(MENU_SINGLE, 0, kind == 1 ? 1 : 0, key, row, col, MENU_ROWS, 1, 0, menu, grid, marks, item,
               exit_code);
      if (kind == 0 && exit_code == MENU_STAY && item != 0) {
        chosen = item;
        break;
      }
    }
    switch (chosen) {
      case 1:
        choose_lists();
        break;
      case 4:
        CanonicalModel.printing_mode = CanonicalModel.printing_mode == CANONICAL_PRINTING_BATCH
                                           ? CANONICAL_PRINTING_INTERACTIVE
                                           : CANONICAL_PRINTING_BATCH;
        break;
      case 10:
        show_means();
        break;
      case 11:
        show_correlations();
        break;
      default:
        break;
    }
  }
}

}  // namespace qex
