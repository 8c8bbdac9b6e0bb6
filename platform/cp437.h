#pragma once
// Code page 437: every byte value as a Unicode code point, the way the PC's
// character generator drew it (0x00 blank, 0x01 face, ... 0x1B left arrow, ...).
#include <cstdint>
#include <string>

namespace qex {

char32_t cp437_to_unicode(uint8_t byte);
// The CP437 byte for a code point, or -1 when it has none.  U+00A0 gives -1
// (255 is the editor's "ignore" code and is never typed).
int unicode_to_cp437(char32_t cp);
// UTF-8 text of one byte's glyph; with utf8 = false an ASCII stand-in
// (box drawing as + - |, other non-ASCII as '?', control glyphs as '.').
std::string cp437_glyph(uint8_t byte, bool utf8);

}  // namespace qex
