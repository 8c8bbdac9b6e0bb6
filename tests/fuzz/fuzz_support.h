#pragma once
// What every fuzz target shares: one private temporary directory per process
// (the current directory while the target runs), the headless console with a
// few scripted answers, every record back to its start value before each
// input, and the checks made after each input (no unit or descriptor left
// open, no file changed that the reader had no business changing).
//
// A check that fails aborts with a message, so that libFuzzer keeps the input
// as a crash like any sanitizer report.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "platform/headless_console.h"

namespace qex::fuzz {

inline constexpr uint16_t KEY_ENTER = 0x1C0D;
inline constexpr uint16_t KEY_ESC = 0x011B;
inline constexpr uint16_t KEY_ALT_F1 = 0x6800;

// Once per process: the temporary directory (removed at exit), the arena and
// the headless console whose exit throws.
void start_process();

// Before each input: every record at its start value, a clean screen, a window
// pool, the module identity of qex_clu, no keys scripted, and the directory
// empty.
void start_input();

// Keys "typed" when the code under test waits for one.
void script_keys(std::initializer_list<uint16_t> keys);
// n answers for messages and questions that wait: Esc and Enter by turns.
void script_answers(int n);

void write_file(std::string_view name, std::span<const uint8_t> bytes);
void write_file(std::string_view name, std::string_view bytes);
// The file's bytes; ok false when it cannot be read.
std::string read_file(std::string_view name, bool& ok);

// Runs a reader: the program's own exit and a key script used up are ends
// the reader may reach on damaged input; anything else goes on to the fuzzer.
template <class F>
void run_reader(F&& reader) {
  try {
    reader();
  } catch (const ProgramExit&) {
  } catch (const ScriptExhausted&) {
  }
}

// Every file of the directory with its bytes.
using DirectorySnapshot = std::map<std::string, std::string>;
DirectorySnapshot snapshot_directory();

// Every file of before is still there with the same bytes, except those named
// in may_change (which may also be gone); every new file is named in may_appear.
void expect_files_kept(const DirectorySnapshot& before, std::initializer_list<std::string_view> may_change,
                       std::initializer_list<std::string_view> may_appear);

// After each input: closes the file units, then checks that no descriptor of
// the input's is still open.
void finish_input();

// Reports a fault found by a check and aborts.
[[noreturn]] void fault(std::string_view what);

}  // namespace qex::fuzz
