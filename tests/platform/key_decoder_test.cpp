/*
 * Checks how bytes from a terminal become 16-bit BIOS key words, mouse reports and scroll lock
 * toggles. KeyDecoder holds an unfinished sequence between calls of feed, and timeout settles what
 * is left; both add to the KeyEvents passed in. A table of inputs runs twice, fed whole and byte
 * by byte, because a sequence may arrive split at any point. The other tests cover the timeout,
 * the options, the length cap and the word for a single character.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace qex {
namespace {

using namespace std::string_view_literals;

// The span borrows the text, which must stay alive during the feed. Its length comes from the
// view, so zero bytes pass through if the view was made with sv.
std::span<const uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Mouse reports as plain fields, so gtest can compare and print them.
std::vector<std::array<int, 4>> fields_of(const std::vector<MouseReport>& reports) {
  std::vector<std::array<int, 4>> v;
  for (const MouseReport& m : reports) v.push_back({m.code, m.col, m.row, m.release ? 1 : 0});
  return v;
}

// The defaults let a row that gives only keys stop after them. Members are filled in order, so a
// row with mouse reports has to write its toggle count as well.
struct Case {
  const char* name;
  std::string_view input;  // what the terminal sent, followed by the escape timeout
  std::vector<uint16_t> keys;
  int toggles = 0;
  std::vector<MouseReport> mouse = {};
};

// A word has the scan code in its high byte and the character in its low byte: 'a' is 0x1E61, and
// Alt+A, which has no character, is 0x1E00. In the xterm forms the number after the semicolon is
// the modifier: 2 is shift, 3 alt, 5 ctrl, so "\033[1;5D" is Ctrl+Left, 0x7300. Many rows for
// dropped input end in a plain x, 0x2D78: it shows that decoding picks up again right behind the
// sequence and that none of its bytes came out as keys.
const Case CASES[] = {
    // Plain bytes.
    {"printable", "aA1! -=[;'`\\,./", {0x1E61, 0x1E41, 0x0231, 0x0221, 0x3920, 0x0C2D, 0x0D3D, 0x1A5B,
                                         0x273B, 0x2827, 0x2960, 0x2B5C, 0x332C, 0x342E, 0x352F}},
    {"enter, ctrl+enter", "\r\n", {0x1C0D, 0x1C0A}},
    {"backspace, ctrl+backspace", "\x7f\b", {0x0E08, 0x0E7F}},
    {"tab, shift+tab", "\t\033[Z", {0x0F09, 0x0F00}},
    {"ctrl-c, ctrl-break, ctrl+letters", "\x03\x1c\x01\x1a", {0x2E03, 0x0000, 0x1E01, 0x2C1A}},
    {"ctrl+@ ] ^ _", "\0\x1d\x1e\x1f"sv, {0x0300, 0x1B1D, 0x071E, 0x0C1F}},
    {"utf-8 with a cp437 form", "\u00e9\u00fc\u2591\u263a", {0x0082, 0x0081, 0x00B0, 0x0001}},
    {"utf-8 without one, nbsp", "\u20ac\u00a0x", {0x2D78}},
    {"invalid utf-8", "\xff\x80\xc3(\xc0\xaf\xed\xa0\x80\xe2\x82z", {0x0A28, 0x2C7A}},

    // Esc, Alt and the ESC prefix.
    {"lone esc", "\033", {0x011B}},
    {"esc esc", "\033\033", {0x011B, 0x011B}},
    {"alt+letter, alt+digit", "\033a\033Z\0331\0339\0330\033-", {0x1E00, 0x2C00, 0x7800, 0x8000, 0x8100, 0x8200}},
    {"esc then a key without alt form", "\033;\033\r", {0x011B, 0x273B, 0x011B, 0x1C0D}},
    {"esc esc letter", "\033\033a", {0x011B, 0x1E00}},
    {"esc before an arrow", "\033\033[A", {0x011B, 0x4800}},
    {"esc before f-keys is alt", "\033\033OP\033\033[21~", {0x6800, 0x7100}},
    {"alt+o alone", "\033O", {0x1800}},
    {"alt+p alone", "\033P", {0x1900}},
    {"alt+[ alone", "\033[", {0x011B, 0x1A5B}},

    // xterm.
    {"xterm arrows", "\033[A\033[B\033[C\033[D", {0x4800, 0x5000, 0x4D00, 0x4B00}},
    {"xterm application arrows", "\033OA\033OB\033OC\033OD", {0x4800, 0x5000, 0x4D00, 0x4B00}},
    {"xterm home end", "\033[H\033[F\033OH\033OF", {0x4700, 0x4F00, 0x4700, 0x4F00}},
    {"xterm paging, ins, del", "\033[5~\033[6~\033[2~\033[3~", {0x4900, 0x5100, 0x5200, 0x5300}},
    {"xterm ctrl+cursor keys", "\033[1;5D\033[1;5C\033[1;5H\033[1;5F\033[5;5~\033[6;5~",
     {0x7300, 0x7400, 0x7700, 0x7500, 0x8400, 0x7600}},
    {"xterm shift+arrow is the arrow", "\033[1;2A", {0x4800}},
    {"xterm ctrl+up, alt+left have no word", "\033[1;5A\033[1;3D", {}},
    {"xterm f1-f10", "\033OP\033OQ\033OR\033OS\033[15~\033[17~\033[18~\033[19~\033[20~\033[21~",
     {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00, 0x4000, 0x4100, 0x4200, 0x4300, 0x4400}},
    {"xterm shift+f", "\033[1;2P\033[21;2~", {0x5400, 0x5D00}},
    {"xterm ctrl+f", "\033[1;5P\033[15;5~", {0x5E00, 0x6200}},
    {"xterm alt+f", "\033[1;3S\033[21;3~", {0x6B00, 0x7100}},
    {"xterm f12 toggles scroll lock", "\033[24~\033[24;2~", {}, 2},
    {"xterm f11 dropped", "\033[23~x", {0x2D78}},
    {"modifyOtherKeys", "\033[27;5;13~\033[27;5;127~\033[27;3;97~\033[27;2;65~\033[27;5;99~",
     {0x1C0A, 0x0E7F, 0x1E00, 0x1E41, 0x2E03}},
    {"sgr mouse", "\033[<0;10;5M\033[<0;10;5m\033[<32;11;6M\033[<35;1;1M\033[<64;3;4M", {}, 0,
     {{0, 10, 5, false}, {0, 10, 5, true}, {32, 11, 6, false}, {35, 1, 1, false}, {64, 3, 4, false}}},

    // tmux and screen.
    {"tmux home end", "\033[1~\033[4~", {0x4700, 0x4F00}},
    {"screen home end", "\033[7~\033[8~", {0x4700, 0x4F00}},
    {"vt220-style f1-f4", "\033[11~\033[12~\033[13~\033[14~", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},

    // The Linux console.
    {"linux f1-f5", "\033[[A\033[[B\033[[C\033[[D\033[[E", {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00}},
    {"linux shift+f1 f8", "\033[25~\033[34~", {0x5400, 0x5B00}},

    // rxvt puts the modifiers into the final byte.
    {"rxvt ctrl+f1, shift+ins, ctrl+left", "\033[11^\033[2$\033Od", {0x5E00, 0x5200, 0x7300}},

    // kitty keyboard protocol.
    {"kitty enter, backspace, tab", "\033[13;5u\033[127;5u\033[13u\033[9u\033[127u\033[9;2u",
     {0x1C0A, 0x0E7F, 0x1C0D, 0x0F09, 0x0E08, 0x0F00}},
    {"kitty esc, letters, digits", "\033[27u\033[97;5u\033[97;3u\033[49;3u\033[97u\033[97;6u",
     {0x011B, 0x1E01, 0x1E00, 0x7800, 0x1E61, 0x1E01}},
    {"kitty f1, f3", "\033[P\033[13~", {0x3B00, 0x3D00}},
    {"kitty release and other u-forms dropped", "\033[97;1:3u\033[57399u\033[97;9uq", {0x1071}},

    // Sequences that are not keys: dropped whole.
    {"focus events", "\033[I\033[Ox", {0x2D78}},
    {"device attributes reply", "\033[?62;22cx", {0x2D78}},
    {"kitty flags reply", "\033[?1ux", {0x2D78}},
    {"osc reply", "\033]11;rgb:0000/0000/0000\ax", {0x2D78}},
    {"dcs reply", "\033P>|xterm(390)\033\\x", {0x2D78}},
    {"apc reply", "\033_Gi=1;OK\033\\x", {0x2D78}},
    {"x10 mouse", "\033[M !!x", {0x2D78}},
    {"unknown csi", "\033[?1049;12$yx\033[200~", {0x2D78}},
    {"sequence cut by esc", "\033[1;5\033[A", {0x4800}},
    {"incomplete at timeout", "\033[1;5", {}},
};

class KeyDecoderTable : public ::testing::TestWithParam<Case> {};

// The three kinds of event are compared apart from each other, so the order of a key relative to a
// mouse report is not checked.
void expect_events(const KeyEvents& got, const Case& c) {
  EXPECT_EQ(got.keys, c.keys);
  EXPECT_EQ(got.scroll_lock_toggles, c.toggles);
  EXPECT_EQ(fields_of(got.mouse), fields_of(c.mouse));
}

TEST_P(KeyDecoderTable, FedAtOnce) {
  const Case& c = GetParam();
  KeyDecoder d;
  KeyEvents out;
  d.feed(bytes_of(c.input), out);
  // Rows such as a lone ESC or "\033[" get their keys only here, since more bytes could still have
  // followed.
  d.timeout(out);
  expect_events(out, c);
  EXPECT_FALSE(d.pending());
}

TEST_P(KeyDecoderTable, FedOneByteAtATime) {
  const Case& c = GetParam();
  KeyDecoder d;
  KeyEvents out;
  // There is no timeout between the bytes. With one, the ESC that starts a sequence would come out
  // as a key and the rest as typed characters.
  for (size_t i = 0; i < c.input.size(); ++i) d.feed(bytes_of(c.input.substr(i, 1)), out);
  d.timeout(out);
  expect_events(out, c);
}

INSTANTIATE_TEST_SUITE_P(KeyDecoder, KeyDecoderTable, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // gtest accepts only letters, digits and underscores in these names, so
                           // other characters are replaced. The cast is needed because isalnum is
                           // undefined for negative char values.
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) {
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           // Two descriptions can become equal once their signs are replaced; the
                           // index keeps the test names distinct, as gtest demands.
                           return name + "_" + std::to_string(info.index);
                         });

TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
  KeyDecoder d;
  KeyEvents out;
  d.feed(bytes_of("\033"), out);
  EXPECT_TRUE(d.pending());
  EXPECT_TRUE(out.keys.empty());
  d.timeout(out);
  EXPECT_FALSE(d.pending());
  // A second timeout with nothing pending must not add another Esc; the expected list has just
  // one.
  d.timeout(out);
  d.feed(bytes_of("a"), out);
  // After the timeout the letter is typed on its own, not Alt+A.
  EXPECT_EQ(out.keys, (std::vector<uint16_t>{0x011B, 0x1E61}));
}

TEST(KeyDecoder, VeraseSwapsBackspaceAndCtrlBackspace) {
  // Without the option 0x7F is Backspace, 0x0E08, and 0x08 is Ctrl+Backspace, 0x0E7F; with it they
  // trade places. ESC before 0x7F differs too: it gives two keys, 0x011B and 0x0E08, in the first
  // row, but the single word 0x0E7F in the second.
  struct {
    bool verase_is_ctrl_h;
    std::string_view input;
    std::vector<uint16_t> keys;
  } cases[] = {
      {false, "\x7f\b\033\x7f", {0x0E08, 0x0E7F, 0x011B, 0x0E08}},
      {true, "\x7f\b\033\x7f", {0x0E7F, 0x0E08, 0x0E7F}},
  };
  for (const auto& c : cases) {
    KeyDecoder d(KeyDecoderOptions{c.verase_is_ctrl_h});
    KeyEvents out;
    d.feed(bytes_of(c.input), out);
    d.timeout(out);
    EXPECT_EQ(out.keys, c.keys) << "verase_is_ctrl_h " << c.verase_is_ctrl_h;
  }
}

// With the option on, Ctrl+F1 gives 0x6800, the word of Alt+F1, instead of the 0x5E00 expected in
// the table above.
TEST(KeyDecoder, CtrlFunctionKeysCanStandForAltOnes) {
  KeyDecoderOptions options;
  options.ctrl_fkeys_as_alt = true;
  KeyDecoder d(options);
  KeyEvents out;
  // Ctrl+F1 (xterm), Ctrl+F10, then Ctrl+Left and a plain F2, which stay as they are.
  d.feed(bytes_of("\033[1;5P\033[21;5~\033[1;5D\033OQ"), out);
  EXPECT_EQ(out.keys, (std::vector<uint16_t>{0x6800, 0x7100, 0x7300, 0x3C00}));
}

TEST(KeyDecoder, RunawaySequencesAreCappedAndNeverLeak) {
  // A report up to 64 bytes decodes; one byte more is a runaway and is skipped whole.
  const std::string f1_64 = "\033[" + std::string(59, '0') + "11~";
  // Leading zeros change the length but not the number, so both mean 11, which is F1. The first
  // has 2 + 59 + 3 = 64 bytes, the second one more.
  const std::string f1_65 = "\033[" + std::string(60, '0') + "11~";
  ASSERT_EQ(f1_64.size(), 64u);
  // These run far past the cap without a final byte. The decoder has to go on discarding until the
  // sequence ends or the timeout comes, and must not let the digits or letters out as keys.
  const std::string endless_csi = "\033[" + std::string(100000, '1');
  const std::string endless_osc = "\033]0;" + std::string(100000, 't');
  struct {
    std::string input;
    // True for input that ends inside a sequence. The x is then fed after the timeout, and keys
    // lists only what is expected before it.
    bool timeout_first;
    std::vector<uint16_t> keys;
  } cases[] = {
      {f1_64 + "x", false, {0x3B00, 0x2D78}},
      {f1_65 + "x", false, {0x2D78}},
      {endless_csi + "~x", false, {0x2D78}},
      {endless_csi, true, {}},
      {endless_osc + "\ax", false, {0x2D78}},
      {endless_osc, true, {}},
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    KeyEvents out;
    d.feed(bytes_of(c.input), out);
    if (c.timeout_first) {
      // A runaway that is being skipped still counts as pending; otherwise a caller would have no
      // reason to call timeout, and the next key would be swallowed.
      EXPECT_TRUE(d.pending());
      d.timeout(out);
      d.feed(bytes_of("x"), out);
      auto expected = c.keys;
      expected.push_back(0x2D78);
      EXPECT_EQ(out.keys, expected) << "input of " << c.input.size() << " bytes";
    } else {
      EXPECT_EQ(out.keys, c.keys) << "input of " << c.input.size() << " bytes";
    }
    EXPECT_FALSE(d.pending());
  }
}

TEST(KeyDecoder, BiosWordForChar) {
  // This is the word for a character, which can differ from what the decoder makes of the same
  // byte: 0x0A is 0x240A here but Ctrl+Enter, 0x1C0A, from the terminal, and 0x1C is 0x2B1C here
  // but 0x0000 there. The loop below can compare the two because it stays with printable
  // characters.
  struct {
    uint8_t ch;
    uint16_t word;
  } cases[] = {
      {'a', 0x1E61}, {'A', 0x1E41}, {'z', 0x2C7A}, {'1', 0x0231}, {'0', 0x0B30}, {' ', 0x3920},
      {'~', 0x297E}, {'|', 0x2B7C}, {0x0D, 0x1C0D}, {0x1B, 0x011B}, {0x08, 0x0E08}, {0x09, 0x0F09},
      {0x7F, 0x0E7F}, {0x00, 0x0000}, {0x01, 0x1E01}, {0x0A, 0x240A}, {0x1A, 0x2C1A}, {0x1C, 0x2B1C},
      {0x1D, 0x1B1D}, {0x1E, 0x071E}, {0x1F, 0x0C1F}, {0x80, 0x0080}, {0xFF, 0x00FF},
  };
  for (const auto& c : cases) EXPECT_EQ(bios_word_for_char(c.ch), c.word) << int(c.ch);

  // Every printable character keeps its byte, has a real scan code, shares it with its
  // other case, and is decoded from the terminal to exactly that word.
  for (int ch = 0x20; ch < 0x7F; ++ch) {
    const uint16_t w = bios_word_for_char(static_cast<uint8_t>(ch));
    EXPECT_EQ(w & 0xFF, ch);
    EXPECT_NE(w >> 8, 0) << ch;
    if (std::isalpha(ch)) {
      // Flipping bit 0x20 swaps the case of an ASCII letter: 'a' 0x61 and 'A' 0x41 both have scan
      // code 0x1E.
      EXPECT_EQ(w >> 8, bios_word_for_char(static_cast<uint8_t>(ch ^ 0x20)) >> 8);
    }
    // A new decoder for each character keeps one pass from affecting the next.
    KeyDecoder d;
    KeyEvents out;
    const char c = static_cast<char>(ch);
    d.feed(bytes_of(std::string_view(&c, 1)), out);
    EXPECT_EQ(out.keys, std::vector<uint16_t>{w});
  }
}

}  // namespace
}  // namespace qex
