// A minimal program that hands a graph to the graph programs, for the
// terminal tests: g shows a graph of two series (the full graph system), Esc
// ends.  After each graph the result of the hand-off is shown on row 6, so a
// test sees that the program has its screen and keys back.
#include <array>
#include <string>

#include "frame/key_reader.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/settings_file.h"
#include "services/graph_launcher.h"
#include "services/graph_records.h"

namespace {

qex::GraphViewerState prepared_graph() {
  using namespace qex;
  if (!init_graph_records()) return GraphViewerState();
  clear_graph_state();
  GraphViewerState state = graph_viewer_state();
  state.set_series_count(GRAPH_SERIES_COUNT);
  state.set_state(GRAPH_STATE_PREPARED);
  for (int k = 1; k <= GRAPH_SERIES_COUNT; ++k) init_graph_series(k);
  std::array<uint8_t, 3 * GRAPH_TITLE_LINE_LENGTH> titles;
  titles.fill(' ');
  const std::string title = "Probe graph of two series";
  std::copy(title.begin(), title.end(), titles.begin());
  init_graph_description(titles, "value", 5, "case", 4);
  for (int k = 1; k <= 2; ++k) {
    for (int i = 1; i <= 10; ++i) graph_point_block(k).set_point(i, float(i), float(k == 1 ? i * i % 11 : 10 - i));
    SeriesHeader s = graph_series(k);
    s.set_points_in_use(10);
    s.set_type(k == 1 ? SERIES_LINE : SERIES_POINTS);
    s.set_first_name(k == 1 ? "squares" : "falling");
    s.set_style(series_header::LINE_COLOUR, k == 1 ? 12 : 10);
  }
  return state;
}

}  // namespace

int main() {
  qex::set_module_identity({qex::MODULE_CLUSTER, "qex/3:  cluster analysis", "QEX/3:  CLUSTER ANALYSIS",
                            "QEX/3:  CLUSTER ANALYSIS", "[qex/3: cluster analysis]"});
  qex::init_program();
  qex::SystemOptions.memory_mode = qex::MEMORY_MODE_HIGH;
  qex::set_attr_normal();
  qex::write_text_at(5, 1, 38, "graph probe: g shows a graph, Esc ends");
  for (;;) {
    const uint8_t c = qex::read_key_with_macros();
    if (c == 0) {
      qex::read_key_with_macros();
      continue;
    }
    if (c == 27) break;
    if (c == 'g') {
      const int result = qex::launch_graph_viewer(prepared_graph());
      qex::write_text_at(6, 1, 20, "graph returned " + std::to_string(result));
    }
  }
  qex::exit_program(qex::MODULE_CLUSTER);
}
