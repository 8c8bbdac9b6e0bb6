#include "modules/reliability/sheet_graphs.h"

#include "frame/prompts.h"

namespace qex {

SheetRowMapRecord SheetRowMap;
GraphGateCellsRecord GraphGateCells;

void run_sheet_scatterplot(std::span<uint8_t>, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) {
  // The graphs of the results sheets are not in this program yet.
  show_numbered_message(MESSAGE_NOT_AVAILABLE);
}

void run_sheet_histogram(std::span<uint8_t>, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) {
  show_numbered_message(MESSAGE_NOT_AVAILABLE);
}

}  // namespace qex
