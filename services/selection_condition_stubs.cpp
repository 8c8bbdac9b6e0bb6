// Stand-ins for the condition store until it is joined here: a plain reader
// of a stored condition, the changed mark and the file kinds.
#include "platform/bytes.h"
#include "services/data_file.h"
#include "services/file_units.h"
#include "services/selection_condition.h"

namespace qex {

SelectionConditionRecord SelectionCondition;

FileKindTableRecord FileKindTable = {
    {{
        {KIND_SELECTION, 23, 8, "CASE SELECT CONDITION ? ", "\"SELECT\"", 's'},
        {KIND_TRANSFORMATION, 25, 8, "RECODES/TRANSFORMATIONS ", "\"RECODE\"", 'r'},
    }},
    {},
    {},
    {},
    {20, 80},
};

namespace {

// Four single bytes followed by three 16-bit words.
constexpr int HEAD_BYTES = 10;
// 1001 plus the 151 constants a condition may have at most.
constexpr int16_t MAX_CONSTANT_COUNT = 1152;

// An empty piece succeeds without a read, as for a condition without constants or code. The byte
// count has to be set before each block read.
int read_piece(int unit, std::span<uint8_t> bytes) {
  if (bytes.empty()) return 0;
  FileUnits.byte_count = static_cast<int32_t>(bytes.size());
  return read_unit_block(unit, bytes);
}

}  // namespace

// Reads head, constants, code and text in that order into a local record; SelectionCondition is
// replaced only at the end, so a failed load (1) leaves the earlier condition in force.
int load_condition(int unit) {
  std::array<uint8_t, HEAD_BYTES> head{};
  if (read_piece(unit, head) != 0) return 1;
  const int16_t constants = get_i16(head, 4);
  const int16_t code_length = get_i16(head, 6);
  const int value_size = DataFileLayout.value_size == 8 ? 8 : 4;
  // Only the constants in use are stored: a count of 1004 with 8-byte values means 24 bytes, and
  // the code follows directly.
  const int constant_bytes = (constants - 1001) * value_size;
  if (constants < 1001 || constants > MAX_CONSTANT_COUNT || code_length < 1 ||
      code_length > CONDITION_CODE_WORDS || constant_bytes > CONDITION_CONSTANT_BYTES)
    return 1;
  SelectionConditionRecord c;
  c.unsaved = head[0];
  c.filler = head[1];
  c.include = head[2];
  c.verified = head[3];
  c.constant_count = constants;
  c.code_length = code_length;
  c.stored_word = get_i16(head, 8);
  if (read_piece(unit, std::span(c.constants).first(static_cast<size_t>(constant_bytes))) != 0) return 1;
  std::array<uint8_t, 2 * CONDITION_CODE_WORDS> code{};
  const auto code_bytes = static_cast<size_t>(2 * (code_length - 1));
  if (read_piece(unit, std::span(code).first(code_bytes)) != 0) return 1;
  // Words are converted one by one from the byte buffer; entries past the code keep the zeros of
  // the fresh record.
  for (size_t i = 0; i < static_cast<size_t>(code_length - 1); ++i) c.code[i] = get_i16(code, 2 * i);
  std::array<uint8_t, CONDITION_TEXT_LENGTH> text{};
  if (read_piece(unit, text) != 0) return 1;
  std::copy(text.begin(), text.end(), c.text.chars.begin());
  // Overrides the stored flag, because the condition now equals its file.
  c.unsaved = 0;
  SelectionCondition = c;
  return 0;
}

void mark_condition_changed() {
  SelectionCondition.unsaved = 1;
}

}  // namespace qex
