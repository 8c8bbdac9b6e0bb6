// Arbitrary bytes as a keystroke macro and as a command file, both through
// the key reader:
// - a saved macro "qexAlt01.mac", started by Alt+F1 and replayed to its end;
//   replaying never writes the macro;
// - a command file named by the settings (as the package's menu program
//   leaves it), whose start record the start-up reads, replayed to its end;
//   it may only be marked as failed ("4"), with the screen saved in "~qex.scr".
// The replay must end: every key read takes at least one byte of the file.
// The same bytes are also read as a key script of the headless console
// (QEX_KEYS names such a file).
#include <cstdint>
#include <string>

#include "frame/key_reader.h"
#include "frame/option_flags.h"
#include "frame/settings_file.h"
#include "platform/console.h"
#include "platform/headless_console.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace qex;

constexpr std::string_view MACRO_NAME = "qexAlt01.mac";
constexpr std::string_view COMMAND_NAME = "cmd.mac";

// Settings of a module started by the menu program for a command file: output
// off, macro word 1 (replaying), command-file flag set, line 8 naming the file
// at position 0.
std::string command_file_settings() {
  auto line = [](std::string text) {
    text.resize(79, ' ');
    return text + "\r\n";
  };
  std::string s;
  s += line("Command file run");
  s += line("");
  s += line("");
  s += line("                                                          0");
  s += line("    1    1    1    2    0    1    0    1    0    0  555 6425   12    1");
  s += line("             7  15  14   3 112  31  79   79    1    1 3085    2   60 0 0 0");
  std::string l8(COMMAND_NAME);
  l8.resize(40, ' ');
  l8 += "         0";
  s += line(l8);
  return s;
}

// Reads keys while the replay lasts; fewer reads than bytes must end it.
void replay_to_end(size_t size) {
  const size_t limit = size + 8;
  size_t reads = 0;
  while (MacroState.replaying) {
    if (reads++ > limit) fuzz::fault("the replay does not end");
    read_key_with_macros();
  }
}

void run_saved_macro(std::span<const uint8_t> bytes) {
  fuzz::start_input();
  set_option_flags(MODULE_OPTION_MASK);
  fuzz::write_file(MACRO_NAME, bytes);
  const fuzz::DirectorySnapshot before = fuzz::snapshot_directory();
  console().keys.push(fuzz::KEY_ALT_F1);
  fuzz::script_answers(4);
  fuzz::run_reader([&] {
    read_key_with_macros();
    replay_to_end(bytes.size());
  });
  fuzz::expect_files_kept(before, {}, {});
  fuzz::finish_input();
}

void run_command_file(std::span<const uint8_t> bytes) {
  fuzz::start_input();
  fuzz::write_file(SETTINGS_FILE_NAME, command_file_settings());
  fuzz::write_file(COMMAND_NAME, bytes);
  const fuzz::DirectorySnapshot before = fuzz::snapshot_directory();
  fuzz::script_answers(4);
  fuzz::run_reader([&] {
    init_program();
    set_option_flags(MODULE_OPTION_MASK);
    replay_to_end(bytes.size());
  });
  bool ok = false;
  const std::string after = fuzz::read_file(COMMAND_NAME, ok);
  const std::string_view original(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!ok || (after != original && after != "4"))
    fuzz::fault("the command file was changed but not marked failed");
  fuzz::expect_files_kept(before, {SETTINGS_FILE_NAME, COMMAND_NAME}, {SCREEN_SAVE_FILE});
  fuzz::finish_input();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  if (key_words_from_macro_bytes(bytes).size() > size) fuzz::fault("a key script gave more keys than bytes");
  run_saved_macro(bytes);
  run_command_file(bytes);
  return 0;
}
