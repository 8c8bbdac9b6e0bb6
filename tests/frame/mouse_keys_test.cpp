// The mouse as keys: clicks and double clicks, both buttons, and motion
// measured from the reference position in steps of the motion scales.
#include <gmock/gmock.h>

#include <vector>

#include "frame/key_reader.h"
#include "tests/frame/key_test_support.h"

namespace qex::test {
namespace {

class MouseKeysTest : public KeyReaderTest {
 protected:
  void SetUp() override {
    KeyReaderTest::SetUp();
    MouseInput& m = console().mouse;
    m.available = true;
    m.reported = true;
    m.x = 320;
    m.y = 96;
    ASSERT_EQ(reset_mouse(), 0);
    MouseState.present = 1;
  }
};

struct ClickCase {
  const char* name;
  int first;              // buttons down when the mouse is polled
  std::vector<int> then;  // the buttons at each following look
  uint16_t key;
};

TEST_F(MouseKeysTest, ClicksGiveKeys) {
  const ClickCase cases[] = {
      {"left", 1, {0}, 32},
      {"right", 2, {0}, 13},
      {"double left", 1, {0, 1, 0}, 0x5100},
      {"double right", 2, {0, 2, 0}, 0x4900},
      {"both, one after the other", 1, {3, 1, 0}, 27},
      {"both at once, let go one by one", 3, {2, 0}, 27},
      {"left, then right within the limit", 1, {0, 2, 0}, 13},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    console().mouse.buttons = c.first;
    for (int b : c.then) backend().mouse_script.push_back(MouseStep{b, 320, 96});
    EXPECT_EQ(poll_mouse_as_key(), c.key);
    EXPECT_TRUE(backend().mouse_script.empty());
    EXPECT_EQ(console().mouse.buttons, 0);
  }
}

// With both motion scales 5, one horizontal step is 75 pixels (a little more
// than 9 columns) and one vertical step 25 pixels (3 rows or more).
TEST_F(MouseKeysTest, MotionGivesCursorKeys) {
  struct Case {
    int x, y;
    uint16_t key;
  };
  const Case cases[] = {
      {400, 96, 0x4D00},   // right
      {240, 96, 0x4B00},   // left
      {320, 128, 0x5000},  // down
      {320, 64, 0x4800},   // up
      {400, 64, 0x4800},   // one step each way: up
      {240, 128, 0x5000},  // one step each way: down
      {394, 120, 0},       // less than a step
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    MousePosition.x = 320;
    MousePosition.y = 96;
    console().mouse.x = c.x;
    console().mouse.y = c.y;
    EXPECT_EQ(poll_mouse_as_key(), c.key);
    // A key moves the reference to the pointer; no key leaves it.
    EXPECT_EQ(MousePosition.x, c.key ? c.x : 320);
    EXPECT_EQ(MousePosition.y, c.key ? c.y : 96);
  }
}

TEST_F(MouseKeysTest, FirstReportOfATerminalIsTheReference) {
  console().mouse.reported = false;
  ASSERT_EQ(reset_mouse(), 0);
  EXPECT_EQ(poll_mouse_as_key(), 0);
  console().mouse.reported = true;
  console().mouse.x = 600;
  EXPECT_EQ(poll_mouse_as_key(), 0);
  EXPECT_EQ(MousePosition.x, 600);
}

// Through the key reader: a right click is Enter, and the reader knows it came from the mouse.
TEST_F(MouseKeysTest, ClickAnswersAKeyRequest) {
  backend().mouse_script = {MouseStep{2, 320, 96}, MouseStep{0, 320, 96}};
  EXPECT_EQ(read_key_with_macros(), 13);
  EXPECT_EQ(MouseState.from_mouse, 1);
  script({k('a')});
  EXPECT_EQ(read_key_with_macros(), 'a');
  EXPECT_EQ(MouseState.from_mouse, 0);
}

TEST_F(MouseKeysTest, MotionThroughTheKeyReaderIsAnExtendedKey) {
  backend().mouse_script = {MouseStep{0, 320, 200}};
  EXPECT_EQ(read_bytes(2), bytes({0, 0x50}));
}

}  // namespace
}  // namespace qex::test
