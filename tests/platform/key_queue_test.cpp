/*
 * Checks the queue of key words, whose reads return an int so that -1 can mean empty while the
 * word 0x0000 stays a key.
 */
#include "platform/key_queue.h"

#include <gtest/gtest.h>

namespace qex {
namespace {

TEST(KeyQueue, ZeroIsARealKeyAndEmptyIsMinusOne) {
  KeyQueue q;
  EXPECT_EQ(q.peek(), -1);
  EXPECT_EQ(q.read(), -1);
  q.push(0x0000);
  q.push(0x1E61);
  EXPECT_EQ(q.peek(), 0);
  EXPECT_EQ(q.read(), 0);
  EXPECT_EQ(q.read(), 0x1E61);
}

TEST(KeyQueue, FindAndRemoveTakesOnlyTheMatchAndKeepsTypeAhead) {
  KeyQueue q;
  for (uint16_t w : {0x1E61, 0x2E03, 0x3062, 0x2E03}) q.push(w);
  // Of the two equal words the earlier one goes; the later one keeps its place behind the others.
  EXPECT_EQ(q.find_and_remove([](uint16_t w) { return w == 0x2E03; }), 0x2E03);
  EXPECT_EQ(q.size(), 3u);
  EXPECT_EQ(q.read(), 0x1E61);
  EXPECT_EQ(q.read(), 0x3062);
  EXPECT_EQ(q.read(), 0x2E03);
  EXPECT_EQ(q.find_and_remove([](uint16_t) { return true; }), -1);
}

}  // namespace
}  // namespace qex
