#include "frame/window_stack.h"

#include <algorithm>

#include "frame/prompts.h"
#include "frame/video.h"

namespace qex {

WindowPoolRecord WindowPool;

uint32_t init_window_pool(uint32_t end_linear) {
  WindowPool = WindowPoolRecord{};
  WindowPool.levels[0] = end_linear - WINDOW_POOL_SIZE;
  WindowPool.levels[1] = WindowPool.levels[0] + WINDOW_POOL_SIZE - 1;
  WindowPool.depth = 1;
  return WindowPool.levels[1];
}

void push_screen_window(int row, int col, int width, int height) {
  const int depth = WindowPool.depth;
  const int64_t bytes = std::max<int64_t>(0, int64_t{width} * height * 2);
  const int64_t top =
      depth >= 1 && depth <= MAX_SAVED_WINDOWS ? int64_t{WindowPool.levels[depth]} - bytes : -1;
  // A pool never set up has no base and no room.
  if (depth > MAX_SAVED_WINDOWS || WindowPool.levels[0] == 0 || top < int64_t{WindowPool.levels[0]}) {
    show_numbered_message(19);
    return;
  }
  WindowPool.saved[depth] = {static_cast<uint8_t>(col), static_cast<uint8_t>(row),
                             static_cast<uint8_t>(width), static_cast<uint8_t>(height)};
  WindowPool.levels[depth + 1] = static_cast<uint32_t>(top);
  save_and_clear_rect(static_cast<uint32_t>(top), col, row, width, height);
  WindowPool.depth = static_cast<uint8_t>(depth + 1);
}

void pop_screen_window() {
  if (WindowPool.depth < 2) return;
  const int depth = --WindowPool.depth;
  const SavedWindowRect& w = WindowPool.saved[depth];
  restore_rect(WindowPool.levels[depth + 1], w.col, w.row, w.width, w.height);
}

}  // namespace qex
