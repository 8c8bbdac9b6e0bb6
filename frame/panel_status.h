#pragma once
// The status strip of the start panels (data file, weight, printer and
// selection, chosen by F1, F2, F4 and F8) and the key hint beside it.
#include <cstdint>

namespace qex {

// Status flag bits that make the strip's fields reachable; the printer field
// always is.
inline constexpr int PANEL_STATUS_DATA_FILE = 0x01;
inline constexpr int PANEL_STATUS_WEIGHT = 0x02;
inline constexpr int PANEL_STATUS_SELECTION = 0x80;

// The strip's items: 1 data file, 2 weight, 4 printer, 6 selection.
inline constexpr uint8_t PANEL_ITEM_DATA_FILE = 1;
inline constexpr uint8_t PANEL_ITEM_WEIGHT = 2;
inline constexpr uint8_t PANEL_ITEM_PRINTER = 4;
inline constexpr uint8_t PANEL_ITEM_SELECTION = 6;

// The data-file label on row, the other three on row + 1; the value fields
// beside them belong to the caller.  Runs the menu driver as a single menu on
// the key (grid_row and grid_col the cursor cell, 2 rows by 3 columns).
void show_panel_status(int status_flags, uint8_t draw_only, uint8_t navigation, int16_t& key, int row,
                       int& grid_row, int& grid_col, uint8_t& item, int& exit_code);

// " PgUp; F9-help/options; <esc>  " (PgDn in place of PgUp when the flag is
// 0), 30 columns from column 50 of the row, in the highlight role.
void show_panel_hint(int row, int pgdn_flag);

}  // namespace qex
