#pragma once
// The window stack: the screen area a window, menu or message is about to
// cover is saved in a fixed pool of memory and put back when it closes,
// strictly last in, first out.
#include <array>
#include <cstdint>

namespace qex {

inline constexpr uint32_t WINDOW_POOL_SIZE = 16640;
inline constexpr int MAX_SAVED_WINDOWS = 8;

struct SavedWindowRect {
  uint8_t col = 0, row = 0, width = 0, height = 0;
};

struct WindowPoolRecord {
  uint32_t size = WINDOW_POOL_SIZE;
  // Linear addresses: [0] the pool's base; [d] the top of the free space while
  // d levels are in use.
  std::array<uint32_t, 10> levels{};
  // The window saved at each depth, 1 to 8.
  std::array<SavedWindowRect, MAX_SAVED_WINDOWS + 1> saved{};
  uint8_t depth = 1;
};
extern WindowPoolRecord WindowPool;

// The pool is the 16640 bytes just below end_linear; returns the top of level 1.
uint32_t init_window_pool(uint32_t end_linear);
void push_screen_window(int row, int col, int width, int height);
void pop_screen_window();

}  // namespace qex
