/*
 * Exercises a block of memory addressed through 16-bit segment and offset pairs, together with the
 * helpers that read and write fields in raw bytes. The arena tests create an arena first and then
 * reach its bytes through resolve(), which turns an address and a length into a host pointer or
 * null. Arenas are local to their test, except at the end of the size test, which uses the
 * process-wide one.
 */
#include "platform/arena.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/bytes.h"

namespace qex {
namespace {

// The linear address is segment * 16 + offset: 1234h:0005h gives 12340h + 5 = 12345h. The top
// pair, FFFFh:FFFFh, gives 10FFEFh, which no longer fits in 20 bits.
TEST(ArenaFarPtr, WordLayoutLinearAddressAndNormalisedForm) {
  struct Case {
    uint16_t seg, off;
    uint32_t linear;
  };
  const Case cases[] = {
      {0x0000, 0x0000, 0x00000}, {0x1234, 0x0005, 0x12345}, {0x1000, 0xFFFF, 0x1FFFF},
      {0x0100, 0x0010, 0x01010}, {0xFFFF, 0x000F, 0xFFFFF}, {0xFFFF, 0xFFFF, 0x10FFEF},
  };
  for (const Case& c : cases) {
    FarPtr p = FarPtr::from_seg_off(c.seg, c.off);
    EXPECT_EQ(p.word(), uint32_t{c.seg} << 16 | c.off);
    EXPECT_EQ(FarPtr::from_word(p.word()), p);
    EXPECT_EQ(p.linear(), c.linear);
    EXPECT_EQ(p.is_null(), c.linear == 0);
    if (c.linear < ARENA_BYTES) {
      // Going back from a linear address gives the one form whose offset is below 16, so a pair
      // with a larger offset does not come back as the same pair.
      FarPtr n = FarPtr::from_linear(c.linear);
      EXPECT_EQ(n.segment(), c.linear >> 4);
      EXPECT_EQ(n.offset(), c.linear & 15);
      EXPECT_EQ(n.linear(), c.linear);
    }
  }
  // The same byte by two words: equal addresses, different pointers.
  EXPECT_EQ(FarPtr::from_seg_off(1, 0).linear(), FarPtr::from_seg_off(0, 16).linear());
  // Equality compares the words, not the places they point to. Code that asks whether two pointers
  // mean the same byte has to compare linear().
  EXPECT_NE(FarPtr::from_seg_off(1, 0), FarPtr::from_seg_off(0, 16));
  EXPECT_EQ(FarPtr::from_linear(0x1FFFF), FarPtr::from_seg_off(0x1FFF, 0xF));
  // The size itself is one past the last address, so it yields null.
  EXPECT_TRUE(FarPtr::from_linear(ARENA_BYTES).is_null());
  EXPECT_TRUE(FarPtr().is_null());
}

TEST(Arena, ResolveAcceptsOnlyWholeRangesInsideAndAboveTheNullPage) {
  Arena a;
  EXPECT_EQ(a.resolve(ARENA_RESERVED_BYTES, 1), nullptr);  // not made yet
  ASSERT_TRUE(a.create(ARENA_MIN_BYTES));
  const uint32_t size = a.size();
  ASSERT_EQ(size, ARENA_MIN_BYTES);
  struct Case {
    uint32_t linear, length;
    bool inside;
  };
  // A range must start at or above the reserved bytes and end no later than the size. An empty
  // range right at the end is accepted, but one at address 0 is not. The last three cases have
  // ends that wrap in 32 bits, such as 10h + FFFFFFF0h = 0, so a check that simply added would let
  // them through.
  const Case cases[] = {
      {0, 1, false},
      {0, 0, false},
      {ARENA_RESERVED_BYTES - 1, 1, false},
      {ARENA_RESERVED_BYTES - 1, 2, false},
      {ARENA_RESERVED_BYTES, 1, true},
      {ARENA_RESERVED_BYTES, size - ARENA_RESERVED_BYTES, true},
      {ARENA_RESERVED_BYTES, size - ARENA_RESERVED_BYTES + 1, false},
      {size - 1, 1, true},
      {size - 1, 2, false},
      {size, 0, true},
      {size, 1, false},
      {0xFFFFFFFFu, 2, false},
      {ARENA_RESERVED_BYTES, 0xFFFFFFFFu, false},
      {0x10, 0xFFFFFFF0u, false},
  };
  for (const Case& c : cases) {
    uint8_t* p = a.resolve(c.linear, c.length);
    EXPECT_EQ(p != nullptr, c.inside) << std::hex << c.linear << " +" << c.length;
    if (p != nullptr) {
      // Accepted addresses lie in one unbroken block: the distance between host pointers equals
      // that between linear addresses.
      EXPECT_EQ(p, a.resolve(ARENA_RESERVED_BYTES, 0) + (c.linear - ARENA_RESERVED_BYTES));
    }
  }
  EXPECT_EQ(a.resolve(FarPtr::from_seg_off(0x0100, 0x0010), 4), a.resolve(0x1010, 4));
  EXPECT_EQ(a.resolve(FarPtr(), 1), nullptr);
  EXPECT_EQ(a.resolve(FarPtr::from_seg_off(0xFFFF, 0xFFFF), 1), nullptr);
}

TEST(Arena, SizeIsBoundedAndSetByTheEnvironmentText) {
  // A size must lie between the two limits, both included, and be a multiple of 16: 16 bytes above
  // the minimum passes, 8 does not. A refused create leaves the size at 0.
  const std::pair<uint32_t, bool> sizes[] = {
      {ARENA_MIN_BYTES, true},       {ARENA_BYTES, true},       {ARENA_MIN_BYTES + 16, true},
      {ARENA_MIN_BYTES - 16, false}, {ARENA_BYTES + 16, false}, {ARENA_MIN_BYTES + 8, false},
  };
  for (auto [bytes, ok] : sizes) {
    Arena a;
    EXPECT_EQ(a.create(bytes), ok) << bytes;
    EXPECT_EQ(a.size(), ok ? bytes : 0u);
  }
  // The setting is rounded down to a multiple of 16 (100007 becomes 100000) and raised to the
  // minimum if too small. Text that is absent, empty, negative or not wholly a number gives the
  // full size, so "200000k" is not read as 200000.
  const std::pair<const char*, uint32_t> settings[] = {
      {nullptr, ARENA_BYTES},    {"", ARENA_BYTES},    {"100007", 100000},
      {"1000", ARENA_MIN_BYTES}, {"0x20000", 0x20000}, {"99999999", ARENA_BYTES},
      {"abc", ARENA_BYTES},      {"-5", ARENA_BYTES},  {"200000k", ARENA_BYTES},
  };
  for (auto [text, bytes] : settings) EXPECT_EQ(arena_size_setting(text), bytes) << (text ? text : "null");

  ASSERT_TRUE(init_arena());
  EXPECT_EQ(arena().size(), arena_size_setting(std::getenv("QEX_ARENA_BYTES")));
  int fd = arena().fd();
  EXPECT_TRUE(init_arena());  // once only
  // An unchanged descriptor shows that the second call kept the existing arena and did not make
  // another.
  EXPECT_EQ(arena().fd(), fd);
}

TEST(Arena, AChildMapsTheSameBytesAndCannotResizeThem) {
  Arena parent;
  ASSERT_TRUE(parent.create(ARENA_MIN_BYTES * 2));
  // The duplicate acts as the descriptor a child process would inherit: another number for the
  // same open file.
  int inherited = ::dup(parent.fd());
  ASSERT_GE(inherited, 0);
  Arena child;
  ASSERT_TRUE(child.attach(inherited));
  EXPECT_EQ(child.size(), parent.size());
  // The last four bytes are used so that the child's mapping is shown to reach the very end; the
  // write at 2000h then goes the other way, from child to parent.
  uint32_t at = parent.size() - 4;
  std::memcpy(parent.resolve(at, 4), "QEX3", 4);
  EXPECT_EQ(std::memcmp(child.resolve(at, 4), "QEX3", 4), 0);
  child.resolve(0x2000, 1)[0] = 0xA5;
  EXPECT_EQ(parent.resolve(0x2000, 1)[0], 0xA5);
  // Resizing must fail through either descriptor: if the file shrank, touching a mapped page
  // beyond its new end would kill the process with SIGBUS.
  EXPECT_NE(::ftruncate(child.fd(), 0), 0);
  EXPECT_NE(::ftruncate(child.fd(), parent.size() * 2), 0);

  Arena not_an_arena;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[1]);
  // A pipe has no size and cannot be mapped, so attaching must fail cleanly.
  EXPECT_FALSE(not_an_arena.attach(fds[0]));
}

TEST(Arena, ForwardCopyReplicatesOverlapsAndRefusesBadRanges) {
  Arena a;
  ASSERT_TRUE(a.create(ARENA_MIN_BYTES));
  const uint32_t base = 0x3000;
  uint8_t* p = a.resolve(base, 32);
  for (int i = 0; i < 32; ++i) p[i] = uint8_t(i + 1);

  // The copy runs upwards byte by byte, so with the destination one above the source each byte
  // written is the next one read, and the first value fills all ten places. A memmove would give
  // 1, 1, 2, 3 instead.
  EXPECT_TRUE(a.copy_linear(base, base + 1, 10));  // 0..9 to 1..10
  EXPECT_EQ(std::vector<uint8_t>(p, p + 12), (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 12}));

  for (int i = 0; i < 32; ++i) p[i] = uint8_t(i + 1);
  EXPECT_TRUE(a.copy_linear(base + 2, base, 4));  // downwards an overlap is a plain move
  EXPECT_EQ(std::vector<uint8_t>(p, p + 7), (std::vector<uint8_t>{3, 4, 5, 6, 5, 6, 7}));

  for (int i = 0; i < 32; ++i) p[i] = uint8_t(i + 1);
  // A snapshot to show that a refused copy writes nothing at all, not even the part that would
  // have fitted.
  const std::vector<uint8_t> before(p, p + 32);
  const uint32_t size = a.size();
  struct Case {
    uint32_t source, destination, n;
  };
  // Either end may break the rule: by touching the reserved bytes, by running one byte past the
  // end (size - 3 plus 4), or by a length that would wrap.
  const Case refused[] = {
      {base, 0, 4},        {0, base, 4},        {base, ARENA_RESERVED_BYTES - 2, 4},
      {base, size - 3, 4}, {size - 3, base, 4}, {base, base + 1, 0xFFFFFFFFu},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(a.copy_linear(c.source, c.destination, c.n))
        << std::hex << c.source << "->" << c.destination;
  }
  EXPECT_EQ(std::vector<uint8_t>(p, p + 32), before);
  // An empty copy succeeds even at address 0, where resolve() refuses an empty range.
  EXPECT_TRUE(a.copy_linear(0, 0, 0));
  EXPECT_TRUE(a.copy_linear(base, size - 4, 4));
  // resolve(size, 0) serves as the end pointer, as an empty range at the end is valid.
  EXPECT_EQ(std::vector<uint8_t>(a.resolve(size - 4, 4), a.resolve(size, 0)),
            (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(Bytes, FieldsAreLittleEndianAtUnalignedOffsets) {
  // The fields follow one another without padding and fill the 26 bytes exactly, which puts the
  // two reals at the odd offsets 9 and 13.
  std::array<uint8_t, 26> r{};
  set_u8(r, 0, 0x9C);
  set_i16(r, 1, -2);
  set_u16(r, 3, 0x1234);
  set_i32(r, 5, -123456789);
  set_f32(r, 9, -1.5f);
  set_f64(r, 13, 1.0);
  set_i8(r, 21, -128);
  set_u32(r.data(), 22, 0xAABBCCDD);
  const std::array<uint8_t, 26> expected = {
      0x9C,                                            // u8
      0xFE, 0xFF,                                      // i16 -2
      0x34, 0x12,                                      // u16 1234h
      0xEB, 0x32, 0xA4, 0xF8,                          // i32 -123456789 = F8A432EBh
      0x00, 0x00, 0xC0, 0xBF,                          // f32 -1.5 = BFC00000h
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,  // f64 1.0
      0x80,                                            // i8 -128
      0xDD, 0xCC, 0xBB, 0xAA,                          // u32
  };
  EXPECT_EQ(r, expected);

  const std::array<uint8_t, 26>& c = r;
  EXPECT_EQ(get_u8(c, 0), 0x9C);
  EXPECT_EQ(get_i16(c, 1), -2);
  // The bytes just read as -2 are FFFEh unsigned; the signed and unsigned getters differ only in
  // how they take the same bits.
  EXPECT_EQ(get_u16(c, 1), 0xFFFE);
  EXPECT_EQ(get_u16(c, 3), 0x1234);
  EXPECT_EQ(get_i32(c, 5), -123456789);
  EXPECT_EQ(get_f32(c, 9), -1.5f);
  EXPECT_EQ(get_f64(c, 13), 1.0);
  EXPECT_EQ(get_i8(c, 21), -128);
  EXPECT_EQ(get_u8(c.data(), 21), 0x80);
  EXPECT_EQ(get_u32(c.data(), 22), 0xAABBCCDDu);
  EXPECT_EQ(get_i32(c.data(), 22), int32_t(0xAABBCCDDu));
}

TEST(Bytes, RealsKeepTheirBitPatterns) {
  // The missing marker (all bits set), a signalling NaN and a display-code style
  // quiet NaN must come back bit for bit, in both widths.
  const uint32_t singles[] = {0xFFFFFFFFu, 0x7F800001u, 0xFFC003E7u, 0x80000000u};
  for (uint32_t bits : singles) {
    std::array<uint8_t, 8> from{}, to{};
    set_u32(from, 3, bits);
    // The value passes through a real float between two different unaligned offsets. A detour
    // through double could set the quiet bit and turn 7F800001h into 7FC00001h.
    set_f32(to, 1, get_f32(from, 3));
    EXPECT_EQ(get_u32(to, 1), bits) << std::hex << bits;
  }
  const uint64_t doubles[] = {0xFFFFFFFFFFFFFFFFull, 0x7FF0000000000001ull, 0x8000000000000000ull};
  for (uint64_t bits : doubles) {
    std::array<uint8_t, 16> from{}, to{};
    std::memcpy(from.data() + 5, &bits, 8);
    set_f64(to, 7, get_f64(from, 5));
    // Compares bytes, because a NaN is unequal to itself and -0.0 equals 0.0, so == would fail on
    // the first and miss a lost sign on the second.
    EXPECT_EQ(std::memcmp(to.data() + 7, &bits, 8), 0) << std::hex << bits;
  }
  std::array<uint8_t, 4> marker = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_TRUE(std::isnan(get_f32(marker, 0)));
}

}  // namespace
}  // namespace qex
