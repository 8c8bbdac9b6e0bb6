#include "frame/module_frame.h"

#include <gtest/gtest.h>

#include "frame/window_stack.h"
#include "platform/arena.h"
#include "tests/support/headless_fixture.h"

namespace qex {
namespace {

class ModuleFrameTest : public test::HeadlessTest {};

// The work storage is zeroed and ends with the window pool, which the frame
// sets at once.
TEST_F(ModuleFrameTest, WorkArrayCarriesTheWindowPoolAtItsTop) {
  ASSERT_EQ(init_module_work_array(1000), 0);
  ASSERT_NE(module_work_bytes(), nullptr);
  EXPECT_EQ(ModuleFrame.work_bytes, 1008u);
  EXPECT_EQ(WindowPool.base(), ModuleFrame.work_linear + ModuleFrame.work_bytes);
  EXPECT_EQ(WindowPool.pool_size, WINDOW_POOL_SIZE);
  EXPECT_EQ(module_work_bytes()[0], 0);
  EXPECT_EQ(module_work_bytes()[1007], 0);
}

// The list dropped is the running module's own: its count and its field's redraw mark.
TEST_F(ModuleFrameTest, ClearVariableListActsOnTheModulesList) {
  int16_t count = 4;
  uint8_t mark = 0;
  set_module_frame({DEFAULT_MESSAGES, DEFAULT_QUESTIONS}, {&count, &mark});
  clear_variable_list();
  EXPECT_EQ(count, 0);
  EXPECT_EQ(mark, 1);
  // Nothing selected: nothing to redraw.
  mark = 0;
  clear_variable_list();
  EXPECT_EQ(mark, 0);
  set_module_frame({DEFAULT_MESSAGES, DEFAULT_QUESTIONS}, {});
  clear_variable_list();
}

}  // namespace
}  // namespace qex
