/*
 * Gives each test a temporary directory of its own and a headless console in its start state.
 * SetUp enters the directory and resets the arena, console and program state; the helpers then
 * queue keys, read the screen or handle files there; TearDown leaves the directory and deletes it.
 * A derived fixture has to run this SetUp first, because script works through the backend pointer
 * set there.
 */
#include "tests/support/headless_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "frame/settings_file.h"
#include "platform/arena.h"
#include "platform/console.h"

namespace qex::test {

void HeadlessTest::SetUp() {
  char buf[4096];
  old_cwd_ = getcwd(buf, sizeof buf) ? buf : "/";
  std::string templ = (std::filesystem::temp_directory_path() / "qex_test_XXXXXX").string();
  // mkdtemp writes the final name over the X's, so it needs the string's own writable buffer.
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  dir_ = templ;
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  init_arena();
  auto b = std::make_unique<HeadlessBackend>();
  // Taken before the move below, which hands ownership to the console and leaves b null.
  backend_ = b.get();
  Console& c = console();
  c.keys.drain();
  c.cells = CellBuffer{};
  c.cursor = CursorState{};
  c.mouse = MouseInput{};
  c.rows = 25;
  c.shift_flags = 0;
  c.set_backend(std::move(b));
  set_exit_throws(true);
  reset_program_state();
}

void HeadlessTest::TearDown() {
  console().set_backend(nullptr);
  // The directory is left before it is deleted; a failure here is recorded and the removal still
  // runs.
  if (chdir(old_cwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old_cwd_;
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void HeadlessTest::script(std::initializer_list<uint16_t> words) {
  for (uint16_t w : words) backend_->script.push_back(w);
}

void HeadlessTest::type_ahead(std::initializer_list<uint16_t> words) {
  for (uint16_t w : words) console().keys.push(w);
}

std::string HeadlessTest::text_at(int row, int col, int length) const {
  return screen_row_text(console(), row, col, length);
}

uint8_t HeadlessTest::attr_at(int row, int col) const { return console().cells.attr_at(row, col); }

std::string HeadlessTest::dump() const { return screen_text(console()); }

void HeadlessTest::write_file(const std::string& name, const std::string& bytes) const {
  std::ofstream f(path(name), std::ios::binary | std::ios::trunc);
  f << bytes;
}

std::string HeadlessTest::read_file(const std::string& name) const {
  std::ifstream f(path(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool HeadlessTest::exists(const std::string& name) const {
  struct stat st {};
  // lstat does not follow links, so a symbolic link whose target is gone still counts as existing.
  return ::lstat(path(name).c_str(), &st) == 0;
}

}  // namespace qex::test
