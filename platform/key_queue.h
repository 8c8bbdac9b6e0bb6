#pragma once
// The BIOS keyboard buffer: a FIFO of 16-bit key words (scan code << 8 | character).
// 0000h is a real key (Ctrl-Break), so "no key" is -1.
#include <cstdint>
#include <deque>
#include <functional>

namespace qex {

class KeyQueue {
 public:
  void push(uint16_t word) { words_.push_back(word); }
  bool empty() const { return words_.empty(); }
  size_t size() const { return words_.size(); }
  // The next word, removed; -1 when empty.
  int32_t read();
  // The next word without removing it; -1 when empty.
  int32_t peek() const { return words_.empty() ? -1 : words_.front(); }
  void drain() { words_.clear(); }
  // Removes the first word that matches and returns it; -1 when none does.
  int32_t find_and_remove(const std::function<bool(uint16_t)>& match);
  // True when some word in the queue matches.
  bool contains(const std::function<bool(uint16_t)>& match) const;

 private:
  std::deque<uint16_t> words_;
};

}  // namespace qex
