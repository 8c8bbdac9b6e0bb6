#pragma once
// What the save and open dialogs of condition and transformation files know
// of each kind, and the name and header text of the file being saved.
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/fixed_text.h"

namespace qex {

inline constexpr int FILE_KIND_CONDITION = 1;
inline constexpr int FILE_KIND_RECODES = 2;

struct FileKindEntry {
  int32_t file_kind;
  int16_t title_length;
  int16_t keyword_length;
  std::string_view title;    // 24 characters
  std::string_view keyword;  // 8 characters, its double quotes included
  char extension_letter;
};

struct FileKindTableRecord {
  std::array<FileKindEntry, 2> kinds{{
      {-9874, 23, 8, "CASE SELECT CONDITION ? ", "\"SELECT\"", 's'},
      {-9873, 25, 8, "RECODES/TRANSFORMATIONS ", "\"RECODE\"", 'r'},
  }};
  FixedText<40> name;
  FixedText<80> header;

  // Kind 1 or 2; any other number is taken as kind 1.
  const FileKindEntry& kind(int k) const { return kinds[k == FILE_KIND_RECODES ? 1 : 0]; }
};
extern FileKindTableRecord FileKindTable;

}  // namespace qex
