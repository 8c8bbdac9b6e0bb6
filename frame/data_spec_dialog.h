#pragma once
// The "D A T A" block of every start panel: the input data file, the case
// weight, the output channel and the case selection, chosen with F1, F2, F4
// and F8 (or the cursor keys and Space), with what is in force shown beside
// them.  The block opens a newly named data file itself and tells its panel so.
#include <cstdint>
#include <span>
#include <string_view>

namespace qex {

// The module's arrays that take the header records of a data file when the
// block opens one: the info record, the header text, the variable names, the
// display formats and the missing-data codes (records 1 to 5).  The names
// table must lie in the arena so that F10 can list it.
struct DataSpecArrays {
  std::span<uint8_t> info;
  std::span<uint8_t> header;
  std::span<uint8_t> names;
  std::span<uint8_t> formats;
  std::span<uint8_t> missing;
};

// Where the block's cursor stands: the cell of the strip's grid (2 rows by 3
// columns) and its item; kept by the panel from one call to the next.
struct DataSpecCursor {
  int grid_row = 1;
  int grid_col = 1;
  uint8_t item = 1;
};

// Runs the block at its row (the data file on the row, the other three items
// on the row below, the file's header line on row + 3) until the user leaves
// it.  direct_entry: the data-file item is taken at once; key_pending: the
// extended key in LastKey goes to the block first.  With neither, the block's
// hint is shown on the row above it.  panel_letters are the hot letters of
// the rest of the panel: such a letter leaves the block.  On leaving, LastKey
// holds the key that left it (PgUp after a raw-data file was opened).
// 1 when a data file was opened or closed in this call, else 0.
int edit_data_specs(int row, uint8_t direct_entry, uint8_t key_pending, DataSpecCursor& cursor,
                    const DataSpecArrays& arrays, std::string_view panel_letters);

// Draws the block at its row as edit_data_specs leaves it, without reading a
// key: a data file that is named but not open is opened first, and a
// condition to be used is loaded.  A panel calls it when it draws itself.  1
// when a data file was opened, else 0.
int show_data_specs(int row, const DataSpecArrays& arrays);

// The bytes per value (4 or 8) of the named input file, from the head of its
// preamble on the data unit, without opening it as the data in use.  0 with
// value_size set, 1 when the file cannot be opened or read.
int peek_value_size(int16_t& value_size);

}  // namespace qex
