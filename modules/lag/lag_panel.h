#pragma once
// The start panel of the distributed lag module: the two variables (one
// dependent, one independent), the estimation method, the lag length and,
// for the Almon method, the polynomial order above; the data block (data
// file, weight, output, selection) below.  Enter starts the data pass, Esc
// leaves the program.
#include <cstdint>
#include <span>
#include <string_view>

#include "frame/data_spec_dialog.h"

namespace qex {

inline constexpr int LAG_PANEL_CURSOR_ROW = 12;
inline constexpr int LAG_PANEL_HINT_ROW = 14;
inline constexpr int LAG_DATA_BLOCK_ROW = 16;
inline constexpr int LAG_PANEL_FIRST_ROW = 5;
inline constexpr int LAG_PANEL_ITEM_COLUMN = 6;

// The menu's items.
inline constexpr int LAG_ITEM_VARIABLES = 1;
inline constexpr int LAG_ITEM_METHOD = 4;
inline constexpr int LAG_ITEM_LAG = 5;
inline constexpr int LAG_ITEM_ORDER = 6;

// Redraw flags, one per field.
inline constexpr int LAG_REDRAW_VARIABLES = 0;
inline constexpr int LAG_REDRAW_METHOD = 1;
inline constexpr int LAG_REDRAW_LAG = 2;
inline constexpr int LAG_REDRAW_ORDER = 3;
inline constexpr int LAG_REDRAW_COUNT = 4;

inline constexpr std::string_view TEXT_LAG_FIRST_DEFINE_INPUT = " First define input files. ";
inline constexpr std::string_view TEXT_LAG_RANGE = " Minimum lag is 1, maximum lag is 48.";
inline constexpr std::string_view TEXT_LAG_TOO_LONG =
    " Number of cases - 5 < 2*lag; cannot estimate parameters.";
inline constexpr std::string_view TEXT_ORDER_RANGE = " Minimum polynomial order is 0, maximum < lag.";
inline constexpr std::string_view TEXT_LAG_METHOD_UNCONSTRAINED = "Unconstrained polynomial lags ";
inline constexpr std::string_view TEXT_LAG_METHOD_ALMON = "Almon polynomial distributed lags";
inline constexpr std::string_view TEXT_HINT_SELECT_FILE = " select DATA FILE ";
inline constexpr std::string_view TEXT_HINT_SELECT_VARIABLES = " select variables (press v) ";
inline constexpr std::string_view TEXT_HINT_CONTINUE = " <cr> - continue ";
inline constexpr std::string_view TEXT_LAG_COMPUTING = " Computing ... ";

// The panel's tables for the header records of the data file (in far memory,
// where the variables window and F10 read the names), the data block's
// cursor, and the redraw flags.
struct LagPanelRecord {
  DataSpecArrays data;
  DataSpecCursor cursor;
  std::array<uint8_t, LAG_REDRAW_COUNT> redraw{};
  int16_t menu_cursor = LAG_ITEM_VARIABLES;
};
extern LagPanelRecord LagPanel;

// The bytes of the module's WorkArray: the pool's names and numbers of the
// list entry.
uint32_t lag_work_bytes();

// Takes the tables (start-up, after the DOS memory is set up) and installs
// the module's variable list.  0 done, 1 no memory.
int init_lag_panel();

// 1: leave the program; 0: continue (data and settings ready, output channel
// opened, settings report printed).
int16_t show_lag_panel();

// The selected count to 0 when it is positive.
void drop_lag_variable_count();

// The settings block of the report.
void print_lag_settings();

// The lag length after an entry: 0 accepted, else the refusal's text (the
// length is then 1).  A lag not above the order sets the order to 0.
std::string_view check_lag_length(int16_t& lag);
// The same for the polynomial order (0 after a refusal).
std::string_view check_polynomial_order(int16_t& order);

}  // namespace qex
