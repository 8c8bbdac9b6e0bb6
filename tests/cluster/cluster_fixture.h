#pragma once
// The cluster module's tables on a headless console: a fresh WorkArray with
// the window pool at its top, the module records at their start values, and
// the scratch store freed after each test.
#include <gtest/gtest.h>

#include <cstdint>

#include "frame/dos_primitives.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/window_stack.h"
#include "modules/cluster/array_store.h"
#include "modules/cluster/cluster_spec.h"
#include "modules/cluster/element_accessors.h"
#include "modules/cluster/joining_driver.h"
#include "modules/cluster/work_array.h"
#include "platform/dos_memory.h"
#include "tests/cluster/cluster_tables.h"
#include "tests/support/headless_fixture.h"

namespace qex::test {

class ClusterTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    set_default_attributes(false);
    Session.screen_rows = 25;
    Session.panel_cursor_row = 16;
    ASSERT_EQ(init_cluster_tables(), 0);
  }
  void TearDown() override {
    free_scratch_store();
    if (blocker_ != 0) free_dos_memory(blocker_);
    HeadlessTest::TearDown();
  }

  // Runs the joining; the results menu, when it is reached, is left with Esc.
  // Keys the test scripted come first; whatever is left over is dropped.
  void run_joining_then_leave() {
    script({0x011B});
    run_joining(66, 0);
    backend().script.clear();
  }

  // The store lies in extended memory, and no scratch file was made.
  void expect_store_in_extended_memory() {
    EXPECT_EQ(array_store_state().extended, 1);
    EXPECT_EQ(array_store_state().unit, 0);
    EXPECT_FALSE(exists("~qex.2"));
  }

  // Takes DOS memory so that the largest free block is `paragraphs` long: the
  // store then pages through a block of paragraphs x 4 elements.
  void leave_free_paragraphs(uint16_t paragraphs) {
    if (blocker_ != 0) free_dos_memory(blocker_);
    blocker_ = 0;
    const uint16_t largest = dos_largest_free_paragraphs();
    ASSERT_GT(largest, paragraphs + 1);
    blocker_ = alloc_dos_memory(largest - paragraphs - 1);
    ASSERT_NE(blocker_, 0u);
    ASSERT_EQ(dos_largest_free_paragraphs(), paragraphs);
  }

 private:
  uint32_t blocker_ = 0;
};

}  // namespace qex::test
