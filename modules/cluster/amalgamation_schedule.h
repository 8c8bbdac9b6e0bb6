#pragma once
// Items a and g of the joining results: the amalgamation schedule in the
// results viewer (in blocks of rows above 50 objects) and the graph of the
// linkage distances.  Each returns RESULTS_SCREEN or RESULTS_MENU.
#include <cstdint>

namespace qex {

int show_amalgamation_schedule();
int show_schedule_graph();
// The rows of steps first .. first + rows_wanted - 1 into the results area's
// cell texts (allocated_rows as leading dimension) and row labels.
void fill_schedule_block(int32_t& rows_used, int32_t& columns_used, int32_t first, int32_t rows_wanted,
                         int32_t allocated_rows, int32_t n);

}  // namespace qex
