#include <gtest/gtest.h>

#include <memory>

#include "platform/console.h"

namespace qex {
namespace {

// A terminal whose clock the test moves and which counts how often it is
// asked for input; a key "typed" waits until the program looks.
class CountingBackend : public ConsoleBackend {
 public:
  int64_t clock = 1000;
  int looks = 0;
  int typed = -1;
  void poll_input(Console& console, int) override {
    ++looks;
    if (typed >= 0) console.keys.push(static_cast<uint16_t>(typed));
    typed = -1;
  }
  void present(Console&) override {}
  void beep() override {}
  int64_t monotonic_ms() override { return clock; }
  DosDateTime wall_clock() override { return {}; }
  int available_rows() override { return 25; }
};

struct PacedConsole {
  Console console;
  CountingBackend* terminal;
  PacedConsole() {
    auto backend = std::make_unique<CountingBackend>();
    terminal = backend.get();
    console.set_backend(std::move(backend));
  }
};

TEST(PacedKeyPeek, FastLoopsLookRarelyAndSlowLoopsAtEveryCall) {
  PacedConsole p;
  // Calls within a millisecond: the looks thin out to one in 256.
  for (int i = 0; i < 10000; ++i) p.console.peek_key_paced();
  EXPECT_LT(p.terminal->looks, 10000 / 256 + 10);
  EXPECT_GT(p.terminal->looks, 10000 / 256 - 1);
  // Calls 5 ms apart: the pace halves at each look until every call looks.
  int calls = 0;
  for (int before = p.terminal->looks; p.terminal->looks - before < 20; ++calls) {
    p.terminal->clock += 5;
    p.console.peek_key_paced();
  }
  EXPECT_LT(calls, 256 + 128 + 64 + 32 + 16 + 8 + 4 + 2 + 1 + 20);
  const int before = p.terminal->looks;
  for (int i = 0; i < 10; ++i) {
    p.terminal->clock += 5;
    p.console.peek_key_paced();
  }
  EXPECT_EQ(p.terminal->looks - before, 10);
}

TEST(PacedKeyPeek, QueuedKeysAreSeenAtOnceAndAKeyWaitRestartsThePace) {
  PacedConsole p;
  for (int i = 0; i < 5000; ++i) p.console.peek_key_paced();
  // Type-ahead already in the queue needs no look.
  p.console.keys.push(0x011B);
  EXPECT_EQ(p.console.peek_key_paced(), 0x011B);
  EXPECT_EQ(p.console.read_key(), 0x011B);
  // After the key wait the first paced call looks at the terminal again.
  p.terminal->typed = 0x2E03;
  EXPECT_EQ(p.console.peek_key_paced(), 0x2E03);
}

}  // namespace
}  // namespace qex
