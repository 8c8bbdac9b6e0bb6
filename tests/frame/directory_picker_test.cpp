// The directory picker: the names a pattern lists into 12-byte slots, the
// six-column list at the bottom of the screen, and the name it places into
// the registered file-name field.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <array>
#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "frame/far_memory.h"
#include "frame/function_key_menu.h"
#include "frame/option_flags.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/window_stack.h"
#include "tests/frame/key_test_support.h"

namespace qex::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr uint16_t K_F1 = 0x3B00, K_SPACE = 0x3920, K_LEFT = 0x4B00;

std::vector<std::string> slots(uint32_t block, int n) {
  std::vector<std::string> out;
  const std::span<uint8_t> bytes = set_arg_to_linear(block, static_cast<uint32_t>(n * DIRECTORY_SLOT_BYTES));
  for (int i = 0; i < n; ++i)
    out.emplace_back(reinterpret_cast<const char*>(bytes.data()) + i * DIRECTORY_SLOT_BYTES,
                     DIRECTORY_SLOT_BYTES);
  return out;
}

class DirectoryPickerTest : public KeyReaderTest {
 protected:
  void SetUp() override {
    KeyReaderTest::SetUp();
    set_default_attributes(false);
    Session.screen_rows = 25;
    set_window_pool(alloc_dos_memory(WINDOW_POOL_SIZE / 16));
    ASSERT_EQ(alloc_far_block(DIRECTORY_BLOCK_BYTES, block_), 0);
    field_.fill(' ');
  }
  void TearDown() override {
    OptionFlags.file_name_marker = nullptr;
    OptionFlags.field_under_edit = {};
    KeyReaderTest::TearDown();
  }
  void register_field(const std::string& text) {
    field_.fill(' ');
    std::copy(text.begin(), text.end(), field_.begin());
    OptionFlags.field_under_edit = field_;
    OptionFlags.file_name_marker = &text_end_;
  }
  std::string field() const { return std::string(field_.data(), field_.size()); }
  int pick(std::initializer_list<uint16_t> keys) {
    script(keys);
    int result = -1;
    EXPECT_NO_THROW(result = pick_file_from_list()) << dump();
    EXPECT_TRUE(backend().script.empty());
    return result;
  }

  uint32_t block_ = 0;
  std::array<char, 40> field_{};
  int16_t text_end_ = 1;
};

// Names go into their slots with a dot for a missing extension and zeros
// behind; host names that do not fit a slot, directories and other patterns'
// files are not listed.
TEST_F(DirectoryPickerTest, ListingFillsTwelveByteSlots) {
  for (const char* name : {"towns.qex", "b.qex", "README", "long name.qex", "verylongname.qex", "notes.txt"})
    write_file(name, "x");
  ASSERT_EQ(mkdir(path("dir.qex").c_str(), 0700), 0);
  ASSERT_EQ(list_directory("*.qex", block_, DIRECTORY_BLOCK_BYTES), 2);
  std::vector<std::string> got = slots(block_, 2);
  std::sort(got.begin(), got.end());
  EXPECT_THAT(got, ElementsAre(std::string("b.qex") + std::string(7, '\0'),
                               std::string("towns.qex") + std::string(3, '\0')));
  ASSERT_EQ(list_directory("READ*", block_, DIRECTORY_BLOCK_BYTES), 1);
  EXPECT_EQ(slots(block_, 1)[0], std::string("README.") + std::string(5, '\0'));
}

// A pattern without wildcards lists its directory's files of its extension.
TEST_F(DirectoryPickerTest, APatternWithoutWildcardsListsItsExtension) {
  ASSERT_EQ(mkdir(path("study").c_str(), 0700), 0);
  for (const char* name : {"study/a.qex", "study/b.qex", "study/c.s", "d.qex"}) write_file(name, "x");
  EXPECT_EQ(list_directory("study/whatever.qex", block_, DIRECTORY_BLOCK_BYTES), 2);
  EXPECT_EQ(list_directory("study\\x", block_, DIRECTORY_BLOCK_BYTES), 3);
  EXPECT_EQ(list_directory("nosuch/*.qex", block_, DIRECTORY_BLOCK_BYTES), 0);
  EXPECT_EQ(list_directory("1:*.qex", block_, DIRECTORY_BLOCK_BYTES), -1);
  EXPECT_EQ(list_directory("c:*.qex", block_, DIRECTORY_BLOCK_BYTES), 0);
}

// 666 names fill the 8000-byte block; the 667th does not fit: message 8.
TEST_F(DirectoryPickerTest, MoreThan666NamesAreRefused) {
  for (int i = 0; i < 667; ++i) write_file("f" + std::to_string(i) + ".qex", "");
  EXPECT_EQ(list_directory("*.qex", block_, DIRECTORY_BLOCK_BYTES), -2);
  EXPECT_EQ(list_directory("*.qex", block_, 667 * DIRECTORY_SLOT_BYTES), 667);

  free_far_blocks(true);
  register_field("*.qex");
  EXPECT_EQ(pick({K_ESC}), 2);
  EXPECT_THAT(row_at_wait(0, 25), HasSubstr(" Out of DOS work space "));
  EXPECT_EQ(field().substr(0, 6), "*.qex ");
  EXPECT_EQ(InterruptGuard.on, 1);
  // The block went back.
  EXPECT_EQ(FarBlockTable.slots[0], 0u);
}

TEST_F(DirectoryPickerTest, TheChosenNameIsPlacedBehindTheDirectory) {
  ASSERT_EQ(mkdir(path("data").c_str(), 0700), 0);
  for (const char* name : {"data/towns.qex", "data/survey.qex", "data/abil.qex", "data/places.qex",
                           "data/sales.qex", "data/fitness.qex", "data/more.qex"})
    write_file(name, "x");
  free_far_blocks(true);
  register_field("data/*.qex");
  // Sorted: abil fitness more places sales survey / towns.
  EXPECT_EQ(pick({K_RIGHT, K_RIGHT, K_ENTER}), 1);
  EXPECT_EQ(field(), "data/more.qex" + std::string(27, ' '));
  EXPECT_EQ(text_end_, 58);
  EXPECT_EQ(InterruptGuard.on, 1);
  // The list stood at the bottom: 7 names, two rows, the pattern on its top border.
  EXPECT_THAT(row_at_wait(0, 22), HasSubstr(" data/*.qex "));
  EXPECT_THAT(row_at_wait(0, 23),
              HasSubstr(" abil.qex     fitness.qex  more.qex     places.qex   sales.qex    survey.qex  "));
  EXPECT_THAT(row_at_wait(0, 24), HasSubstr(" towns.qex "));
  EXPECT_THAT(row_at_wait(0, 25), HasSubstr(" <cr>-load "));
  EXPECT_THAT(row_at_wait(0, 25), HasSubstr(" <space>-review/edit "));
  // The screen is as it was.
  EXPECT_EQ(text_at(23, 1, 80), std::string(80, ' '));

  register_field("data/*.qex");
  EXPECT_EQ(pick({K_ESC}), 2);
  EXPECT_EQ(field().substr(0, 11), "data/*.qex ");
}

// The directory part and the name must fit the 40-character field: a name
// that would run past it is refused with message 1 and the list stays.
TEST_F(DirectoryPickerTest, ANameThatWouldNotFitTheFieldIsRefused) {
  const std::string dir = "a234567890/b234567890/c2345678/";  // 31 characters
  ASSERT_EQ(mkdir(path("a234567890").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(path("a234567890/b234567890").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(path(dir).c_str(), 0700), 0);
  write_file(dir + "abcdefgh.qex", "x");  // 43 together
  write_file(dir + "ab.qex", "x");        // 37 together
  free_far_blocks(true);
  register_field(dir + "*.qex");
  EXPECT_EQ(pick({K_RIGHT, K_ENTER, K_ESC, K_LEFT, K_ENTER}), 1);
  EXPECT_THAT(row_at_wait(2, 25), HasSubstr(" Invalid file name "));
  EXPECT_EQ(field(), dir + "ab.qex" + std::string(3, ' '));
}

TEST_F(DirectoryPickerTest, NoMatchingFilesIsSaidAndNothingPlaced) {
  free_far_blocks(true);
  register_field("*.qex");
  EXPECT_EQ(pick({K_ESC}), 2);
  EXPECT_THAT(row_at_wait(0, 25), HasSubstr(" No specified files or invalid path"));
  register_field("1:*.qex");
  EXPECT_EQ(pick({K_ESC}), 2);
  EXPECT_THAT(row_at_wait(1, 25), HasSubstr(" Wrong disk specification or invalid path"));
}

// A short field text lists the data directory; F1 in the key reader places
// the name and delivers 0 (the line editor's "redraw and accept").
TEST_F(DirectoryPickerTest, FOneInAFieldListsTheDataDirectory) {
  ASSERT_EQ(mkdir(path("d").c_str(), 0700), 0);
  write_file("d/x.qex", "");
  write_file("d/y.txt", "");
  DataPaths.data_directory.assign("d/");
  free_far_blocks(true);
  register_field("");
  script({K_F1, K_RIGHT, K_ENTER});
  // The placed name ends with 0 and then 0.
  EXPECT_EQ(read_bytes(2), bytes({0, 0}));
  EXPECT_EQ(field().substr(0, 8), "d/y.txt ");
  // Without a field F1 is an ordinary key.
  OptionFlags.file_name_marker = nullptr;
  script({K_F1});
  EXPECT_EQ(read_bytes(2), bytes({0, 59}));
}

TEST_F(DirectoryPickerTest, TheSpaceBarKeepsTheList) {
  write_file("a.qex", "");
  free_far_blocks(true);
  register_field("*.qex");
  EXPECT_EQ(pick({K_SPACE, K_ESC, K_ESC}), 2);
  EXPECT_THAT(row_at_wait(2, 24), HasSubstr(" a.qex "));
}

}  // namespace
}  // namespace qex::test
