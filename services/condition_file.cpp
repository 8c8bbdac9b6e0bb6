/*
 * Loads a case-selection condition from a file, stores it, and handles the saving dialog and the
 * state left behind on leaving. load_condition and store_condition must keep the same order of
 * pieces: head, constants, code words, text, where the counts in the head give the lengths of the
 * second and third. Saving runs from save_file_as through write_kind_file, which also serves the
 * recodes file by way of a module hook. SelectionCondition.unsaved ties the parts together: a load
 * or a completed store clears it, and settle_selection_on_leave tests it.
 */
#include "services/condition_file.h"

#include <algorithm>
#include <array>
#include <string>

#include "frame/module_hooks.h"
#include "frame/prompts.h"
#include "frame/session.h"
#include "platform/bytes.h"
#include "services/case_vector.h"
#include "services/condition_compiler.h"
#include "services/data_file.h"
#include "services/data_file_dialogs.h"
#include "services/file_kind_table.h"
#include "services/file_units.h"
#include "services/selection_condition.h"

namespace qex {

// Shared by the saving routines: the entry of each file kind, and the name and header that the
// dialog fills in and write_kind_file confirms.
FileKindTableRecord FileKindTable;

namespace {

// The unit layer takes the length from FileUnits.byte_count, so it is set before each call. An
// empty piece succeeds without a read, as for a condition that has no constants.
int read_piece(int unit, std::span<uint8_t> bytes) {
  if (bytes.empty()) return 0;
  FileUnits.byte_count = static_cast<int32_t>(bytes.size());
  return read_unit_block(unit, bytes);
}

int write_piece(int unit, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return 0;
  FileUnits.byte_count = static_cast<int32_t>(bytes.size());
  return write_unit_checked(unit, bytes);
}

// Error texts are padded to a fixed width; the trailing blanks are cut so that the message ends in
// exactly one.
void refuse_stored_condition(std::string_view reason) {
  std::string text = " Condition refused: ";
  text += reason;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  text += ' ';
  beep_times(1);
  show_message_text(static_cast<int>(text.size()), text);
}

}  // namespace

int load_condition(int unit) {
  // The stored pieces are as long as the file's own value size says.
  const int s = unit_layout(unit).value_size == 8 ? 8 : 4;
  std::array<uint8_t, CONDITION_HEAD_BYTES> head{};
  if (read_piece(unit, head) != 0) return 1;

  // Everything is read into a local record, so a failure at any later step leaves
  // SelectionCondition as it was.
  SelectionConditionRecord r;
  r.unsaved = head[0];
  r.filler = head[1];
  r.include = head[2];
  r.verified_mark = head[3];
  r.constant_count = get_i16(head.data(), 4);
  r.code_length = get_i16(head.data(), 6);
  r.reserved = get_i16(head.data(), 8);
  // The head holds counters that start at a base, not plain counts: a code length of 8 means 7
  // words, which take 14 bytes in the file.
  const int constants = r.constant_count - NO_CONDITION_CONSTANTS;
  const int words = r.code_length - NO_CONDITION_CODE;
  // Both counts come from the file and set the lengths of the spans read below, so they must fit
  // the arrays before any use.
  if (constants < 0 || constants > condition_constant_capacity(s) || words < 0 ||
      words >= CONDITION_CODE_WORDS) {
    refuse_stored_condition("bad constant or code count");
    return 1;
  }

  std::array<uint8_t, 2 * CONDITION_CODE_WORDS> code{};
  std::array<uint8_t, CONDITION_TEXT_LENGTH> text{};
  if (read_piece(unit, std::span(r.constants).first(static_cast<size_t>(constants * s))) != 0 ||
      read_piece(unit, std::span(code).first(static_cast<size_t>(2 * words))) != 0 ||
      read_piece(unit, text) != 0)
    return 1;
  for (int i = 0; i < words; ++i)
    r.code[static_cast<size_t>(i)] = get_i16(code.data(), static_cast<size_t>(2 * i));
  r.text.assign(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));

  // The stored code would index the case and the constants unchecked, and a
  // text marked "?" has never been compiled: the text is compiled again
  // against the data file in use and its code replaces what was stored.
  if (r.text.blank()) {
    // Without a text there is nothing to compile the code from again, so code alone is refused.
    if (words != 0) {
      refuse_stored_condition("code without text");
      return 1;
    }
    clear_condition_code(r);
    r.verified_mark = ' ';
  } else {
    int16_t position = 0;
    // A condition on V12 is refused here when the data in use has only 10 variables. Compiling
    // also rebuilds the constants in the value size in use, which may differ from the file's.
    const int16_t error = compile_condition_text(r, Session.variable_count, position);
    if (error != 0) {
      refuse_stored_condition(condition_error_text(error));
      return 1;
    }
  }
  r.unsaved = 0;
  SelectionCondition = r;
  return 0;
}

int store_condition(int unit) {
  const SelectionConditionRecord& c = SelectionCondition;
  // write_kind_file creates the file with this same value size, and load_condition relies on that
  // to find the end of the constants.
  const int s = case_value_size();
  // The counts are held to the limits load_condition accepts, and the head is written from the
  // limited values so that it agrees with the pieces after it.
  const int constants =
      std::clamp(c.constant_count - NO_CONDITION_CONSTANTS, 0, condition_constant_capacity(s));
  const int words = std::clamp(c.code_length - NO_CONDITION_CODE, 0, CONDITION_CODE_WORDS - 1);

  // The file holds a stored condition: its unsaved byte is clear.
  std::array<uint8_t, CONDITION_HEAD_BYTES> head{};
  head[0] = 0;
  head[1] = c.filler;
  head[2] = c.include;
  head[3] = c.verified_mark;
  set_i16(head.data(), 4, static_cast<int16_t>(NO_CONDITION_CONSTANTS + constants));
  set_i16(head.data(), 6, static_cast<int16_t>(NO_CONDITION_CODE + words));
  set_i16(head.data(), 8, c.reserved);
  std::array<uint8_t, 2 * CONDITION_CODE_WORDS> code{};
  for (int i = 0; i < words; ++i)
    set_i16(code.data(), static_cast<size_t>(2 * i), c.code[static_cast<size_t>(i)]);
  const std::span<const uint8_t> text(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size());

  if (write_piece(unit, head) != 0 ||
      write_piece(unit, std::span(c.constants).first(static_cast<size_t>(constants * s))) != 0 ||
      write_piece(unit, std::span(code).first(static_cast<size_t>(2 * words))) != 0 ||
      write_piece(unit, text) != 0)
    return 1;
  // Cleared only after all four pieces are written; a failed store leaves the condition marked as
  // unsaved.
  SelectionCondition.unsaved = 0;
  return 0;
}

int write_kind_file(int unit, int kind, const FixedText<40>& name, const FixedText<80>& header) {
  const FileKindEntry& k = FileKindTable.kind(kind);
  std::array<uint8_t, INFO_RECORD_SIZE> info{};
  std::array<uint8_t, HEADER_TEXT_SIZE> header_bytes{};
  std::copy(header.chars.begin(), header.chars.end(), header_bytes.begin());
  HeaderRecordBuffers records{};
  records[0] = info;
  records[1] = header_bytes;
  std::array<int16_t, 2> directory = {INFO_RECORD_SIZE, HEADER_TEXT_SIZE};
  int16_t count = 2;
  int16_t status = OVERWRITE_EXISTING;
  // The report names the keyword only when reports go somewhere.
  const bool reported = Session.output_mode == 2 || Session.output_mode == 3;
  if (create_data_file(unit, k.file_kind, Session.case_count, Session.variable_count, name.view(), k.keyword,
                       reported ? k.keyword_length : int16_t{0}, static_cast<int16_t>(case_value_size()),
                       count, directory, records, status) != 0)
    return 1;

  const int body =
      kind == FILE_KIND_RECODES ? (hook_save_module_file(unit) == 1 ? 1 : 0) : store_condition(unit);
  if (body != 0) {
    // The file has not taken the name: an old file of that name stays whole.
    abandon_unit(unit);
    return 1;
  }
  // The name and header are recorded only once the body is written, so a failed save does not
  // change the condition file name in the session.
  FileKindTable.name = name;
  FileKindTable.header = header;
  if (kind != FILE_KIND_RECODES) {
    Session.condition_file_name = name;
    Session.condition_file_header = header;
  }
  close_unit(unit);

  std::string line(k.keyword);
  // Pads or cuts the keyword to 9 columns: one of 6 letters gets 3 blanks.
  line.resize(9, ' ');
  line += "is SAVED as ";
  line += name.view();
  show_message_text(static_cast<int>(line.size()), line);
  return 0;
}

int save_file_as(int unit, int kind) {
  const FileKindEntry& k = FileKindTable.kind(kind);
  std::string prompt = " Enter name of ";
  prompt += k.title;
  const int prompt_length = k.title_length + 14;
  // A failed write asks for the name again; the loop ends with a successful save or when the
  // dialog returns nonzero.
  for (;;) {
    if (ask_new_data_file(FileKindTable.name, FileKindTable.header, k.extension_letter, prompt, prompt_length,
                          unit) != 0)
      return 1;
    const FixedText<40> name = FileKindTable.name;
    const FixedText<80> header = FileKindTable.header;
    if (write_kind_file(unit, kind, name, header) == 0) return 0;
  }
}

void offer_condition_save() {
  // The result of the save can be ignored, because giving up leaves unsaved set.
  if (ask_numbered_question(9) == 1) save_file_as(UNIT_CONDITION_FILE, FILE_KIND_CONDITION);
}

void settle_selection_on_leave() {
  // Taken before the offer to save, since a successful store clears unsaved and the last step
  // still needs to know.
  const bool typed_condition = SelectionCondition.unsaved != 0;
  if (output_on() && !is_output_open() && typed_condition) {
    Session.condition_file_state = CONDITION_NAMED;
  } else if (Session.selection_active != 0 && typed_condition) {
    offer_condition_save();
  }
  // The active flag is derived from the state first; only then may a typed condition change the
  // state to CONDITION_NAMED, or the flag would be computed from the new state.
  Session.selection_active = Session.condition_file_state == CONDITION_IN_USE ? 1 : 0;
  if (Session.selection_active != 0 && typed_condition) Session.condition_file_state = CONDITION_NAMED;
}

}  // namespace qex
