// Stand-ins for the quick graph until the graph system is built: the dialog
// answers as after Esc, so the sheet is drawn again and nothing is shown.
#include "services/quick_graph.h"

#include "frame/prompts.h"

namespace qex {

int run_quick_graph_dialog(int16_t&, int16_t&, int, int) {
  show_numbered_message(MESSAGE_NOT_AVAILABLE);
  return 1;
}

int collect_table_series(std::span<const uint8_t>, int, int, int, std::span<const uint8_t>, int,
                         std::span<const uint8_t>, int, int, int, int, std::span<const uint8_t>) {
  return 0;
}

}  // namespace qex
