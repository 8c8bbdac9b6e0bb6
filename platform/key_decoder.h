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
  // Desktops often take Alt+F1..F10 for themselves: Ctrl+F1..F10 then give
  // the Alt words (the keystroke macro keys).
  bool ctrl_fkeys_as_alt = false;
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
  enum class State : uint8_t {
    ground,
    esc,          // one ESC: a lone Esc, an Alt prefix or a sequence introducer
    esc_esc,      // ESC ESC: the first may be the Alt prefix of a sequence
    csi,          // ESC [ (or SS3, ESC O) and its parameter bytes in buf_
    ss3,
    linux_fkey,   // ESC [ [: the Linux console's F1-F5
    x10_mouse,    // ESC [ M and three raw bytes
    string,       // OSC, DCS or APC: skipped up to BEL or ESC backslash
    string_esc,
    utf8,
  };
  bool step(uint8_t byte, KeyEvents& out);
  void finish_csi(uint8_t final_byte, KeyEvents& out);
  void finish_ss3(uint8_t final_byte, KeyEvents& out);
  void finish_key(int key, int32_t ch, int mods, KeyEvents& out);
  void abandon(KeyEvents& out);
  void reset();

  KeyDecoderOptions options_;
  std::vector<uint8_t> buf_;   // parameter bytes of the CSI/SS3 sequence under way (capped)
  State state_ = State::ground;
  uint8_t intro_ = 0;          // the byte after ESC that opened the sequence
  bool alt_prefix_ = false;    // the sequence came after an extra ESC
  bool overflow_ = false;      // the sequence outgrew the cap: it is skipped, not decoded
  bool string_empty_ = true;   // nothing followed the string introducer yet
  int left_ = 0;               // bytes still expected (UTF-8 continuation, X10 mouse)
  char32_t code_point_ = 0;
  char32_t utf8_min_ = 0;      // the smallest code point the UTF-8 length may encode
};

// The BIOS word of an ordinary character typed on a US keyboard: its real scan
// code and the character (e.g. 'a' -> 1E61h, 'A' -> 1E41h, '1' -> 0231h,
// ' ' -> 3920h, CR -> 1C0Dh, ESC -> 011Bh, BS -> 0E08h, TAB -> 0F09h, Ctrl+letter
// -> the letter's scan code with character 01..1A).  Bytes 80h..FFh (CP437
// characters typed through UTF-8) get scan code 0.
uint16_t bios_word_for_char(uint8_t ch);

}  // namespace qex
