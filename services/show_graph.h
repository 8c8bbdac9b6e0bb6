#pragma once
// Showing a described graph: the graph data area (the start of the module's
// WorkArray) is saved to a work file, lent to the graph system while the
// graph programs run, and read back afterwards; a graph printed during a
// batch run gets its own page.
#include <cstdint>

#include "services/graph_viewer_state.h"

namespace qex {

inline constexpr int32_t GRAPH_DATA_AREA_SIZE = 95000;

// Shows the graph of the description records: the launcher's result, or 1
// when the data area could not be saved (nothing shown) or not be read back
// (message 11 shown), so that the caller leaves a screen whose data may be
// lost.
int show_graph();

int save_graph_data_area();
// 0 when the area was read back and its work file deleted; else message 11
// and 1, the work file left in place.
int restore_graph_data_area();
void eject_page_before_graph();
void start_page_after_graph();

// Tests put a fake in place of the graph programs; null restores the real hand-off.
using GraphLaunchFunction = int (*)(GraphViewerState state);
void set_graph_launch_function(GraphLaunchFunction launch);

}  // namespace qex
