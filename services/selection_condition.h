#pragma once
// The compiled case-selection condition and its evaluation on each case read,
// the condition files that store it, and the kinds of file that the open and
// save dialogs of conditions and transformations handle.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/fixed_text.h"

namespace qex {

// The case's CaseVector seen from the case number in its slot: element 1 is
// V0, the case number; element v + 1 is variable v (elements of the data
// file's value size).  0 use the case, 1 skip it.
int evaluate_condition(std::span<const uint8_t> vector);

inline constexpr int CONDITION_CONSTANT_BYTES = 608;
inline constexpr int CONDITION_CODE_WORDS = 152;
inline constexpr int CONDITION_TEXT_LENGTH = 152;
inline constexpr int CONDITION_TEXT_LINE = 76;

struct SelectionConditionRecord {
  // 1 while the condition in force was accepted in the editor (or marked
  // changed) and not yet stored in a file.
  uint8_t unsaved = 0;
  uint8_t filler = 0;
  uint8_t include = 0;            // 1 "Include if:", 0 "Exclude if:"
  uint8_t verified = 0;           // '?' while the text is not compiled by this program
  int16_t constant_count = 1001;  // 1001 + number of constants
  int16_t code_length = 1;        // number of code words + 1
  int16_t stored_word = 0;
  std::array<uint8_t, CONDITION_CONSTANT_BYTES> constants{};
  std::array<int16_t, CONDITION_CODE_WORDS> code{};
  FixedText<CONDITION_TEXT_LENGTH> text;
};
extern SelectionConditionRecord SelectionCondition;

// Reads a stored condition at the unit's position.  0 loaded, 1 read error
// or refused.
int load_condition(int unit);
// The condition in force has changed and is not stored.
void mark_condition_changed();

// The temporary condition file that other programs leave for this one.
inline constexpr std::string_view TEMP_SELECTION_FILE = "s567493.tmp";

inline constexpr int FILE_KIND_CONDITION = 1;
inline constexpr int FILE_KIND_RECODES = 2;

struct FileKindEntry {
  int32_t kind;
  int16_t title_length;
  int16_t keyword_length;
  std::string_view title;    // 24 characters
  std::string_view keyword;  // 8 characters
  char letter;               // the extension letter
};

struct FileKindTableRecord {
  std::array<FileKindEntry, 2> kinds;
  // The dialog's fields and the records of a file being saved.
  FixedText<40> name;
  FixedText<80> header;
  std::array<uint8_t, 20> info{};
  std::array<int16_t, 2> directory{20, 80};

  const FileKindEntry& kind(int k) const { return kinds[static_cast<size_t>(k - 1)]; }
};
extern FileKindTableRecord FileKindTable;

}  // namespace qex
