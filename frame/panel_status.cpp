/*
 * Builds the status strip of a start panel and hands it to run_menu, which works on the caller's
 * key, cursor cell, item and exit code; the hint is plain highlighted text.
 */
#include "frame/panel_status.h"

#include <array>
#include <vector>

#include "frame/menu_driver.h"
#include "frame/screen_attributes.h"

namespace qex {

void show_panel_status(int status_flags, uint8_t draw_only, uint8_t navigation, int16_t& key, int row,
                       int& grid_row, int& grid_col, uint8_t& item, int& exit_code) {
  // The labels end one column before their value fields (columns 19, 17, 48
  // and 73); the upper cells of the second and third columns are empty.
  const std::vector<uint8_t> strip = build_menu_template(
      row, 1,
      {{3, {"F1 - data file:", "F2 - weight:"}}, {34, {"", "F4 - printer:"}}, {60, {"", "F8 - select:"}}});
  // Two rows of three cells, the upper row first; 0 leaves a cell without an item. Flags 0x81 give
  // 1, 0, 0 and 4, 0, 6, so the weight field is out of reach.
  const std::array<uint8_t, 6> grid = {
      static_cast<uint8_t>(status_flags & PANEL_STATUS_DATA_FILE ? PANEL_ITEM_DATA_FILE : 0),
      static_cast<uint8_t>(status_flags & PANEL_STATUS_WEIGHT ? PANEL_ITEM_WEIGHT : 0),
      0,
      PANEL_ITEM_PRINTER,
      0,
      static_cast<uint8_t>(status_flags & PANEL_STATUS_SELECTION ? PANEL_ITEM_SELECTION : 0),
  };
  uint32_t marks = 0;
  run_menu(MENU_SINGLE, draw_only, navigation, key, grid_row, grid_col, 2, 3, 1, strip, grid, marks, item,
           exit_code);
}

void show_panel_hint(int row, int pgdn_flag) {
  set_attr_highlight();
  write_text_at(row, 50, 30,
                pgdn_flag == 0 ? " PgDn; F9-help/options; <esc>  " : " PgUp; F9-help/options; <esc>  ");
  set_attr_normal();
}

}  // namespace qex
