// Arbitrary bytes as a file that the text viewer pages through (its lines)
// and as saved macros that the macro review (Ctrl+End) lists as they stand.
//
// The lines must hold every byte of the file but its line ends, none longer
// than the screen; the review must take one key per "More" pause and the
// closing key, put the screen back and leave the macro files unchanged.
#include <cstdint>
#include <span>
#include <vector>

#include "frame/function_key_menu.h"
#include "frame/window_stack.h"
#include "platform/cell_buffer.h"
#include "platform/console.h"
#include "platform/headless_console.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/viewers/viewer_pager.h"

namespace {

using namespace qex;

void check_lines(std::span<const uint8_t> bytes) {
  const std::vector<std::string> lines = viewer::split_text_lines(bytes);
  size_t kept = 0;
  for (const std::string& line : lines) {
    if (line.size() > static_cast<size_t>(SCREEN_COLUMNS)) fuzz::fault("a line is wider than the screen");
    for (char c : line)
      if (c == '\r' || c == '\n') fuzz::fault("a line end was kept inside a line");
    kept += line.size();
  }
  size_t expected_min = 0;
  for (uint8_t b : bytes)
    if (b != '\r' && b != '\n' && b != '\t') ++expected_min;
  if (kept < expected_min) fuzz::fault("bytes of the file were lost");
}

void review(std::span<const uint8_t> bytes) {
  fuzz::start_input();
  fuzz::write_file("qexAlt01.mac", bytes);
  fuzz::write_file("qexAlt07.mac", bytes);
  const fuzz::DirectorySnapshot before = fuzz::snapshot_directory();
  Console& c = console();
  for (int i = 0; i < 25 * 160; ++i) c.cells.set_byte(i, static_cast<uint8_t>(i * 37 + 11));
  std::vector<uint8_t> screen(25 * 160);
  c.cells.read_bytes(0, screen);
  HeadlessBackend* backend = headless_backend();
  // One key per page of 20 rows and one to close, with room to spare.
  const size_t keys = 2 * (bytes.size() / (20 * 76) + 2) + 2;
  for (size_t i = 0; i < keys; ++i) backend->script.push_back(fuzz::KEY_ESC);
  try {
    review_macros();
  } catch (const ScriptExhausted&) {
    fuzz::fault("the review waited for more keys than its pages need");
  }
  std::vector<uint8_t> after(25 * 160);
  c.cells.read_bytes(0, after);
  if (after != screen) fuzz::fault("the screen was not restored");
  if (WindowPool.depth != 1) fuzz::fault("a saved window was left on the stack");
  fuzz::expect_files_kept(before, {}, {});
  fuzz::finish_input();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  check_lines(bytes);
  review(bytes);
  return 0;
}
