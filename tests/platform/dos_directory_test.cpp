// The DOS directory search: which host names a listing can show, and how a
// wildcard pattern matches them.
#include "platform/dos_directory.h"

#include <gtest/gtest.h>

#include <vector>

namespace qex {
namespace {

TEST(DosNameMatch, FieldByFieldAsDosMatches) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // Name and extension are matched apart, ignoring case. A "?" also matches the end of a field, so
  // "town?" takes "town", but "tow?" is too short for "towns". A pattern without a dot accepts any
  // extension, while "*." accepts only names that have none.
  const std::vector<Case> cases = {
      {"*.qex", "TOWNS.QEX", true},    {"*.QEX", "towns.qex", true},  {"*.qex", "towns.s", false},
      {"t?wns.*", "towns.qex", true},  {"t*", "towns.qex", true},     {"*", "readme", true},
      {"*.*", "readme", true},         {"to*.q*", "towns.qex", true}, {"tow?.qex", "towns.qex", false},
      {"town?.qex", "town.qex", true}, {"*.", "readme", true},        {"*.", "towns.qex", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dos_name_matches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(DosNameMatch, OnlyNamesThatFitAnEightThreeEntry) {
  for (const char* name : {"towns.qex", "ABCDEFGH.EXT", "readme", "a-b_c.1"})
    EXPECT_TRUE(is_dos_short_name(name)) << name;
  // Each name breaks one rule: nine or more characters before the dot, a second dot, a long
  // extension, a space, nothing before the dot, a control character, a byte outside ASCII.
  for (const char* name :
       {"toolongname.qex", "a.b.c", "name.long", "two words.qex", ".hidden", "tab\tx", "caf\xc3\xa9.qex"})
    EXPECT_FALSE(is_dos_short_name(name)) << name;
}

}  // namespace
}  // namespace qex
