/*
 * Runs the dialogs that name a package file to write and those that choose a condition or recode
 * file to load. For writing, ask_new_data_file chains the name box, the header box and the
 * overwrite question, and hands back name and header only when all are settled. For loading,
 * select_data_file asks for a name on two screen rows, has open_data_file check the header,
 * compares value sizes, reads the body and shows the header line. Names are edited in fixed,
 * blank-padded arrays, so lengths are trimmed only where text is compared.
 */
#include "services/data_file_dialogs.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "frame/dos_primitives.h"
#include "frame/input_boxes.h"
#include "frame/line_editor.h"
#include "frame/module_hooks.h"
#include "frame/option_flags.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/window_stack.h"
#include "services/data_file.h"
#include "services/condition_file.h"
#include "services/file_kind_table.h"
#include "services/file_names.h"
#include "services/file_units.h"
#include "services/output_channel.h"
#include "services/selection_condition.h"

namespace qex {

namespace {

constexpr int NAME_BOX_WIDTH = 45;
constexpr int BOX_HEIGHT = 3;
constexpr int NAME_COLUMN = 3;
constexpr int HEADER_BOX_WIDTH = 80;
constexpr int HEADER_FIELD = 78;
// The header box edits 78 columns, but only the first 77 are taken from the old header and copied
// back; the last one starts blank and is dropped.
constexpr int HEADER_EDITED = HEADER_FIELD - 1;

constexpr std::string_view OVERWRITE_QUESTION = " OVERWRITE? (Y/N) ";
constexpr std::string_view FILE_HEADER_PROMPT = " Enter file header for ";
constexpr std::string_view JOB_HEADER_PROMPT = " Enter job header";
constexpr std::string_view VALUE_SIZE_MESSAGE = " Data Point length not common ";
constexpr std::string_view OUTPUT_FILE_PROMPT = " Enter name of output for PRINTER";
constexpr std::string_view DEFAULT_NAME = "noname";
constexpr std::string_view FILE_NAME_WORDS = "file name";
constexpr std::string_view HEADER_OF = "header of ";
constexpr std::string_view FILE_WORD = " file: ";

// The open dialog's name field: the label ends at column 37, the field starts
// at column 40; below them the hint and the editor's key hint.
constexpr int LABEL_END_COLUMN = 38;
constexpr int FIELD_COLUMN = 40;
// 23 blanks, "Enter " and "file name" make 38 characters, padded to 40, so the key hint at column
// 41 follows directly.
constexpr int HINT_LEAD = 23;
constexpr int HINT_LENGTH = 40;
constexpr int KEYS_HINT_COLUMN = 41;

// A 40-character name with its terminator position, as the editor edits it.
using NameField = std::array<char, FILE_NAME_FIELD>;

// A longer name is cut to FILE_NAME_LENGTH; a shorter one is filled up with blanks, as is the
// terminator position.
NameField field_of(std::string_view name) {
  NameField f;
  f.fill(' ');
  std::copy_n(name.begin(), std::min<size_t>(name.size(), FILE_NAME_LENGTH), f.begin());
  return f;
}

// Shares the field's memory without its terminator position, so what check_file_name or
// set_kind_letter changes is changed in the field itself.
std::span<char> name_part(NameField& f) {
  return std::span<char>(f).first(FILE_NAME_LENGTH);
}

std::string_view name_view(const NameField& f) {
  return {f.data(), FILE_NAME_LENGTH};
}

// Counts without trailing blanks and NULs; a field holding nothing else gives 0.
int trimmed_length(std::span<const char> s) {
  int n = static_cast<int>(s.size());
  while (n > 0 && (s[static_cast<size_t>(n - 1)] == ' ' || s[static_cast<size_t>(n - 1)] == '\0')) --n;
  return n;
}

// The kind's extension letter and two blanks in place of the name's
// extension; the position behind the letter is returned.
int put_kind_letter(NameField& f, char letter) {
  return set_kind_letter(name_part(f), letter);
}

// Ignores case but not length, so padded names must be trimmed first. The casts matter because
// tolower is undefined for negative char values.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Whether a file of the name can be opened; the unit is left closed and no
// DOS error is left behind.
bool file_exists_on(int unit, std::string_view name) {
  // The unit is closed whatever the outcome, so it must not hold a file that is still needed.
  DosError.code = 0;
  open_unit_file(unit, name);
  const bool exists = DosError.code == 0 && FileUnits.handle(unit) > 0;
  close_unit(unit);
  DosError.code = 0;
  return exists;
}

}  // namespace

// Repeats the edit until Enter is pressed on a name that check_file_name accepts (0) or Esc gives
// up (1). name is assigned only on 0, so after Esc the caller still has its old one.
int ask_file_name(const FixedText<40>& default_name, FixedText<40>& name, std::string_view prompt,
                  int prompt_length, char letter) {
  NameField field = field_of(default_name.view());
  if (letter != NO_KIND_LETTER) put_kind_letter(field, letter);

  const int top = get_row_from_bottom(BOX_HEIGHT);
  open_clear_window(top, 1, NAME_BOX_WIDTH, BOX_HEIGHT, FRAME_SINGLE);
  set_attr_highlight();
  // The clamp keeps a prompt length given too large from reading past the text.
  write_text_at(top, NAME_COLUMN, std::clamp<int>(prompt_length, 0, static_cast<int>(prompt.size())), prompt);
  set_attr_normal();

  int16_t mode = -1, cursor = 1, text_end = 1;
  int result = 1;
  for (;;) {
    uint16_t key = 0;
    edit_text_field(mode, key, top + 1, NAME_COLUMN, as_field(field), FILE_NAME_LENGTH, FILE_NAME_LENGTH,
                    cursor, text_end);
    if (key == EDIT_EXIT_ESC) break;
    // Other exit keys go back into the editor with the text and cursor as they were.
    if (key != EDIT_EXIT_ENTER) continue;
    if (check_file_name(name_part(field)) == 0) {
      name.assign(name_view(field));
      result = 0;
      break;
    }
    // The name may have been shifted over its leading blanks: show it anew.
    mode = 0;
  }
  pop_screen_window();
  OptionFlags.file_name_marker = nullptr;
  return result;
}

// Only asks; the caller decides. ask_new_data_file takes an answer of 1 as consent and anything
// else as a refusal.
void confirm_overwrite(const FixedText<40>& name, int& answer) {
  const int top = get_row_from_bottom(BOX_HEIGHT);
  open_clear_window(top, 1, NAME_BOX_WIDTH, BOX_HEIGHT, FRAME_SINGLE);
  set_attr_highlight();
  write_text_at(top, NAME_COLUMN, static_cast<int>(OVERWRITE_QUESTION.size()), OVERWRITE_QUESTION);
  set_attr_bright();
  write_text_at(top + 1, NAME_COLUMN, FILE_NAME_LENGTH, name.view());
  set_attr_normal();
  get_yes_no_key(answer);
  pop_screen_window();
}

// A blank file name means the header belongs to the job and not to a file, and changes the prompt.
// Returns 0 after Enter and 1 after Esc, when header is left as it was.
int ask_file_header(int row, const FixedText<80>& default_header, FixedText<80>& header,
                    const FixedText<40>& file_name) {
  std::string prompt;
  if (file_name.blank()) {
    prompt = JOB_HEADER_PROMPT;
  } else {
    prompt = FILE_HEADER_PROMPT;
    prompt += file_name.trimmed();
  }
  open_clear_window(row, 1, HEADER_BOX_WIDTH, BOX_HEIGHT, FRAME_SINGLE);
  set_attr_highlight();
  // The prompt is cut to 78 characters, so that a long file name stays within the 80 columns of
  // the frame.
  write_text_at(row, 2, std::min<int>(static_cast<int>(prompt.size()), HEADER_BOX_WIDTH - 2), prompt);
  set_attr_normal();

  std::array<uint8_t, HEADER_FIELD> text{};
  text.fill(' ');
  std::copy_n(default_header.chars.begin(), HEADER_EDITED, text.begin());
  int16_t mode = -1, cursor = 1, text_end = 1;
  uint16_t key = 0;
  do {
    edit_text_field(mode, key, row + 1, 2, text, HEADER_FIELD, HEADER_FIELD, cursor, text_end);
  } while (key != EDIT_EXIT_ENTER && key != EDIT_EXIT_ESC);
  pop_screen_window();
  if (key == EDIT_EXIT_ESC) return 1;
  // The edited part replaces the head of the header; what lies behind the
  // field stays as it was.
  header = default_header;
  std::copy_n(text.begin(), HEADER_EDITED, header.chars.begin());
  return 0;
}

// Esc in the name box is the only way to give up (1). Esc in the header box, or declining to
// overwrite, leads back to the name box, which then proposes the name just typed.
int ask_new_data_file(FixedText<40>& name, FixedText<80>& header, char letter, std::string_view prompt,
                      int prompt_length, int unit) {
  FixedText<40> proposal = name.blank() ? FixedText<40>(DEFAULT_NAME) : name;
  for (;;) {
    FixedText<40> typed;
    if (ask_file_name(proposal, typed, prompt, prompt_length, letter) != 0) return 1;
    proposal = typed;
    // Each round starts from the caller's header, and the edited text stays in a local copy until
    // the round succeeds.
    FixedText<80> text = header;
    if (ask_file_header(get_row_from_bottom(BOX_HEIGHT), header, text, typed) != 0) continue;
    if (file_exists_on(unit, typed.view())) {
      int answer = 0;
      confirm_overwrite(typed, answer);
      if (answer != 1) continue;
    }
    name = typed;
    header = text;
    return 0;
  }
}

// Compares the file just opened on the unit with the wanted value size. On a difference it gives a
// message and sets the unit's layout to the wanted size before returning 1; closing the unit is
// left to the caller.
int check_value_size(int16_t value_size, int unit) {
  DataFileLayoutRecord& layout = unit_layout(unit);
  if (layout.value_size == value_size) return 0;
  beep_times(1);
  show_message_text(static_cast<int>(VALUE_SIZE_MESSAGE.size()), VALUE_SIZE_MESSAGE);
  layout.value_size = value_size;
  return 1;
}

// Returns 0 when the file is loaded, 1 when abandoned (name blanked) and 2 when open_data_file
// refused it (name unchanged). With name_given set, the caller's name is tried at once and the
// user is asked only if it does not do. On each way out the unit is closed.
int select_data_file(FixedText<80>& header, FixedText<40>& name, int kind, int row, int unit,
                     int name_given) {
  // Any kind other than recodes is handled as a condition file.
  const FileKindEntry& k =
      FileKindTable.kind(kind == FILE_KIND_RECODES ? FILE_KIND_RECODES : FILE_KIND_CONDITION);
  NameField field = field_of(name.view());
  int16_t cursor = 1, text_end = 1;
  // The proposal: a name with the kind's letter in its extension, the cursor
  // behind the letter.
  auto propose = [&](std::string_view from) {
    field = field_of(from);
    cursor = text_end = static_cast<int16_t>(put_kind_letter(field, k.extension_letter));
  };
  bool ask = name_given == 0;
  if (ask) propose(Session.input_file_name.view());

  // The label reads "<title> file name": the title cut before its last
  // character, "file name" from the title-length position.
  std::string label(k.title.substr(0, static_cast<size_t>(std::max(k.title_length - 1, 0))));
  label += FILE_NAME_WORDS;
  const int label_length = static_cast<int>(label.size());
  std::string hint(HINT_LEAD, ' ');
  hint += "Enter ";
  hint += FILE_NAME_WORDS;
  hint.resize(HINT_LENGTH, ' ');

  auto abandon = [&]() {
    name.assign("");
    clear_bottom_line();
    return 1;
  };

  for (;;) {
    if (ask) {
      // Points at a local variable, so it has to be cleared again before this function returns.
      OptionFlags.file_name_marker = &text_end;
      clear_rows(row, 2);
      show_hint_line(1);
      // The label is set flush right: a title cut to 9 characters plus "file name" makes 18, which
      // starts at column 38 - 18 = 20 and ends at 37.
      const int result =
          edit_field_with_prompt(row, FIELD_COLUMN, FILE_NAME_FIELD, FILE_NAME_FIELD, as_field(field), cursor,
                                 text_end, LABEL_END_COLUMN - label_length, label, label_length, row + 1, 1,
                                 hint, HINT_LENGTH, row + 1, KEYS_HINT_COLUMN);
      OptionFlags.file_name_marker = nullptr;
      if (result != 0) return abandon();
      clear_bottom_line();
    }
    // A name handed in gets one try; from the second round on the user is asked.
    ask = true;
    if (check_file_name(name_part(field)) != 0) {
      propose(Session.input_file_name.view());
      continue;
    }

    // The value size of the data in use. Opening a condition or recode file leaves DataFileLayout
    // alone, so this can be compared with the unit's own layout afterwards.
    const int16_t value_size = DataFileLayout.value_size;
    int32_t cases = 0;
    // A record count of 2 asks for the info record and the header text only. The open is still a
    // full one, which leaves the unit at the data start, where load_condition begins to read.
    int16_t variables = 0, extension_pos = 0, record_count = 2;
    std::array<int16_t, MAX_HEADER_RECORDS> directory{};
    std::array<uint8_t, INFO_RECORD_SIZE> info{};
    std::array<uint8_t, HEADER_TEXT_SIZE> text{};
    text.fill(' ');
    HeaderRecordBuffers records{};
    records[0] = info;
    records[1] = text;
    if (open_data_file(0, row, 2, unit, k.file_kind, cases, variables, name_view(field), extension_pos,
                       record_count, directory, records) != 0)
      return 2;
    // The file cannot be used with the present data, so its name is proposed again for the user to
    // change.
    if (check_value_size(value_size, unit) != 0) {
      close_unit(unit);
      propose(name_view(field));
      continue;
    }

    // The two readers report differently: the hook fails only with 1, load_condition with anything
    // but 0.
    const bool failed =
        kind == FILE_KIND_RECODES ? hook_read_module_file(unit) == 1 : load_condition(unit) != 0;
    const std::string_view file_name = name_view(field);
    const std::string_view header_text(reinterpret_cast<const char*>(text.data()), text.size());
    if (failed) {
      close_unit(unit);
      clear_rows(row, 2);
      warn_file_inaccessible(file_name);
      return abandon();
    }
    if (kind != FILE_KIND_RECODES) {
      Session.condition_file_name.assign(file_name);
      Session.condition_file_header.assign(header_text);
      // The field is padded with blanks, so it is trimmed before the comparison; at full width its
      // length would never match. The name has to be stored before this test, because the branch
      // blanks it again.
      if (same_name(file_name.substr(0, static_cast<size_t>(trimmed_length(name_part(field)))),
                    TEMP_SELECTION_FILE)) {
        // A condition left by another program: it belongs to no file of the
        // user's, so it counts as not saved.
        hook_temp_condition_loaded();
        Session.condition_file_name.assign("");
        mark_condition_changed();
      }
    }
    close_unit(unit);
    clear_rows(row, 2);
    show_file_header_line(row, k.keyword, file_name, header_text);
    name.assign(file_name);
    header.assign(header_text);
    return 0;
  }
}

// The words before the name take 10 + 8 + 7 = 25 columns, as the keyword is cut or padded to 8.
// The name therefore starts at column 26 for each kind, and the header text goes on the row below.
void show_file_header_line(int row, std::string_view keyword, std::string_view name,
                           std::string_view header) {
  clear_rows(row, 2);
  std::string head(HEADER_OF);
  std::string word(keyword.substr(0, std::min<size_t>(keyword.size(), 8)));
  word.resize(8, ' ');
  head += word;
  head += FILE_WORD;
  set_attr_normal();
  write_text_at(row, 1, static_cast<int>(head.size()), head);
  set_attr_bright();
  write_text_at(row, static_cast<int>(head.size()) + 1, FILE_NAME_LENGTH, name);
  set_attr_normal();
  write_text_at(row + 1, 1, 79, header.substr(0, std::min<size_t>(header.size(), 79)));
}

namespace {

// Without a kind letter the proposed name keeps its own extension.
int ask_output_file_by_dialog(FixedText<40>& name, FixedText<80>& header) {
  return ask_new_data_file(name, header, NO_KIND_LETTER, OUTPUT_FILE_PROMPT,
                           static_cast<int>(OUTPUT_FILE_PROMPT.size()), UNIT_OUTPUT_FILE);
}

}  // namespace

// Connects the dialog above to the output channel through a function pointer, so it has to run
// before an output file is asked for that way.
void install_file_dialogs() {
  OutputDialogs.ask_output_file = &ask_output_file_by_dialog;
}

}  // namespace qex
