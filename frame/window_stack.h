#pragma once
// The window stack: before a window, menu or message covers part of the screen
// the area is saved in a fixed pool of far memory, and put back when the window
// closes, strictly last in, first out.
#include <array>
#include <cstdint>

namespace qex {

inline constexpr uint32_t WINDOW_POOL_SIZE = 16640;
inline constexpr int MAX_SAVED_WINDOWS = 8;
inline constexpr int WINDOW_POOL_LEVELS = MAX_SAVED_WINDOWS + 2;

struct SavedWindowRect {
  uint8_t column = 0;
  uint8_t row = 0;
  uint8_t width = 0;
  uint8_t height = 0;
};

struct WindowPoolRecord {
  uint32_t pool_size = 0;
  // levels[0] is the pool's base (lowest address); levels[d] the top of the free
  // space while d levels are in use.  A saved window lies from the top of the
  // next level up to the top of its own.
  std::array<uint32_t, WINDOW_POOL_LEVELS> levels{};
  // The window saved at each depth, 1 to 8.
  std::array<SavedWindowRect, MAX_SAVED_WINDOWS + 1> rects{};
  // 1 when no window is saved; at most 9.
  uint8_t depth = 1;
  // Set when the pool's memory came from DOS (and goes back there at exit).
  uint8_t from_dos = 0;
  // Pushes that were refused while each depth was the top.  Every caller pairs
  // its push with a pop; a refused push must still be matched, or its pop would
  // put back the window below and leave stale screen contents behind.
  std::array<uint16_t, WINDOW_POOL_LEVELS> refused{};

  uint32_t base() const { return levels[0]; }
};
extern WindowPoolRecord WindowPool;

// The pool is `size` bytes from `base`, no window saved.  Returns the top of the
// first level (base + size - 1).
uint32_t set_window_pool(uint32_t base, uint32_t size = WINDOW_POOL_SIZE, bool from_dos = false);
// The pool is the WINDOW_POOL_SIZE bytes just below end_linear (the end of a
// module's work record).  Returns the top of the first level.
uint32_t init_window_pool(uint32_t end_linear);
// Takes the pool from DOS: the largest free block, at most max_paragraphs.
// Returns its size in bytes, 0 when DOS gave nothing (no pool then).
uint32_t alloc_window_pool(uint16_t max_paragraphs);

// Saves the rectangle and blanks it in the current attribute.  When the pool
// has no room for it or 8 windows are saved already, shows message 19
// " Insufficient space for next window " and saves nothing; the matching pop
// then does nothing.
void push_screen_window(int row, int column, int width, int height);
// Restores the last saved rectangle and removes it; the text position ends at
// its top-left cell.  Nothing when no window is saved.
void pop_screen_window();
// Drops every saved window (the screen is cleared by the caller).
void reset_window_stack();
// Bytes of the pool still free below the last saved window.
uint32_t window_pool_free_bytes();

}  // namespace qex
