#pragma once
// The headless console with a window pool, as the reliability module's code
// expects it (progress boxes and message boxes are saved windows).
#include <cstdint>

#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/window_stack.h"
#include "tests/support/headless_fixture.h"

namespace qex::test {

class ReliabilityTest : public HeadlessTest {
 protected:
  // Where these tests keep their window pool in the arena.
  static constexpr uint32_t POOL_END = 0x40000;

  void SetUp() override {
    HeadlessTest::SetUp();
    set_default_attributes(false);
    Session.screen_rows = 25;
    init_window_pool(POOL_END);
  }
};

}  // namespace qex::test
