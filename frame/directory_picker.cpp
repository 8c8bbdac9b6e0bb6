// The directory picker: F1 in a file-name field (or Enter on a name with
// wildcards) lists the matching files in six columns at the bottom of the
// screen; Enter on one places it into the field, the space bar shows it.
#include <algorithm>
#include <string>

#include "frame/column_list.h"
#include "frame/dos_primitives.h"
#include "frame/far_memory.h"
#include "frame/function_key_menu.h"
#include "frame/key_reader.h"
#include "frame/option_flags.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/window_stack.h"
#include "platform/cell_buffer.h"
#include "platform/dos_directory.h"

namespace qex {

namespace {

constexpr int MESSAGE_INVALID_NAME = 1;
constexpr int MESSAGE_NO_MEMORY = 8;
constexpr int NAMES_PER_ROW = 6;
constexpr int MAX_LIST_ROWS = 25;
constexpr int FIELD_LENGTH = 40;
// Above every field length: the line editor clamps it, so the whole field counts as text.
constexpr int16_t WHOLE_FIELD = 58;
constexpr std::string_view LOAD_HINT = " <cr>-load ";
constexpr std::string_view REVIEW_HINT = " <space>-review/edit ";

bool has_wildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

bool is_upper_letter(char c) {
  return c >= 'A' && c <= 'Z';
}

std::string_view trimmed_text(std::string_view text) {
  text = text.substr(0, std::min(text.find('\0'), text.size()));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

size_t directory_part_length(std::string_view pattern) {
  const size_t last = pattern.find_last_of("/\\:");
  return last == std::string_view::npos ? 0 : last + 1;
}

// A found name into its slot: the name, a dot when it has no extension, zeros.
void copy_found_name(std::string_view name, std::span<uint8_t> slot) {
  std::fill(slot.begin(), slot.end(), uint8_t{0});
  std::string shown(name);
  if (shown.find('.') == std::string::npos) shown += '.';
  std::copy_n(shown.begin(), std::min(shown.size(), slot.size()), slot.begin());
}

std::string_view slot_name(uint32_t block, int k) {
  const std::span<uint8_t> slot =
      set_arg_to_linear(block + static_cast<uint32_t>((k - 1) * DIRECTORY_SLOT_BYTES), DIRECTORY_SLOT_BYTES);
  std::string_view name(reinterpret_cast<const char*>(slot.data()), slot.size());
  return name.substr(0, std::min(name.find('\0'), name.size()));
}

// The directory errors: shown while F1 cannot open a second picker over the message.
void show_picker_message(std::string_view text, int n) {
  int16_t* const marker = OptionFlags.file_name_marker;
  OptionFlags.file_name_marker = nullptr;
  if (n > 0)
    show_numbered_message(n);
  else
    show_message_text(static_cast<int>(text.size()), text);
  OptionFlags.file_name_marker = marker;
}

// The name behind the directory part into the registered field, the rest
// blanked.  False when the two do not fit the field.
bool place_name(std::string_view directory, std::string_view name) {
  // A name listed with a dot for its missing extension is the name without it.
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  const std::span<char> field = OptionFlags.field_under_edit;
  const size_t room = std::min<size_t>(field.size(), FIELD_LENGTH);
  if (directory.size() + name.size() > room) return false;
  std::string text(directory);
  text += name;
  std::fill(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(room), ' ');
  std::copy(text.begin(), text.end(), field.begin());
  if (OptionFlags.file_name_marker != nullptr) *OptionFlags.file_name_marker = WHOLE_FIELD;
  return true;
}

// The space bar on a name shows it (the directory part and the name); the list stays.
void view_listed_file(std::string_view directory, std::string_view name) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  std::string path(directory);
  path += name;
  int16_t* const marker = OptionFlags.file_name_marker;
  OptionFlags.file_name_marker = nullptr;
  view_file(path);
  OptionFlags.file_name_marker = marker;
}

// The list until a name is placed (1) or the list is left (2).
int choose_listed_name(int count, uint32_t block, std::string_view pattern) {
  const int last = get_row_from_bottom(0);
  const int height = std::min({(count - 1) / NAMES_PER_ROW + 3, MAX_LIST_ROWS, last});
  const int top = last - height + 1;
  push_screen_from_row(top);
  draw_filled_box(top, 1, SCREEN_COLUMNS, height, FRAME_DOUBLE);
  const int directory_length = show_path_title(top, pattern);
  const std::string directory(pattern.substr(0, static_cast<size_t>(directory_length)));
  set_attr_highlight();
  const bool field = OptionFlags.file_name_marker != nullptr;
  int col = 3;
  if (field) {
    write_text_at(last, col, static_cast<int>(LOAD_HINT.size()), LOAD_HINT);
    col += static_cast<int>(LOAD_HINT.size()) + 1;
  }
  write_text_at(last, col, static_cast<int>(REVIEW_HINT.size()), REVIEW_HINT);
  set_attr_normal();

  int result = 2;
  int chosen = 0;
  LastKey.code = 0;
  for (;;) {
    pick_from_column_list(top, 1, SCREEN_COLUMNS, height, block, DIRECTORY_SLOT_BYTES, count, chosen);
    if (chosen == 0) break;
    if (chosen < 0) {
      view_listed_file(directory, slot_name(block, -chosen));
      continue;
    }
    if (!field) continue;
    if (place_name(directory, slot_name(block, chosen))) {
      result = 1;
      break;
    }
    // The directory and the name together are longer than the field.
    beep_times(1);
    show_picker_message({}, MESSAGE_INVALID_NAME);
  }
  pop_screen_window();
  return result;
}

}  // namespace

int show_path_title(int row, std::string_view pattern) {
  const int length = std::min<int>(static_cast<int>(pattern.size()), SCREEN_COLUMNS - 4);
  set_attr_window_inverse();
  write_text_at(row, (SCREEN_COLUMNS - length - 2) / 2 + 1, length + 2,
                " " + std::string(pattern.substr(0, static_cast<size_t>(length))) + " ");
  set_attr_normal();
  return static_cast<int>(directory_part_length(pattern));
}

int list_directory(std::string_view pattern, uint32_t block, int32_t capacity) {
  std::string search(trimmed_text(pattern));
  if (!has_wildcard(search)) {
    const size_t start = directory_part_length(search);
    const std::string_view last = std::string_view(search).substr(start);
    const size_t dot = last.find('.');
    const std::string replaced = dot == std::string_view::npos ? "*.*" : "*" + std::string(last.substr(dot));
    search = search.substr(0, start) + replaced;
  }
  if (search.size() >= 2 && search[1] == ':') {
    const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(search[0])));
    if (!is_upper_letter(drive)) return -1;
  }
  uint16_t err = 0;
  const std::vector<std::string> names = dos_find_files(search, err);
  int count = 0;
  for (const std::string& name : names) {
    if ((count + 1) * DIRECTORY_SLOT_BYTES > capacity) return -2;
    const std::span<uint8_t> slot =
        set_arg_to_linear(block + static_cast<uint32_t>(count * DIRECTORY_SLOT_BYTES), DIRECTORY_SLOT_BYTES);
    if (slot.size() < DIRECTORY_SLOT_BYTES) return -2;
    copy_found_name(name, slot);
    ++count;
  }
  return count;
}

int pick_file_from_list() {
  if (OptionFlags.file_name_marker == nullptr) return 0;
  InterruptGuard.on = 0;
  push_screen_window(1, 1, 32, 3);
  draw_filled_box(1, 1, 32, 3, FRAME_SINGLE);
  show_output_wait(2, 2, 2);
  set_attr_normal();

  // The field's text, or with no more than one character the data directory and "*".
  std::string pattern(
      trimmed_text({OptionFlags.field_under_edit.data(), OptionFlags.field_under_edit.size()}));
  if (pattern.size() <= 1) pattern = std::string(trimmed_text(DataPaths.data_directory.view())) + "*";

  int result = 2;
  uint32_t block = 0;
  if (alloc_far_block(DIRECTORY_BLOCK_BYTES, block) != 0) {
    pop_screen_window();
    InterruptGuard.on = 1;
    return result;
  }
  const int count = list_directory(pattern, block, DIRECTORY_BLOCK_BYTES);
  if (count <= 0) {
    if (count == 0) play_warning_sound();
    if (count == 0) show_picker_message(NO_FILES_FOUND, 0);
    if (count == -1) show_picker_message(WRONG_DISK, 0);
    if (count == -2) show_picker_message({}, MESSAGE_NO_MEMORY);
    pop_screen_window();
  } else {
    sort_far_records(count, block - DIRECTORY_SLOT_BYTES, DIRECTORY_SLOT_BYTES);
    pop_screen_window();
    result = choose_listed_name(count, block, pattern);
  }
  free_far_blocks(true);
  InterruptGuard.on = 1;
  return result;
}

}  // namespace qex
