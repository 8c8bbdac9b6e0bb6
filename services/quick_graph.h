#pragma once
// The quick graph of one column or row of a results table: the dialog that
// asks for the direction and the graph type, and the collection of the cells
// into a point series that is drawn.
//
// The graph system is not part of the programs yet: the dialog says that the
// option is not available and returns as after Esc, and nothing is collected.
#include <cstdint>
#include <span>

namespace qex {

inline constexpr int16_t QUICK_GRAPH_COLUMNS = 1;
inline constexpr int16_t QUICK_GRAPH_ROWS = -1;

// The dialog at (row, column): 1 when the user left with Esc, 0 when the
// choice was accepted; direction (in: the table's own, out: 1 columns, -1
// rows) and the type code of the graph.
int run_quick_graph_dialog(int16_t& direction, int16_t& type, int row, int column);

// Draws the series (the column number, or minus the row number) of the table
// with its names and titles; cell_flags bit 0 marks 64-bit cells.  Nonzero
// when the table was changed and must be laid out again.
int collect_table_series(std::span<const uint8_t> cells, int leading_dim, int rows, int columns,
                         std::span<const uint8_t> row_names, int row_name_length,
                         std::span<const uint8_t> column_names, int column_name_length, int series, int type,
                         int cell_flags, std::span<const uint8_t> titles);

}  // namespace qex
