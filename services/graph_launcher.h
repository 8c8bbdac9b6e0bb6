#pragma once
// The hand-off of a described graph to the graph programs: the full graph
// system (the programs started one after another on the shared state) or the
// simple viewer on the plot file, chosen by the memory mode.
#include "services/graph_viewer_state.h"

namespace qex {

// Shows the graph that the records describe; `state` is the module's
// GraphViewerState.  0, or 1 when the set-up of the full system failed.
int launch_graph_viewer(GraphViewerState state);

}  // namespace qex
