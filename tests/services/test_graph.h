#pragma once
// A graph as a builder leaves it before show_graph (the graph defaults set
// as at program start): the records cleared, ten
// series prepared, the titles set and the state at 3; the test adds points.
#include <array>
#include <string>
#include <string_view>

#include "services/graph_records.h"

namespace qex::test {

inline GraphViewerState make_test_graph(std::string_view title, std::string_view vertical,
                                        std::string_view horizontal) {
  if (!init_graph_records()) return GraphViewerState();
  set_graph_defaults();
  clear_graph_state();
  GraphViewerState state = graph_viewer_state();
  state.set_series_count(GRAPH_SERIES_COUNT);
  state.set_state(GRAPH_STATE_PREPARED);
  state.set_kind(GRAPH_KIND);
  for (int k = 1; k <= GRAPH_SERIES_COUNT; ++k) init_graph_series(k);
  std::array<uint8_t, 3 * GRAPH_TITLE_LINE_LENGTH> titles;
  titles.fill(' ');
  std::copy(title.begin(), title.end(), titles.begin());
  init_graph_description(titles, vertical, int(vertical.size()), horizontal, int(horizontal.size()));
  return state;
}

}  // namespace qex::test
