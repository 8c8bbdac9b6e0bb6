/*
 * Checks that squeeze_name_blanks closes up an 8-character name, pads it with the fill character
 * and returns one more than the characters kept: AB CD gives ABCD and 5, an empty name gives 1.
 */
#include "services/name_blanks.h"

#include <gtest/gtest.h>

namespace qex {
namespace {

TEST(NameBlanksTest, SqueezeMovesTheCharactersFrontAndFillsTheRest) {
  struct Case {
    const char* in;
    char fill;
    const char* out;
    int result;
  };
  for (const Case& c : {Case{"AB CD", ' ', "ABCD    ", 5}, Case{" A B C  ", '_', "ABC_____", 4},
                        Case{"ABCDEFGH", ' ', "ABCDEFGH", 9}, Case{"", '*', "********", 1},
                        Case{"      V3", ' ', "V3      ", 3}}) {
    FixedText<8> name(c.in);
    EXPECT_EQ(squeeze_name_blanks(name, c.fill), c.result) << c.in;
    EXPECT_EQ(name.view(), c.out) << c.in;
  }
}

}  // namespace
}  // namespace qex
