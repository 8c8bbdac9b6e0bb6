#include "platform/cp437.h"

#include <array>

namespace qex {

namespace {

// The glyphs of the PC's character generator, byte by byte.  The control range
// drew pictures (faces, suits, arrows) rather than acting, and the programs put
// those bytes on screen as pictures, so they are pictures here too.  0x00 and
// 0xFF drew as blanks.
constexpr std::array<char32_t, 256> GLYPHS = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',  // 00
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',  // 08
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',  // 10
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',  // 18
    U' ',      U'!',      U'"',      U'#',      U'$',      U'%',      U'&',      U'\'',      // 20
    U'(',      U')',      U'*',      U'+',      U',',      U'-',      U'.',      U'/',       // 28
    U'0',      U'1',      U'2',      U'3',      U'4',      U'5',      U'6',      U'7',       // 30
    U'8',      U'9',      U':',      U';',      U'<',      U'=',      U'>',      U'?',       // 38
    U'@',      U'A',      U'B',      U'C',      U'D',      U'E',      U'F',      U'G',       // 40
    U'H',      U'I',      U'J',      U'K',      U'L',      U'M',      U'N',      U'O',       // 48
    U'P',      U'Q',      U'R',      U'S',      U'T',      U'U',      U'V',      U'W',       // 50
    U'X',      U'Y',      U'Z',      U'[',      U'\\',     U']',      U'^',      U'_',       // 58
    U'`',      U'a',      U'b',      U'c',      U'd',      U'e',      U'f',      U'g',       // 60
    U'h',      U'i',      U'j',      U'k',      U'l',      U'm',      U'n',      U'o',       // 68
    U'p',      U'q',      U'r',      U's',      U't',      U'u',      U'v',      U'w',       // 70
    U'x',      U'y',      U'z',      U'{',      U'|',      U'}',      U'~',      U'\u2302',  // 78
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',  // 80
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',  // 88
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',  // 90
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',  // 98
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',  // A0
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',  // A8
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',  // B0
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',  // B8
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',  // C0
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',  // C8
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',  // D0
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',  // D8
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',  // E0
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',  // E8
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',  // F0
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',  // F8
};

// Code points that text from elsewhere uses for the same glyph (a Greek beta
// typed for the sharp s that the PC drew as beta, the ohm sign for omega, ...).
struct Alias {
  char32_t cp;
  uint8_t byte;
};
constexpr std::array<Alias, 7> ALIASES = {{
    {U'\u03B2', 0xE1},  // beta
    {U'\u03BC', 0xE6},  // Greek mu
    {U'\u2126', 0xEA},  // ohm sign
    {U'\u2211', 0xE4},  // n-ary summation
    {U'\u2205', 0xED},  // empty set
    {U'\u2208', 0xEE},  // element of
    {U'\u220A', 0xEE},  // small element of
}};

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The stand-in on a terminal that cannot show the glyph.  Frames must still
// read as frames and arrows as directions (scroll bars, menus), so those get
// their nearest ASCII shape; everything else that is not ASCII is '?'.
char ascii_stand_in(uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) return static_cast<char>(byte);
  switch (byte) {
    case 0x00:
    case 0xFF:
      return ' ';
    case 0x10: case 0x1A:
      return '>';
    case 0x11: case 0x1B:
      return '<';
    case 0x18: case 0x1E:
      return '^';
    case 0x19: case 0x1F:
      return 'v';
    case 0x12: case 0x17:
      return '|';
    case 0x1D:
      return '-';
    case 0x07: case 0x09: case 0x0F:
      return '*';
    case 0x7F:
      return '^';
    case 0xB3: case 0xBA:
      return '|';
    case 0xC4: case 0xCD:
      return '-';
    case 0xB0: case 0xB1: case 0xB2: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: case 0xFE:
      return '#';
    case 0xF9: case 0xFA:
      return '.';
    default:
      break;
  }
  if (byte < 0x20) return '.';
  if (byte >= 0xB4 && byte <= 0xDA) return '+';  // the remaining corners, tees and crosses
  return '?';
}

struct GlyphTables {
  std::array<std::string, 256> utf8;
  std::array<std::string, 256> ascii;
  GlyphTables() {
    for (int b = 0; b < 256; ++b) {
      append_utf8(utf8[b], b == 0xFF ? U' ' : GLYPHS[b]);
      ascii[b] = std::string(1, ascii_stand_in(static_cast<uint8_t>(b)));
    }
  }
};

const GlyphTables& glyph_tables() {
  static const GlyphTables tables;
  return tables;
}

}  // namespace

char32_t cp437_to_unicode(uint8_t byte) { return GLYPHS[byte]; }

int unicode_to_cp437(char32_t cp) {
  // Control code points are actions, not glyphs: only the pictures map back.
  if (cp < 0x20 || cp == 0x7F) return -1;
  if (cp < 0x7F) return static_cast<int>(cp);
  if (cp == U'\u00A0') return -1;
  for (int b = 1; b < 256; ++b) {
    if (b >= 0x20 && b < 0x7F) continue;
    if (GLYPHS[b] == cp) return b;
  }
  for (const Alias& a : ALIASES) {
    if (a.cp == cp) return a.byte;
  }
  return -1;
}

std::string cp437_glyph(uint8_t byte, bool utf8) {
  const GlyphTables& t = glyph_tables();
  return utf8 ? t.utf8[byte] : t.ascii[byte];
}

}  // namespace qex
