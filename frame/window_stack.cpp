/*
 * Saved screen areas are stacked in a memory pool that fills from its top address down. The pool
 * must be set up before the first push, and each push needs its own pop, since refused pushes are
 * counted per depth and use up pops too. Depth starts at 1, and levels[depth] marks where the free
 * space ends.
 */
#include "frame/window_stack.h"

#include <algorithm>

#include "frame/dos_primitives.h"
#include "frame/prompts.h"
#include "frame/video.h"
#include "platform/dos_memory.h"

namespace qex {

WindowPoolRecord WindowPool;

namespace {

constexpr int MESSAGE_NO_WINDOW_SPACE = 19;

uint8_t rect_byte(int value) {
  return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

void count_refused_push() {
  uint16_t& n = WindowPool.refused[WindowPool.depth];
  if (n < UINT16_MAX) ++n;
}

}  // namespace

uint32_t set_window_pool(uint32_t base, uint32_t size, bool from_dos) {
  WindowPool = WindowPoolRecord{};
  WindowPool.pool_size = size;
  WindowPool.levels[0] = base;
  // The top is the pool's last byte, not one past it, so a 4000-byte pool has no room for a full
  // 80 by 25 window.
  WindowPool.levels[1] = size == 0 ? base : base + size - 1;
  WindowPool.from_dos = from_dos ? 1 : 0;
  return WindowPool.levels[1];
}

uint32_t init_window_pool(uint32_t end_linear) {
  return set_window_pool(end_linear - WINDOW_POOL_SIZE, WINDOW_POOL_SIZE);
}

uint32_t alloc_window_pool(uint16_t max_paragraphs) {
  const uint16_t paragraphs = std::min(get_free_paragraphs(), max_paragraphs);
  const uint32_t base = paragraphs == 0 ? 0 : alloc_dos_memory(paragraphs);
  if (base == 0) {
    set_window_pool(0, 0);
    return 0;
  }
  const uint32_t size = uint32_t{paragraphs} * PARAGRAPH_BYTES;
  set_window_pool(base, size, true);
  return size;
}

void push_screen_window(int row, int column, int width, int height) {
  SavedWindowRect rect{rect_byte(column), rect_byte(row), rect_byte(width), rect_byte(height)};
  const int d = WindowPool.depth;
  // Signed 64-bit arithmetic lets a window larger than the space left go negative instead of
  // wrapping to a high address.
  const int64_t new_top =
      int64_t{WindowPool.levels[static_cast<size_t>(d)]} - int64_t{rect.width} * rect.height * 2;
  if (new_top < int64_t{WindowPool.base()} || d > MAX_SAVED_WINDOWS) {
    show_numbered_message(MESSAGE_NO_WINDOW_SPACE);
    count_refused_push();
    return;
  }
  WindowPool.rects[static_cast<size_t>(d)] = rect;
  WindowPool.levels[static_cast<size_t>(d) + 1] = static_cast<uint32_t>(new_top);
  // Clears any count left by an earlier window at this depth.
  WindowPool.refused[static_cast<size_t>(d) + 1] = 0;
  save_and_clear_rect(static_cast<uint32_t>(new_top), rect.column, rect.row, rect.width, rect.height);
  WindowPool.depth = static_cast<uint8_t>(d + 1);
}

void pop_screen_window() {
  uint16_t& refused = WindowPool.refused[WindowPool.depth];
  // Refused pushes are matched first, leaving the real window below in place.
  if (refused > 0) {
    --refused;
    return;
  }
  if (WindowPool.depth < 2) return;
  // Going from depth 3 to 2, rects[2] is restored from levels[3], where its bytes begin.
  const size_t d = --WindowPool.depth;
  const SavedWindowRect& rect = WindowPool.rects[d];
  restore_rect(WindowPool.levels[d + 1], rect.column, rect.row, rect.width, rect.height);
}

void reset_window_stack() {
  WindowPool.depth = 1;
  WindowPool.refused.fill(0);
}

uint32_t window_pool_free_bytes() {
  const uint32_t top = WindowPool.levels[WindowPool.depth];
  return top > WindowPool.base() ? top - WindowPool.base() : 0;
}

}  // namespace qex
