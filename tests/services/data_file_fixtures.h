#pragma once
// Package files assembled by hand from the byte tables of the format: numbers
// in hex as they lie in the file, texts blank-padded, filler zero.
#include <cstdint>
#include <string>
#include <string_view>

namespace qex::test {

// Bytes from hex pairs; blanks and line breaks between them are ignored.
inline std::string hex(std::string_view pairs) {
  std::string out;
  int high = -1;
  for (char c : pairs) {
    int v = -1;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out += static_cast<char>(high * 16 + v);
      high = -1;
    }
  }
  return out;
}

inline std::string padded(std::string_view text, size_t n) {
  std::string out(text.substr(0, std::min(text.size(), n)));
  out.resize(n, ' ');
  return out;
}

inline std::string zeros_to(const std::string& bytes, size_t offset) {
  std::string out = bytes;
  if (out.size() < offset) out.resize(offset, '\0');
  return out;
}

inline std::string le32(int32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return out;
}
inline std::string le16(int16_t v) {
  std::string out;
  for (int i = 0; i < 2; ++i) out += static_cast<char>((static_cast<uint16_t>(v) >> (8 * i)) & 0xFF);
  return out;
}
inline void poke32(std::string& bytes, size_t offset, int32_t v) {
  bytes.replace(offset, 4, le32(v));
}
inline void poke16(std::string& bytes, size_t offset, int16_t v) {
  bytes.replace(offset, 2, le16(v));
}

// Raw data, two variables, single precision, three cases, no labels.
// Header records end at 162 = (4 + 10) x 2 + 134; data at 512.
inline std::string raw_two_variables() {
  std::string f =
      hex("51 45 58 20  6C D9 FF FF  03 00 00 00  02 00 00 00  04 00 00 00  05 00 00 00"  // preamble
          "14 00 50 00 10 00 04 00 08 00"                                                 // 20 80 16 4 8
          "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");                 // info
  f += padded("Two variables", 80);
  f += padded("HEIGHT", 8) + padded("WEIGHT", 8);
  f += hex("06 03 06 03");
  f += hex("00 3C 1C C6  00 3C 1C C6");  // missing-data codes -9999.0
  f = zeros_to(f, 512);
  f += hex("00 00 C0 3F  00 00 00 40");  // 1.5 2.0
  f += hex("00 00 C8 42  00 3C 1C C6");  // 100.0 and the missing code
  f += hex("FF FF FF FF  00 00 00 BF");  // the all-ones marker, -0.5
  return f;
}

// Raw data, two variables, double precision, case names of 6 characters, long
// names, value labels (variable 2: 1.0 "low" with a long label, 2.0 "high"
// without) and long labels.  Records 1-8 end at 200; long names 200-249, value
// labels 250-277, long labels 278-295; data at 512, cases of 6 + 16 bytes.
inline std::string raw_labelled_double() {
  std::string f =
      hex("51 45 58 20  6C D9 FF FF  02 00 00 00  02 00 00 00  08 00 00 00  08 00 00 00"
          "14 00 50 00 10 00 04 00 10 00 04 00 08 00 0C 00"                     // 20 80 16 4 16 4 8 12
          "32 00 00 00  1C 00 00 00  12 00 00 00  06 00 00 00  00 00  00 00");  // sizes 50 28 18, L 6
  f += padded("Labelled double", 80);
  f += padded("REGION", 8) + padded("SATISF", 8);
  f += hex("06 03 06 03");
  f += hex("00 00 00 00 80 87 C3 C0  00 00 00 00 80 87 C3 C0");  // -9999.0 twice
  f += hex("00 00  02 00");                                      // label counts
  f += hex("00 00 00 00  00 00 00 00");                          // label offsets
  f += hex("00 00 00 00  00 00 00 00  12 00 00 00");             // long-label offsets, end 18
  f += hex("01 00 13") + "Region of residence";
  f += hex("02 00 19") + "Satisfaction with service";
  f += hex("00 00 80 3F") + padded("low", 8) + hex("00 00");   // long label at 0
  f += hex("00 00 00 40") + padded("high", 8) + hex("FF FF");  // none
  f += hex("01 02 03 04  0D") + "Low or absent";
  f = zeros_to(f, 512);
  f += "North " + hex("00 00 00 00 00 00 F0 3F  00 00 00 00 00 00 00 40");  // 1.0 2.0
  f += "South " + hex("FF FF FF FF FF FF FF FF  00 00 00 00 00 00 F0 3F");  // marker, 1.0
  return f;
}

// A correlation matrix (type 1) of three variables in single precision, on 25
// cases: records end at 184, the triangle (standard deviations on the diagonal)
// at 512.
inline std::string matrix_three() {
  std::string f =
      hex("51 45 58 20  6D D9 FF FF  19 00 00 00  03 00 00 00  04 00 00 00  06 00 00 00"
          "14 00 50 00 18 00 06 00 06 00 0C 00"  // 20 80 24 6 6 12
          "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  00 00  01 00");
  f += padded("Three tests", 80);
  f += padded("VOCAB", 8) + padded("READING", 8) + padded("ARITH", 8);
  f += hex("06 03 06 03 06 03");
  f += hex("01 00 02 00 04 00");                      // source variables 1 2 4
  f += hex("00 00 20 41  00 00 A0 41  00 00 00 3F");  // means 10 20 0.5
  f = zeros_to(f, 512);
  f += hex("00 00 00 40");                            // 2.0
  f += hex("00 00 00 3F  00 00 80 40");               // 0.5 4.0
  f += hex("00 00 80 BE  00 00 40 3F  00 00 C0 3F");  // -0.25 0.75 1.5
  return f;
}

// A stored condition "V1 = 5" (include) for a data file of 3 cases and 2
// single-precision variables: header records end at 128, the condition at 512.
inline std::string condition_v1_is_5() {
  std::string f =
      hex("51 45 58 20  6E D9 FF FF  03 00 00 00  02 00 00 00  04 00 00 00  02 00 00 00"
          "14 00 50 00"
          "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  f += padded("Tall ones", 80);
  f = zeros_to(f, 512);
  f += hex("00 00 01 20  EA 03  04 00  00 00");  // include, 1 constant, 3 code words
  f += hex("00 00 A0 40");                       // constant 1 = 5.0
  f += hex("01 00  E9 03  FF FF");               // V1, C1, "="
  f += padded("V1 = 5", 152);
  return f;
}

}  // namespace qex::test
