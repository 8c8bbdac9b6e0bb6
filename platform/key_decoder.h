#pragma once
// Terminal input bytes to BIOS key words.  The decoder is a pure state machine:
// it owns no file descriptor and no clock.  The caller feeds the bytes it read
// and tells it when the escape timeout (30 ms without a further byte) elapsed.
#include <cstdint>
#include <span>
#include <vector>

namespace qex {

inline constexpr int ESCAPE_TIMEOUT_MS = 30;

// One SGR mouse report (CSI < b ; x ; y M/m), positions 1-based cells.
struct MouseReport {
  int code = 0;        // the b field as sent (buttons, motion bit 32, wheel 64, modifiers)
  int col = 1;
  int row = 1;
  bool release = false;  // final byte 'm'
};

struct KeyEvents {
  std::vector<uint16_t> keys;        // BIOS words in arrival order
  std::vector<MouseReport> mouse;    // mouse reports in arrival order
  int scroll_lock_toggles = 0;       // F12 presses (the virtual Scroll Lock)
};

struct KeyDecoderOptions {
  // The terminal's VERASE is ^H: then 08 is Backspace's twin swapped (see table).
  bool verase_is_ctrl_h = false;
};

class KeyDecoder {
 public:
  explicit KeyDecoder(KeyDecoderOptions options = {});
  // Feeds bytes; complete keys and reports are appended to out.  A sequence
  // split across calls is completed by the next call.
  void feed(std::span<const uint8_t> bytes, KeyEvents& out);
  // The escape timeout elapsed with no further byte: a lone ESC becomes 011Bh,
  // an incomplete sequence is dropped whole.
  void timeout(KeyEvents& out);
  // An incomplete sequence is waiting (the caller should time it out).
  bool pending() const;

 private:
  KeyDecoderOptions options_;
  std::vector<uint8_t> buf_;  // bytes of the sequence under way
};

// The BIOS word of an ordinary character typed on a US keyboard: its real scan
// code and the character (e.g. 'a' -> 1E61h, 'A' -> 1E41h, '1' -> 0231h,
// ' ' -> 3920h, CR -> 1C0Dh, ESC -> 011Bh, BS -> 0E08h, TAB -> 0F09h, Ctrl+letter
// -> the letter's scan code with character 01..1A).  Bytes 80h..FFh (CP437
// characters typed through UTF-8) get scan code 0.
uint16_t bios_word_for_char(uint8_t ch);

}  // namespace qex
