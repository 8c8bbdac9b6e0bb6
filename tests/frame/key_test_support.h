#pragma once
// Key words and a fixture for driving the key reader on the headless console.
#include <cstdint>
#include <string>
#include <vector>

#include "frame/key_reader.h"
#include "platform/headless_console.h"
#include "platform/key_decoder.h"
#include "tests/support/headless_fixture.h"

namespace qex::test {

inline constexpr uint16_t K_ENTER = 0x1C0D;
inline constexpr uint16_t K_ESC = 0x011B;
inline constexpr uint16_t K_BACKSPACE = 0x0E08;
inline constexpr uint16_t K_F2 = 0x3C00;
inline constexpr uint16_t K_F10 = 0x4400;
inline constexpr uint16_t K_RIGHT = 0x4D00;
inline constexpr uint16_t K_CTRL_HOME = 0x7700;
inline constexpr uint16_t K_CTRL_END = 0x7500;
inline uint16_t k_alt_f(int n) {
  return static_cast<uint16_t>((0x67 + n) << 8);
}
inline uint16_t k(char c) {
  return bios_word_for_char(static_cast<uint8_t>(c));
}

class KeyReaderTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    backend().on_key_wait = [this](const Console& c) { screens_.push_back(screen_text(c)); };
  }
  // The next n bytes of the key stream.
  std::string read_bytes(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += static_cast<char>(read_key_with_macros());
    return out;
  }
  // Row r (1-based) of the screen as it stood while the program waited for script key i (0-based).
  std::string row_at_wait(size_t i, int r) const {
    if (i >= screens_.size()) return "<no wait " + std::to_string(i) + ">";
    size_t start = 0;
    for (int n = 1; n < r; ++n) start = screens_[i].find('\n', start) + 1;
    return screens_[i].substr(start, screens_[i].find('\n', start) - start);
  }
  static std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int v : b) s += static_cast<char>(v);
    return s;
  }
  std::vector<std::string> screens_;
};

}  // namespace qex::test
