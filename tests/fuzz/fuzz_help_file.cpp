// Arbitrary bytes as the cluster module's help file "CLU.HLP" and as the
// general help "QEX.HLP", paged through by the help viewer with a fixed key
// script that visits every page of both: the digits and ":" (pages 1 to 10),
// PgDn and PgUp past both ends, F8 and Esc at its command prompt (nothing is
// run), Enter to the other file,
// F1 to F6, Enter back, Esc.  A second run opens the general help alone
// (Enter there has no program help to go to).
//
// Every key of the script must be taken by exactly one wait, whatever the
// files hold, and Esc must end the viewer with the screen as it was, the help
// unit closed and both files unchanged.
#include <cstdint>
#include <span>
#include <vector>

#include "frame/help_viewer.h"
#include "frame/window_stack.h"
#include "platform/console.h"
#include "platform/headless_console.h"
#include "platform/key_decoder.h"
#include "services/file_units.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace qex;

constexpr uint16_t KEY_PGUP = 0x4900, KEY_PGDN = 0x5100, KEY_F8 = 0x4200, KEY_SPACE = 0x3920;
uint16_t key_f(int n) {
  return static_cast<uint16_t>((0x3A + n) << 8);
}
uint16_t key_char(char c) {
  return bios_word_for_char(static_cast<uint8_t>(c));
}

std::vector<uint16_t> every_page_keys() {
  std::vector<uint16_t> keys;
  for (char c = '1'; c <= ':'; ++c) keys.push_back(key_char(c));
  keys.push_back(key_char('0'));
  keys.push_back(key_char(';'));
  for (int i = 0; i < 11; ++i) keys.push_back(KEY_PGDN);
  for (int i = 0; i < 11; ++i) keys.push_back(KEY_PGUP);
  keys.push_back(KEY_F8);
  keys.push_back(fuzz::KEY_ESC);  // leaves the command prompt of F8 without a command
  keys.push_back(fuzz::KEY_ENTER);
  for (int n = 1; n <= 6; ++n) keys.push_back(key_f(n));
  for (int i = 0; i < 7; ++i) keys.push_back(KEY_PGDN);
  for (int i = 0; i < 7; ++i) keys.push_back(KEY_PGUP);
  keys.push_back(fuzz::KEY_ENTER);
  keys.push_back(fuzz::KEY_ESC);
  return keys;
}

std::vector<uint16_t> general_only_keys() {
  std::vector<uint16_t> keys;
  for (int n = 1; n <= 6; ++n) keys.push_back(key_f(n));
  keys.push_back(KEY_PGDN);
  keys.push_back(fuzz::KEY_ENTER);  // " No program selected "
  keys.push_back(KEY_SPACE);
  keys.push_back(fuzz::KEY_ESC);
  return keys;
}

void run_viewer(std::span<const uint8_t> bytes, int16_t selector, const std::vector<uint16_t>& keys) {
  fuzz::start_input();
  fuzz::write_file("CLU.HLP", bytes);
  fuzz::write_file("QEX.HLP", bytes);
  const fuzz::DirectorySnapshot before = fuzz::snapshot_directory();
  Console& c = console();
  for (int i = 0; i < 25 * 160; ++i) c.cells.set_byte(i, static_cast<uint8_t>(i * 37 + 11));
  std::vector<uint8_t> screen(25 * 160);
  c.cells.read_bytes(0, screen);

  HeadlessBackend* backend = headless_backend();
  for (uint16_t k : keys) backend->script.push_back(k);
  try {
    show_help(selector);
  } catch (const ScriptExhausted&) {
    fuzz::fault("the viewer waited for more keys than its script has");
  }
  if (!backend->script.empty()) fuzz::fault("the viewer ended before its script did");

  std::vector<uint8_t> after(25 * 160);
  c.cells.read_bytes(0, after);
  if (after != screen) fuzz::fault("the screen was not restored");
  if (WindowPool.depth != 1) fuzz::fault("a saved window was left on the stack");
  if (FileUnits.handle(UNIT_HELP) > 0) fuzz::fault("the help unit was left open");
  fuzz::expect_files_kept(before, {}, {});
  fuzz::finish_input();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  run_viewer(bytes, 3, every_page_keys());
  run_viewer(bytes, 0, general_only_keys());
  return 0;
}
