/*
 * Takes words out of the key buffer in arrival order, or picks out the first one a caller's test
 * accepts.
 */
#include "platform/key_queue.h"

namespace qex {

int32_t KeyQueue::read() {
  if (words_.empty()) return -1;
  uint16_t w = words_.front();
  words_.pop_front();
  return w;
}

// Words before and after the match keep their order, and later matches stay queued.
int32_t KeyQueue::find_and_remove(const std::function<bool(uint16_t)>& match) {
  for (auto it = words_.begin(); it != words_.end(); ++it) {
    if (match(*it)) {
      uint16_t w = *it;
      words_.erase(it);
      return w;
    }
  }
  return -1;
}

bool KeyQueue::contains(const std::function<bool(uint16_t)>& match) const {
  for (uint16_t w : words_)
    if (match(w)) return true;
  return false;
}

}  // namespace qex
