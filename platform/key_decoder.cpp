#include "platform/key_decoder.h"

#include <algorithm>
#include <array>

#include "platform/cp437.h"

namespace qex {
namespace {

constexpr uint8_t ESC = 0x1B;
constexpr uint16_t ESC_WORD = 0x011B;

// What a key comes to: a BIOS word, the Scroll Lock toggle, or nothing (the PC/AT
// keyboard has no word for it, so the program never saw it either).
constexpr int NO_KEY = -1;
constexpr int SCROLL_LOCK = 0x10000;

// A CSI or SS3 sequence longer than this (ESC and final byte included) is a runaway:
// skipped to its end and never decoded.  Real key reports are far shorter.  String
// sequences (OSC, DCS, APC) are scanned for their end and never stored, so they need
// no cap.
constexpr size_t MAX_SEQUENCE = 64;

constexpr int MOD_SHIFT = 1;
constexpr int MOD_ALT = 2;
constexpr int MOD_CTRL = 4;

// Named keys of the escape sequences; F1..F12 are 1..12.
enum Key : int {
  KEY_NONE = 0,
  KEY_F1 = 1,
  KEY_F10 = 10,
  KEY_F11 = 11,
  KEY_F12 = 12,
  KEY_UP,
  KEY_DOWN,
  KEY_RIGHT,
  KEY_LEFT,
  KEY_HOME,
  KEY_END,
  KEY_PGUP,
  KEY_PGDN,
  KEY_INS,
  KEY_DEL,
  KEY_BACK_TAB,
};

// US PC/AT keyboard scan codes of the printable characters 20h..7Eh.
constexpr std::array<uint8_t, 95> PRINTABLE_SCAN = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // 20
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 30
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // 40
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // 50
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // 60
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // 70
};

constexpr int word(int scan, int ch) { return scan << 8 | ch; }

bool is_letter(int32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
int scan_of(int32_t printable) { return PRINTABLE_SCAN[static_cast<size_t>(printable - 0x20)]; }

// A code point typed as text: its CP437 byte with scan code 0, as the BIOS gives
// for a character entered with Alt and the keypad.  Byte 0 would read as
// Ctrl-Break and 255 is the editor's "ignore" code: neither may be typed.
int text_word(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return bios_word_for_char(static_cast<uint8_t>(cp));
  const int byte = unicode_to_cp437(cp);
  return byte <= 0 || byte >= 0xFF ? NO_KEY : byte;
}

// A key reported by its character (the kitty protocol, modifyOtherKeys, ESC + key).
// The BIOS looks at Alt first, then Ctrl, then Shift.
int char_key_word(int32_t c, int mods) {
  if (mods & MOD_ALT) {
    if (is_letter(c)) return word(scan_of(c), 0);
    if (c >= '1' && c <= '9') return word(0x78 + (c - '1'), 0);
    if (c == '0') return 0x8100;
    if (c == '-') return 0x8200;
    if (c == '=') return 0x8300;
    return NO_KEY;
  }
  if (mods & MOD_CTRL) {
    if (is_letter(c)) return word(scan_of(c), (c | 0x20) - 'a' + 1);
    switch (c) {
      case 13: return 0x1C0A;
      case 8: case 127: return 0x0E7F;
      case '[': return 0x1A1B;
      case ']': return 0x1B1D;
      case '\\': return 0x0000;  // the terminal's Ctrl-\ is the Break key
      case '2': case '@': return 0x0300;
      case '6': case '^': return 0x071E;
      case '-': case '_': return 0x0C1F;
      default: return NO_KEY;
    }
  }
  switch (c) {
    case 13: return 0x1C0D;
    case 9: return mods & MOD_SHIFT ? 0x0F00 : 0x0F09;
    case 8: case 127: return 0x0E08;
    case 27: return ESC_WORD;
    default: break;
  }
  if (c < 0x20 || c == 0x7F || c > 0x10FFFF) return NO_KEY;
  if ((mods & MOD_SHIFT) && c >= 'a' && c <= 'z') c -= 0x20;
  return text_word(static_cast<char32_t>(c));
}

int named_key_word(int key, int mods) {
  if (key >= KEY_F1 && key <= KEY_F10) {
    const int base = mods & MOD_ALT ? 0x68 : mods & MOD_CTRL ? 0x5E : mods & MOD_SHIFT ? 0x54 : 0x3B;
    return word(base + key - KEY_F1, 0);
  }
  if (key == KEY_F12) return SCROLL_LOCK;
  // The PC/AT BIOS has no Alt forms of the cursor keys, and Ctrl forms of some only.
  struct Words {
    int key, plain, ctrl;
  };
  static constexpr Words NAV[] = {
      {KEY_UP, 0x4800, NO_KEY},   {KEY_DOWN, 0x5000, NO_KEY}, {KEY_RIGHT, 0x4D00, 0x7400},
      {KEY_LEFT, 0x4B00, 0x7300}, {KEY_HOME, 0x4700, 0x7700}, {KEY_END, 0x4F00, 0x7500},
      {KEY_PGUP, 0x4900, 0x8400}, {KEY_PGDN, 0x5100, 0x7600}, {KEY_INS, 0x5200, NO_KEY},
      {KEY_DEL, 0x5300, NO_KEY},  {KEY_BACK_TAB, 0x0F00, NO_KEY},
  };
  if (mods & MOD_ALT) return NO_KEY;
  for (const Words& w : NAV) {
    if (w.key == key) return mods & MOD_CTRL ? w.ctrl : w.plain;
  }
  return NO_KEY;  // F11 and anything unnamed
}

// xterm and kitty send the modifiers as 1 + bits (shift 1, alt 2, ctrl 4).  Caps
// Lock and Num Lock (kitty 64, 128) do not change the key; a Super, Hyper or Meta
// key makes a combination the PC never had: -1.
int modifier_bits(int field) {
  if (field <= 1) return 0;
  const int bits = (field - 1) & ~(64 | 128);
  return (bits & ~(MOD_SHIFT | MOD_ALT | MOD_CTRL)) != 0 ? -1 : bits;
}

// The parameter bytes of a CSI or SS3 sequence: up to four ';' fields, each with
// its first two ':' sub-fields (the kitty protocol puts the event type there).
struct Params {
  static constexpr int MAX_FIELDS = 4;
  std::array<int, MAX_FIELDS> value{};
  std::array<int, MAX_FIELDS> sub{};
  int count = 0;
  uint8_t marker = 0;      // a private marker < = > ? before the parameters
  bool valid = true;       // false on intermediate bytes or misplaced markers

  int field(int i) const { return i < count ? value[static_cast<size_t>(i)] : 0; }
  // The kitty protocol's key release (event type 3 after the modifiers) is no key stroke.
  bool release() const { return count >= 2 && sub[1] == 3; }
};

Params parse_params(const std::vector<uint8_t>& bytes) {
  Params p;
  size_t i = 0;
  if (!bytes.empty() && bytes[0] >= '<' && bytes[0] <= '?') p.marker = bytes[i++];
  if (i < bytes.size()) p.count = 1;
  int sub_index = 0;
  for (; i < bytes.size(); ++i) {
    const uint8_t b = bytes[i];
    const size_t f = static_cast<size_t>(p.count - 1);
    if (b >= '0' && b <= '9') {
      if (f >= Params::MAX_FIELDS || sub_index > 1) continue;
      int& v = sub_index == 0 ? p.value[f] : p.sub[f];
      v = v > 1000000 ? v : v * 10 + (b - '0');  // saturates: no overflow on long numbers
    } else if (b == ';') {
      ++p.count;
      sub_index = 0;
    } else if (b == ':') {
      ++sub_index;
    } else {
      p.valid = false;
    }
  }
  return p;
}

int tilde_key(int number) {
  switch (number) {
    case 1: case 7: return KEY_HOME;
    case 4: case 8: return KEY_END;
    case 2: return KEY_INS;
    case 3: return KEY_DEL;
    case 5: return KEY_PGUP;
    case 6: return KEY_PGDN;
    case 11: case 12: case 13: case 14: case 15: return KEY_F1 + number - 11;
    case 17: case 18: case 19: case 20: case 21: return KEY_F1 + number - 12;
    case 23: return KEY_F11;
    case 24: return KEY_F12;
    default: return KEY_NONE;
  }
}

// The Linux console sends F13-F20 for Shift+F1-F8.
int linux_shifted_fkey(int number) {
  static constexpr int NUMBERS[] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 8; ++i) {
    if (NUMBERS[i] == number) return KEY_F1 + i;
  }
  return KEY_NONE;
}

int letter_key(uint8_t final_byte) {
  switch (final_byte) {
    case 'A': return KEY_UP;
    case 'B': return KEY_DOWN;
    case 'C': return KEY_RIGHT;
    case 'D': return KEY_LEFT;
    case 'H': return KEY_HOME;
    case 'F': return KEY_END;
    case 'P': case 'Q': case 'R': case 'S': return KEY_F1 + (final_byte - 'P');
    default: return KEY_NONE;
  }
}

void deliver(int outcome, KeyEvents& out) {
  if (outcome == SCROLL_LOCK) {
    ++out.scroll_lock_toggles;
  } else if (outcome != NO_KEY) {
    out.keys.push_back(static_cast<uint16_t>(outcome));
  }
}

// ESC + a character that is not the start of a sequence: Alt+key when the BIOS has
// that word, else the ESC was an Esc key of its own and the character follows.
// This keeps an Esc typed ahead of another key from being lost.
void esc_then_char(uint8_t ch, KeyEvents& out) {
  const int alt = char_key_word(ch, MOD_ALT);
  if (alt != NO_KEY) {
    deliver(alt, out);
  } else {
    out.keys.push_back(ESC_WORD);
    deliver(bios_word_for_char(ch), out);
  }
}

}  // namespace

uint16_t bios_word_for_char(uint8_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return static_cast<uint16_t>(word(scan_of(ch), ch));
  if (ch >= 0x80) return ch;
  switch (ch) {
    case 0x00: return 0x0000;
    case 0x08: return 0x0E08;
    case 0x09: return 0x0F09;
    case 0x0D: return 0x1C0D;
    case 0x1B: return ESC_WORD;
    case 0x1C: return 0x2B1C;  // Ctrl+backslash
    case 0x1D: return 0x1B1D;  // Ctrl+]
    case 0x1E: return 0x071E;  // Ctrl+6
    case 0x1F: return 0x0C1F;  // Ctrl+-
    case 0x7F: return 0x0E7F;
    default: return static_cast<uint16_t>(word(PRINTABLE_SCAN['a' + ch - 1 - 0x20], ch));  // Ctrl+letter
  }
}

KeyDecoder::KeyDecoder(KeyDecoderOptions options) : options_(options) {}

bool KeyDecoder::pending() const { return state_ != State::ground; }

void KeyDecoder::reset() {
  state_ = State::ground;
  buf_.clear();
  intro_ = 0;
  alt_prefix_ = false;
  overflow_ = false;
  string_empty_ = true;
  left_ = 0;
}

void KeyDecoder::feed(std::span<const uint8_t> bytes, KeyEvents& out) {
  for (uint8_t b : bytes) {
    while (!step(b, out)) {
    }
  }
}

void KeyDecoder::timeout(KeyEvents& out) {
  switch (state_) {
    case State::ground:
      return;
    case State::esc:
      out.keys.push_back(ESC_WORD);
      break;
    case State::esc_esc:
      out.keys.push_back(ESC_WORD);
      out.keys.push_back(ESC_WORD);
      break;
    case State::string_esc:
      abandon(out);
      out.keys.push_back(ESC_WORD);
      break;
    case State::utf8:
      break;
    default:
      abandon(out);
      break;
  }
  reset();
}

// A sequence that ends early (timeout, or a byte that cannot belong to it) is
// dropped; an introducer that nothing followed was a key: ESC O is Alt+O.
void KeyDecoder::abandon(KeyEvents& out) {
  if (alt_prefix_) out.keys.push_back(ESC_WORD);
  bool bare = false;
  if (state_ == State::csi || state_ == State::ss3) bare = buf_.empty() && !overflow_;
  if (state_ == State::string || state_ == State::string_esc) bare = string_empty_;
  if (bare) esc_then_char(intro_, out);
  reset();
}

// A decoded key; with an extra ESC before it, Alt+key if the BIOS has that word,
// otherwise the ESC was an Esc key and the key follows.
void KeyDecoder::finish_key(int key, int32_t ch, int mods, KeyEvents& out) {
  auto resolve = [&](int m) {
    if (m < 0) return NO_KEY;
    if (key != KEY_NONE) {
      if (options_.ctrl_fkeys_as_alt && key >= KEY_F1 && key <= KEY_F10 && (m & MOD_CTRL)) m = (m & ~MOD_CTRL) | MOD_ALT;
      return named_key_word(key, m);
    }
    return ch >= 0 ? char_key_word(ch, m) : NO_KEY;
  };
  int outcome = alt_prefix_ && mods >= 0 ? resolve(mods | MOD_ALT) : NO_KEY;
  if (outcome == NO_KEY) {
    if (alt_prefix_) out.keys.push_back(ESC_WORD);
    outcome = resolve(mods);
  }
  deliver(outcome, out);
  reset();
}

void KeyDecoder::finish_csi(uint8_t final_byte, KeyEvents& out) {
  const Params p = parse_params(buf_);
  int key = KEY_NONE;
  int32_t ch = -1;
  int mods = 0;
  if (!p.valid || p.release()) {
    // dropped
  } else if (p.marker == '<') {
    if ((final_byte == 'M' || final_byte == 'm') && p.count == 3 && p.field(1) >= 1 && p.field(2) >= 1) {
      out.mouse.push_back(MouseReport{p.field(0), p.field(1), p.field(2), final_byte == 'm'});
    }
  } else if (p.marker != 0) {
    // replies to queries (device attributes, kitty flags, modes): not keys
  } else if (final_byte == '~' && p.field(0) == 27 && p.count >= 3) {
    ch = p.field(2);  // xterm modifyOtherKeys: CSI 27 ; modifiers ; code point ~
    mods = modifier_bits(p.field(1));
  } else if (final_byte == '~' || final_byte == '^' || final_byte == '$' || final_byte == '@') {
    key = tilde_key(p.field(0));
    mods = modifier_bits(p.field(1));
    if (key == KEY_NONE && final_byte == '~') {
      key = linux_shifted_fkey(p.field(0));
      if (key != KEY_NONE && mods >= 0) mods |= MOD_SHIFT;
    }
    // rxvt puts the modifiers into the final byte instead.
    if (final_byte == '^') mods = MOD_CTRL;
    if (final_byte == '$') mods = MOD_SHIFT;
    if (final_byte == '@') mods = MOD_CTRL | MOD_SHIFT;
  } else if (final_byte == 'u') {
    ch = p.field(0);  // kitty: CSI code point ; modifiers u
    mods = modifier_bits(p.field(1));
  } else if (final_byte == 'Z') {
    key = KEY_BACK_TAB;  // Shift is part of the key
    mods = modifier_bits(p.field(1));
    if (mods > 0) mods &= ~MOD_SHIFT;
  } else if (final_byte >= 'a' && final_byte <= 'd' && p.count == 0) {
    key = letter_key(static_cast<uint8_t>(final_byte - 0x20));  // rxvt Shift+arrow
  } else {
    key = letter_key(final_byte);
    mods = modifier_bits(p.field(1));
  }
  finish_key(key, ch, mods, out);
}

void KeyDecoder::finish_ss3(uint8_t final_byte, KeyEvents& out) {
  const Params p = parse_params(buf_);
  int key = KEY_NONE;
  int mods = 0;
  if (p.valid && p.marker == 0 && !p.release()) {
    if (final_byte >= 'a' && final_byte <= 'd' && p.count == 0) {
      key = letter_key(static_cast<uint8_t>(final_byte - 0x20));  // rxvt Ctrl+arrow
      mods = MOD_CTRL;
    } else {
      key = letter_key(final_byte);
      // Older xterms send the modifier alone (SS3 5 P) or after a 1 (SS3 1 ; 5 P).
      mods = modifier_bits(p.field(p.count >= 2 ? 1 : 0));
    }
  }
  finish_key(key, -1, mods, out);
}

// Takes one byte; false when the byte ended what was under way without belonging
// to it and must be taken again in the new state.
bool KeyDecoder::step(uint8_t b, KeyEvents& out) {
  switch (state_) {
    case State::ground:
      if (b == ESC) {
        state_ = State::esc;
      } else if (b >= 0x80) {
        // UTF-8 lead bytes; C0, C1 and F5..FF never start a valid sequence.
        if (b >= 0xC2 && b <= 0xF4) {
          left_ = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
          static constexpr char32_t MIN[] = {0x80, 0x800, 0x10000};
          utf8_min_ = MIN[left_ - 1];
          code_point_ = b & (0x3F >> left_);
          state_ = State::utf8;
        }
      } else {
        switch (b) {
          case 0x0A: out.keys.push_back(0x1C0A); break;
          case 0x7F: out.keys.push_back(options_.verase_is_ctrl_h ? 0x0E7F : 0x0E08); break;
          case 0x08: out.keys.push_back(options_.verase_is_ctrl_h ? 0x0E08 : 0x0E7F); break;
          case 0x1C: out.keys.push_back(0x0000); break;  // Ctrl-\ stands for Ctrl-Break
          case 0x00: out.keys.push_back(0x0300); break;  // Ctrl+@ / Ctrl+2, never Ctrl-Break
          default: out.keys.push_back(bios_word_for_char(b)); break;
        }
      }
      return true;

    case State::esc:
      switch (b) {
        case '[': state_ = State::csi; break;
        case 'O': state_ = State::ss3; break;
        case ']': case 'P': case '_': state_ = State::string; break;  // OSC, DCS, APC
        case ESC: state_ = State::esc_esc; break;
        default: state_ = State::ground; break;
      }
      if (state_ != State::ground) {
        intro_ = b;
        return true;
      }
      if (b == 0x7F && options_.verase_is_ctrl_h) {
        out.keys.push_back(0x0E7F);
        return true;
      }
      if (b >= 0x20 && b < 0x7F) {
        esc_then_char(b, out);
        return true;
      }
      out.keys.push_back(ESC_WORD);
      return false;

    case State::esc_esc:
      if (b == '[' || b == 'O') {
        state_ = b == '[' ? State::csi : State::ss3;
        intro_ = b;
        alt_prefix_ = true;
        return true;
      }
      out.keys.push_back(ESC_WORD);
      state_ = State::esc;
      return false;

    case State::csi:
    case State::ss3: {
      if (state_ == State::csi && buf_.empty() && !overflow_) {
        if (b == '[') {
          state_ = State::linux_fkey;
          return true;
        }
        if (b == 'M') {
          state_ = State::x10_mouse;
          left_ = 3;
          return true;
        }
      }
      // rxvt ends Shift+key reports with '$', an intermediate byte elsewhere.
      const bool rxvt_final = b == '$' && state_ == State::csi && !buf_.empty() && !overflow_ &&
                              std::all_of(buf_.begin(), buf_.end(), [](uint8_t c) { return c >= '0' && c <= '9'; });
      if (b >= 0x20 && b <= 0x3F && !rxvt_final) {
        if (buf_.size() + 3 < MAX_SEQUENCE) {  // room for the byte and the final byte
          buf_.push_back(b);
        } else {
          overflow_ = true;
        }
        return true;
      }
      if ((b >= 0x40 && b <= 0x7E) || rxvt_final) {
        if (overflow_) {
          finish_key(KEY_NONE, -1, 0, out);
        } else if (state_ == State::csi) {
          finish_csi(b, out);
        } else {
          finish_ss3(b, out);
        }
        return true;
      }
      abandon(out);
      return false;
    }

    case State::linux_fkey:
      if (b >= 0x40 && b <= 0x7E) {
        finish_key(b >= 'A' && b <= 'E' ? KEY_F1 + (b - 'A') : KEY_NONE, -1, 0, out);
        return true;
      }
      abandon(out);
      return false;

    case State::x10_mouse:
      // Only a terminal without SGR reporting sends these; the raw bytes must not leak.
      if (--left_ == 0) finish_key(KEY_NONE, -1, 0, out);
      return true;

    case State::string:
      if (b == 0x07) {
        reset();
      } else if (b == ESC) {
        state_ = State::string_esc;
      } else {
        string_empty_ = false;
      }
      return true;

    case State::string_esc:
      if (b == '\\') {
        reset();
        return true;
      }
      // An ESC that is not the string terminator starts something new.
      abandon(out);
      state_ = State::esc;
      return false;

    case State::utf8:
      if ((b & 0xC0) != 0x80) {
        reset();
        return false;
      }
      code_point_ = code_point_ << 6 | (b & 0x3F);
      if (--left_ > 0) return true;
      state_ = State::ground;
      if (code_point_ >= utf8_min_ && code_point_ <= 0x10FFFF && (code_point_ < 0xD800 || code_point_ > 0xDFFF)) {
        deliver(text_word(code_point_), out);
      }
      return true;
  }
  return true;
}

}  // namespace qex
