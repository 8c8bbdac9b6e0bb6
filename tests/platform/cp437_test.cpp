/*
 * Checks the translation between the 256 bytes of code page 437 and what a terminal can draw, both
 * as UTF-8 and as plain ASCII, and the way back from a typed code point to a byte. A small strict
 * decoder turns the UTF-8 glyphs into code points so that they can be counted and compared.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <vector>

namespace qex {
namespace {

// Decodes one UTF-8 string into code points; an empty result means it was malformed.
std::vector<char32_t> decode_utf8(const std::string& s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    // The leading bits give the length: 110 means two bytes, 1110 three and 11110 four. A stray
    // continuation byte such as 90h gets 0 and is refused.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return {};
    // The mask drops the length bits: 1Fh for two bytes, 0Fh for three, 07h for four.
    char32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return {};
      // Each further byte adds six bits: E2h 86h 90h goes from 2 to 86h to 2190h, the left arrow.
      cp = (cp << 6) | (c & 0x3F);
    }
    out.push_back(cp);
    i += static_cast<size_t>(len);
  }
  return out;
}

TEST(Cp437, EveryByteDrawsOnePrintableGlyphInBothModes) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    std::vector<char32_t> cps = decode_utf8(cp437_glyph(static_cast<uint8_t>(b), true));
    // Exactly one code point for each byte, so that a screen cell never turns into none or two.
    ASSERT_EQ(cps.size(), 1u);
    EXPECT_GE(cps[0], 0x20u);
    EXPECT_FALSE(cps[0] >= 0x7F && cps[0] < 0xA0) << "DEL or a C1 control";

    std::string ascii = cp437_glyph(static_cast<uint8_t>(b), false);
    ASSERT_EQ(ascii.size(), 1u);
    EXPECT_GE(ascii[0], 0x20);
    EXPECT_LT(ascii[0], 0x7F);
  }
}

TEST(Cp437, KnownGlyphs) {
  struct Case {
    uint8_t byte;
    char32_t cp;
  };
  const Case cases[] = {
      {0x01, U'\u263A'}, {0x03, U'\u2665'}, {0x0D, U'\u266A'}, {0x14, U'\u00B6'}, {0x1B, U'\u2190'},
      {0x1F, U'\u25BC'}, {0x41, U'A'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9E, U'\u20A7'},
      {0xB3, U'\u2502'}, {0xC9, U'\u2554'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xEA, U'\u03A9'},
      {0xFB, U'\u221A'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437_to_unicode(c.byte), c.cp) << int(c.byte);
  EXPECT_EQ(cp437_glyph(0x1B, true), "\u2190");
  EXPECT_EQ(cp437_glyph(0xFF, true), " ");
  EXPECT_EQ(cp437_glyph(0x00, true), " ");
}

TEST(Cp437, GlyphsMapBackToTheirBytes) {
  // 0x00 shares the blank with 0x20, and 0xFF is never typed.
  for (int b = 1; b <= 254; ++b) {
    // Coming back to the same byte also proves that no two bytes in this range share a code point.
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<uint8_t>(b))), b) << b;
  }
}

TEST(Cp437, ReverseLookupRefusesControlsAndUnknownCodePoints) {
  struct Case {
    char32_t cp;
    int byte;
  };
  // Control codes are refused even where the byte of that number has a glyph: U+001B gives -1,
  // while the arrow U+2190 gives 1Bh. Look-alikes share a byte: beta goes to E1h with the sharp s,
  // and the ohm sign to EAh with omega.
  const Case cases[] = {
      {0x1B, -1},       {0x0A, -1},        {0x01, -1},       {0x7F, -1},         {0x00, -1},
      {U'\u00A0', -1},  {U'\u4E00', -1},   {U'\U0001F600', -1}, {U'~', 0x7E},   {U' ', 0x20},
      {U'\u03B2', 0xE1}, {U'\u2126', 0xEA},
  };
  for (const Case& c : cases) EXPECT_EQ(unicode_to_cp437(c.cp), c.byte) << std::hex << uint32_t(c.cp);
}

TEST(Cp437, AsciiFallbackKeepsFramesShadesAndArrowsReadable) {
  struct Case {
    uint8_t byte;
    char ascii;
  };
  // Single and double lines fall back to the same character, and corners and junctions to a plus.
  // Letters without an ASCII form become a question mark, so the width stays at one character.
  const Case cases[] = {
      {0xC4, '-'}, {0xCD, '-'}, {0xB3, '|'}, {0xBA, '|'}, {0xC9, '+'}, {0xDA, '+'}, {0xC5, '+'},
      {0xB4, '+'}, {0xB0, '#'}, {0xDB, '#'}, {0xDF, '#'}, {0x1B, '<'}, {0x1A, '>'}, {0x18, '^'},
      {0x19, 'v'}, {0x82, '?'}, {0xE3, '?'}, {0x41, 'A'}, {0x00, ' '}, {0xFF, ' '}, {0x0B, '.'},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437_glyph(c.byte, false), std::string(1, c.ascii)) << int(c.byte);
}

}  // namespace
}  // namespace qex
