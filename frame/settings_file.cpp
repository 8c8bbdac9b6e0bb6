/*
 * Starts a program from the settings file, saves the session back to it on the way out and ends
 * the process. init_program reads the lines in a fixed order and write_settings_file builds them
 * at the same columns, so a change on one side needs its match on the other. All lines pass
 * through the shared LineBuffer, so fields must be copied out before the next line is read.
 * exit_program reaches write_settings_file through shut_down_program. The position of an output or
 * macro file travels as an extra line, which reopen_unit_at_position uses to continue that file.
 */
#include "frame/settings_file.h"

#include <algorithm>
#include <array>
#include <string>

#include "frame/dos_paths.h"
#include "frame/dos_primitives.h"
#include "frame/help_viewer.h"
#include "frame/key_reader.h"
#include "frame/line_editor.h"
#include "frame/menu_driver.h"
#include "frame/option_flags.h"
#include "frame/progress_box.h"
#include "frame/prompts.h"
#include "frame/screen_attributes.h"
#include "frame/session.h"
#include "frame/value_entry.h"
#include "frame/video.h"
#include "frame/window_stack.h"
#include "platform/arena.h"
#include "platform/bytes.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/dos_memory.h"
#include "platform/headless_console.h"
#include "services/analysis_helpers.h"
#include "services/case_weight.h"
#include "services/data_file.h"
#include "services/data_file_dialogs.h"
#include "services/file_kind_table.h"
#include "services/file_names.h"
#include "services/file_units.h"
#include "services/graph_records.h"
#include "services/line_buffer.h"
#include "services/number_format.h"
#include "services/output_channel.h"
#include "services/results_sheet.h"
#include "services/selection_condition.h"
#include "services/value_labels.h"
#include "services/value_review.h"
#include "services/variable_list.h"

namespace qex {

BlockUnitRecord BlockUnit;

namespace {

// Set on the first pass through exit_program and tested there on re-entry.
bool g_exiting = false;
// Found in step 1 of init_program and needed again in step 11, where it overrides the colours read
// from the file.
bool g_monochrome = false;

// Columns first..first+n-1 of the print line as text.
std::string_view cols(int first, int n) { return LineBuffer.text(first, n); }

// A field that cannot be parsed counts as 0, not as an error. The range fixes of init_program
// build on this: an empty page width is read as 0 and then raised to 79.
int16_t read_word(int col, int width) {
  int16_t v = 0;
  if (!parse_short_from_line(v, col, width)) return 0;
  return v;
}

// Counterpart of read_word: column and width here must be the pair that init_program reads the
// field with.
void put_number(int32_t value, int col, int width) {
  int16_t column = static_cast<int16_t>(col), len = 0;
  emit_long_field(value, width, len, column, FMT_LINE);
}

// Cuts the text to n characters, so that a longer name cannot run into the field that starts after
// it on the same line.
template <size_t N>
void put_text_field(int col, const FixedText<N>& text, int n) {
  LineBuffer.put(col, text.view().substr(0, static_cast<size_t>(n)));
}

int16_t clamp16(int16_t v, int16_t lo, int16_t hi) { return std::clamp(v, lo, hi); }

// The data directory as the start of a name field: its text up to the first
// NUL, blank-padded.
template <size_t N>
void assign_data_directory(FixedText<N>& name, size_t take) {
  std::string_view dir = DataPaths.data_directory.view().substr(0, std::min(take, DataPaths.data_directory.size()));
  // Without a NUL find returns npos, and the minimum then keeps the whole text.
  dir = dir.substr(0, std::min(dir.find('\0'), dir.size()));
  name.assign(dir);
}

void take_defaults() {
  Session.job_header_line().assign("");
  assign_data_directory(Session.input_file_name, 31);
  assign_data_directory(Session.condition_file_name, 31);
  assign_data_directory(DataPaths.database_file, 31);
  Session.output_mode = 1;
  Session.condition_file_state = 2;
  PrintLayout.page_width = 79;
  PrintLayout.lines_on_page = 1;
  PrintLayout.page_number = 1;
  PrintLayout.page_break = PAGE_BREAK_CR_FF;
  Session.input_file_state = 1;
  Session.report_style = 1;
  Session.page_heading_options = 0;
  Session.keep_screen = 0;
  Session.timing_code = DEFAULT_TIMING_CODE;
  SoundSetting = 1.0f;
  MouseState.motion_scale_x = MouseState.motion_scale_y = 5;
  MouseState.double_press_limit = 5000;
  DosError.code = 0;
  PrintLayout.page_length = 60;
  PrintLayout.print_charset = 2;
  Session.work_file_location = 1;
}

// Every return of init_program goes through here, whether the lines were read or defaults taken,
// so the settings unit is closed and the break trap installed in both cases.
int finish_start_up(int result) {
  // The print line held the settings lines: the first report line starts clean.
  LineBuffer.blank();
  close_unit(UNIT_SETTINGS);
  install_break_trap();
  // The output channel asks for its file with the new-file dialog.
  install_file_dialogs();
  return result;
}

// The decimal digits of the timing code are three separate settings: hundreds for the mouse motion
// scale, tens for the double-press limit in thousands, units for the sound level in ninths. 537
// gives scale 5, limit 3000 and sound 7/9. A hundreds or tens digit of 0 counts as 1, while a
// units digit of 0 gives sound level 0.
void apply_timing_code() {
  const int t = Session.timing_code;
  const int u = std::clamp(t % 10, 0, 9);
  SoundSetting = static_cast<float>(u / 9.0);
  const int16_t h = static_cast<int16_t>(std::clamp((t / 100) % 10, 1, 9));
  MouseState.motion_scale_x = MouseState.motion_scale_y = h;
  MouseState.double_press_limit = static_cast<int16_t>(std::clamp((t / 10) % 10, 1, 9) * 1000);
}

bool is_regular_file(std::string_view name) {
  uint16_t err = 0;
  int attr = dos_get_attributes(name, err);
  // A failed query gives a negative number, which has to be ruled out before its bits are tested
  // as attributes.
  return attr >= 0 && !(attr & DOS_ATTR_DIRECTORY) && dos_file_exists(name);
}

}  // namespace

// The records are overwritten with fresh ones, so handles or block addresses they held are
// forgotten here and not released through them. A new global record of the frame or services needs
// its own line in this list.
void reset_program_state() {
  reset_session_records();
  reset_key_reader_records();
  reset_option_flags();
  reset_file_units();
  reset_data_file_layouts();
  reset_output_channel();
  reset_video_state();
  LineBuffer = LineBufferRecord{};
  FieldFormat = FieldFormatRecord{};
  TextFormat = TextFormatRecord{};
  WeightSpec = WeightSpecRecord{};
  reset_selection_condition();
  FileKindTable = FileKindTableRecord{};
  DosError = DosErrorRecord{};
  FarBlockTable = FarBlockTableRecord{};
  WindowPool = WindowPoolRecord{};
  reset_dos_memory();
  reset_graph_records();
  BlockUnit = BlockUnitRecord{};
  ScreenAttributes = ScreenAttributesRecord{};
  reset_prompt_state();
  LineEditor = LineEditorRecord{};
  ValueField = ValueFieldRecord{};
  LastKey = LastKeyRecord{};
  ProgressState = ProgressStateRecord{};
  reset_label_access();
  reset_value_review();
  reset_variable_list_entry();
  ResultsSheet = ResultsSheetRecord{};
  TableNumberOffsets = TableNumberOffsetsRecord{};
  reset_help_viewer();
  // If this stayed set, the next exit_program would leave at once without writing the settings.
  g_exiting = false;
  g_monochrome = false;
}

// Takes the next 81 bytes of the unit, line end included, into columns 1 to 81. Each call moves on
// by one line, so a skipped or extra call shifts every later field.
int read_settings_line() {
  FileUnits.byte_count = SETTINGS_LINE_LENGTH;
  return read_unit_bytes(UNIT_SETTINGS, LineBuffer.columns(1, SETTINGS_LINE_LENGTH));
}

// Decides what becomes of an input file that was left open, state 3: it drops to 2 when the first
// four bytes of the file hold the kind this module works on, and to 1 when they differ or the file
// cannot be read. Other states are left alone.
void set_expected_input_kind() {
  const std::string_view name = lower_module_name();
  const int32_t expected = (name == "multidim" || name == "matrix  ") ? KIND_MATRIX : KIND_RAW_DATA;
  if (Session.input_file_state != 3) return;
  // Set before the open, so that each failure below can simply leave with state 1.
  Session.input_file_state = 1;
  uint16_t err = 0;
  int handle = dos_open(Session.input_file_name.view(), DOS_OPEN_READ, err);
  if (handle < 0) return;
  std::array<uint8_t, 4> kind{};
  if (dos_read_at(handle, 4, kind, err) == 4 && get_i32(kind.data(), 0) == expected) Session.input_file_state = 2;
  dos_close(handle, err);
}

// Keeps a name only when state is above 1, the name is not blank and the extension step succeeds.
// Otherwise the state falls to 1 and the name restarts as the data directory, ready for a file
// name to be added.
void validate_settings_file_name(FixedText<40>& name, int16_t& state) {
  if (state > 1 && !name.blank()) {
    std::array<char, 41> copy{};
    std::copy(name.chars.begin(), name.chars.end(), copy.begin());
    // The copy is one character longer than the field, so a name filling all 40 columns is still
    // followed by a blank.
    copy[40] = ' ';
    if (add_default_extension(copy) == 0) {
      std::copy_n(copy.begin(), 40, name.chars.begin());
      return;
    }
  }
  state = 1;
  assign_data_directory(name, 31);
}

// Reads the line that write_unit_position_line wrote, name in columns 1 to 40 and position in 41
// to 50, and opens the file to go on from there. On success the line is still in LineBuffer, and
// init_program takes the file name from it.
int reopen_unit_at_position(int unit) {
  FileUnits.position(unit) = 0;
  if (read_settings_line() != 0) return 1;
  std::span<uint8_t> field = LineBuffer.columns(1, 40);
  std::span<char> name(reinterpret_cast<char*>(field.data()), field.size());
  if (add_default_extension(name) != 0) return 1;
  const std::string_view file(name.data(), name.size());
  // Output is appended to this file: only an ordinary file may take it.
  if (unit == UNIT_OUTPUT_FILE && !is_regular_file(file)) return 1;
  // open_unit_file returns no result here, so success is judged by this code and the handle; an
  // old error left in it would look like a failed open.
  DosError.code = 0;
  open_unit_file(unit, file);
  if (DosError.code != 0 || FileUnits.handle(unit) <= 0) {
    DosError.code = 0;
    return 1;
  }
  int32_t position = 0;
  // An unreadable or negative position closes the file again, because the place to go on from is
  // unknown.
  if (!parse_long_from_line(position, 41, 10) || position < 0) {
    close_unit(unit);
    return 1;
  }
  FileUnits.position(unit) = position;
  return 0;
}

int init_program() {
  init_arena();
  init_console_from_environment();

  // 1. The adapter decides the default colour roles.
  int unused = 0;
  g_monochrome = detect_video_segment(unused) == VIDEO_MODE_MONO;
  set_default_attributes(g_monochrome);

  // 2. Normal cursor, 25 rows, the hardware cursor parked below the screen.
  set_cursor_shape(6, 7);
  Session.screen_rows = 25;
  Session.long_screen_rows = 25;
  set_cursor_pos(1, 26);

  // 3. Break checking and the cursor as found.
  ConsoleState.break_state = get_dos_break_flag();
  if (ConsoleState.cursor_start == 0 && ConsoleState.cursor_end == 0) {
    int c = 0, r = 0;
    get_cursor_info(c, r, ConsoleState.cursor_start, ConsoleState.cursor_end);
  }
  // Break checking is switched off only after its state was saved; shut_down_program puts that
  // state back.
  set_dos_break_flag(0);
  install_critical_handler();

  // 4, 5. Pending input and the mouse.
  flush_key_input();
  if (reset_mouse() == 0) {
    MouseState.present = 1;
    set_mouse_text_pointer();
    MouseState.from_mouse = 0;
  }

  // 6. The settings file.
  DosError.code = 0;
  open_unit_file(UNIT_SETTINGS, SETTINGS_FILE_NAME);
  // Without a usable settings file the program still starts, on defaults. Result 1 tells the
  // caller so.
  if (DosError.code != 0 || FileUnits.handle(UNIT_SETTINGS) <= 0) {
    take_defaults();
    return finish_start_up(1);
  }

  // 7. Lines 1 to 3.
  if (read_settings_line() != 0) {
    take_defaults();
    return finish_start_up(1);
  }
  Session.job_header_line().assign(cols(1, 79));
  if (read_settings_line() != 0) {
    take_defaults();
    return finish_start_up(1);
  }
  DataPaths.database_file.assign(cols(1, 41));
  if (read_settings_line() != 0) {
    take_defaults();
    return finish_start_up(1);
  }
  Session.input_file_name.assign(cols(1, 40));
  if (LineBuffer.col(41) == ' ') {
    DataPaths.data_directory.assign(cols(41, 30));
  } else {
    // One byte longer than the 40 characters copied in, so the last byte stays NUL and the length
    // search below has an end.
    std::array<char, 41> dir{};
    std::string_view from41 = cols(41, 40);
    std::copy(from41.begin(), from41.end(), dir.begin());
    const bool valid = check_directory(std::span(dir).first(40)) == 0;
    const std::string_view normalised(dir.data(), std::min<size_t>(std::string_view(dir.data()).size(), 40));
    // A directory whose normalised form does not fit the field is no directory here.
    if (valid && normalised.size() <= 30) DataPaths.data_directory.assign(normalised);
    else DataPaths.data_directory.assign("");
  }

  // 8. The package's data-base module keeps its names the other way round.
  if (upper_module_name() == "VMX     ") {
    // Only 40 characters change places, the length of the shorter field. write_settings_file makes
    // the matching exchange, so each name goes back to the line it came from.
    FixedText<40> input = Session.input_file_name;
    Session.input_file_name.assign(DataPaths.database_file.view().substr(0, 40));
    std::copy_n(input.chars.begin(), 40, DataPaths.database_file.chars.begin());
  }

  // 9. Line 4.
  if (read_settings_line() != 0) {
    take_defaults();
    return finish_start_up(1);
  }
  Session.condition_file_name.assign(cols(1, 40));
  {
    int16_t n = read_word(58, 2);
    // A count outside 1 to 10 leaves ModuleMenu as it is. Each entry takes two columns from 60 on,
    // so ten entries end at column 79.
    if (n >= 1 && n <= 10) {
      ModuleMenu.entry_count = static_cast<uint8_t>(n);
      for (int i = 0; i < n; ++i)
        ModuleMenu.entries[static_cast<size_t>(i)] = static_cast<uint8_t>(std::clamp<int16_t>(read_word(60 + 2 * i, 2), 1, 32));
    }
  }

  // 10. Line 5: the 14 setting words.
  if (read_settings_line() != 0) {
    take_defaults();
    return finish_start_up(1);
  }
  {
    // The order of this list is the file format: word i lies in the five columns from 1 + 5 * i.
    // write_settings_file and get_session_setting use the same order.
    int16_t* words[] = {&Session.work_file_location, &Session.output_mode,          &Session.input_file_state,
                        &Session.condition_file_state, &Session.weight_variable,    &Session.report_style,
                        &Session.replay_break_check,   &Session.command_file_flags, &Session.page_heading_options,
                        &Session.keep_screen,          &Session.timing_code};
    for (int i = 0; i < 11; ++i) *words[i] = read_word(1 + 5 * i, 5);
    // Two row counts share one word, screen_rows in the low byte and long_screen_rows in the high
    // byte: 25 and 25 are stored as 25 + 25 * 256 = 6425.
    const uint16_t rows = static_cast<uint16_t>(read_word(56, 5));
    Session.screen_rows = static_cast<uint8_t>(rows & 0xFF);
    Session.long_screen_rows = static_cast<uint8_t>(rows >> 8);
    Session.return_word = read_word(61, 5);
    Session.macro_word = read_word(66, 5);
  }

  // 11. Line 6.
  if (read_settings_line() != 0) {
    take_defaults();
    return finish_start_up(1);
  }
  {
    bool work_dir_ok = false;
    if (LineBuffer.col(1) != ' ') {
      // The check runs on a copy, so the ten columns are still as read when they are assigned
      // below.
      std::array<char, 41> copy{};
      std::string_view first10 = cols(1, 10);
      std::copy(first10.begin(), first10.end(), copy.begin());
      work_dir_ok = check_directory(std::span(copy).first(40)) == 0;
    }
    if (work_dir_ok) {
      Session.work_directory.assign(cols(1, 10));
    } else {
      Session.work_directory.assign("");
      Session.work_file_location = 1;
    }
    for (int role = 0; role < 7; ++role) {
      // The mask undoes the sign that write_settings_file gives the byte: attribute 0xF0 is
      // written as -16 and read back as 240.
      uint8_t v = static_cast<uint8_t>(read_word(11 + 4 * role, 4) & 0xFF);
      if (g_monochrome) {
        // A monochrome screen knows only normal and bright text.
        v = role == ROLE_HIGHLIGHT ? 0x70 : ((v & 0x0F) > 8 ? 15 : 7);
      }
      ScreenAttributes.roles[static_cast<size_t>(role)] = v;
    }
    int16_t* layout[] = {&PrintLayout.page_width, &PrintLayout.lines_on_page, &PrintLayout.page_number,
                         &PrintLayout.page_break, &PrintLayout.print_charset, &PrintLayout.page_length};
    for (int i = 0; i < 6; ++i) *layout[i] = read_word(39 + 5 * i, 5);
    SystemOptions.printer_number = read_word(69, 2);
    SystemOptions.memory_mode = read_word(71, 2);
    SystemOptions.third_value = read_word(73, 2);
  }

  // 12. The output channel of the previous program.
  bool continue_macro = true;
  if (Session.output_mode > 1) {
    // Mode 2 gives unit 6 and mode 3 gives unit 7.
    PrintLayout.output_unit = static_cast<int16_t>(Session.output_mode + 4);
    if (Session.output_mode == 2) {
      if (reopen_unit_at_position(UNIT_OUTPUT_FILE) != 0) {
        // Losing the output file also stops the macro: its line is not read, and no replay or
        // recording goes on.
        Session.output_mode = 1;
        continue_macro = false;
      } else {
        OutputChannel.file_name.assign(cols(1, 40));
        select_print_charset();
      }
    } else if (Session.output_mode == 3) {
      // Mode 3 has a position line too. It must be read even though no file is reopened, because
      // the macro line comes after it.
      if (read_settings_line() == 0) OutputChannel.file_name.assign(cols(1, 40));
      select_print_charset();
    }
  }

  // 13. The macro or command file of the previous program.
  MacroState.replaying = 0;
  if (continue_macro && Session.macro_word != 0) {
    if (reopen_unit_at_position(UNIT_MACRO) != 0) {
      // Bit 0 stands for replaying and bit 1 for recording; both go when the file cannot be
      // continued, and the other bits stay.
      Session.macro_word = static_cast<int16_t>(Session.macro_word & ~3);
    } else {
      MacroState.file_name.assign(cols(1, 41));
      MacroState.replaying = (Session.macro_word & 1) ? 1 : 0;
      MacroState.recording = (Session.macro_word & 2) ? 1 : 0;
      read_macro_job_record();
    }
  }

  // 14, 15. Page break and range fixes.
  if (PrintLayout.page_break != PAGE_BREAK_CR_LF) PrintLayout.page_break = PAGE_BREAK_CR_FF;
  // Values are pulled to the nearest end of their range instead of being refused, so one bad word
  // does not cost the whole session.
  Session.work_file_location = clamp16(Session.work_file_location, 1, 3);
  Session.output_mode = clamp16(Session.output_mode, 1, 3);
  Session.condition_file_state = clamp16(Session.condition_file_state, 2, 3);
  PrintLayout.page_width = clamp16(PrintLayout.page_width, 79, 220);
  Session.report_style = clamp16(Session.report_style, 1, 4);
  Session.keep_screen = clamp16(Session.keep_screen, 0, 1);

  // 16. Screen rows.
  if (Session.screen_rows != 25) Session.screen_rows = static_cast<uint8_t>(default_screen_rows());
  // A saved count other than 25 is replaced by the default, so the stored number only chooses
  // between 25 and that default.
  if (Session.long_screen_rows != 25) Session.long_screen_rows = static_cast<uint8_t>(default_screen_rows());

  // 17. Sound level and mouse from the timing code.
  apply_timing_code();

  // 18. The input file (its kind decides whether an open file stays named) and the condition file.
  Session.input_file_state = clamp16(Session.input_file_state, 1, 3);
  // Has to come before the name check, which replaces the file name when the state is 1.
  set_expected_input_kind();
  validate_settings_file_name(Session.input_file_name, Session.input_file_state);
  validate_settings_file_name(Session.condition_file_name, Session.condition_file_state);

  // 19. Weighting.
  if (Session.weight_variable > 0) {
    // A variable number above 0 means weighting is on. write_settings_file stores 0 when it is
    // off.
    WeightSpec.on = 1;
    WeightSpec.variable = Session.weight_variable;
  } else {
    WeightSpec.on = 0;
    WeightSpec.variable = 1;
  }
  return finish_start_up(0);
}

// Ends the line with CR and LF in columns 80 and 81, so text placed there is lost. NULs become
// blanks first, which keeps unfilled parts of fixed texts out of the file.
int write_settings_line() {
  LineBuffer.col(80) = 13;
  LineBuffer.col(81) = 10;
  for (uint8_t& b : LineBuffer.columns(1, 80))
    if (b == 0) b = ' ';
  FileUnits.byte_count = SETTINGS_LINE_LENGTH;
  return write_unit_checked(UNIT_SETTINGS, LineBuffer.columns(1, SETTINGS_LINE_LENGTH)) == 0 ? 0 : 1;
}

// A unit number outside the table gets position 0, so the line is written in any case and the
// lines after it stay in place.
int write_unit_position_line(int unit, std::string_view name) {
  LineBuffer.blank();
  LineBuffer.put(1, name.substr(0, std::min<size_t>(40, name.size())));
  put_number(is_bad_unit(unit) ? 0 : FileUnits.position(unit), 41, 10);
  return write_settings_line();
}

void write_settings_file() {
  Session.macro_word = static_cast<int16_t>(Session.macro_word & ~3);
  // Recording wins when both flags are set. Either assignment replaces the whole word, so its
  // higher bits survive only when neither flag is set.
  if (MacroState.recording) Session.macro_word = 2;
  else if (MacroState.replaying) Session.macro_word = 1;

  // Written under a temporary name and put in place only when complete, so
  // that a full disk leaves the previous settings whole.
  DosError.code = 0;
  std::string temp;
  int handle = dos_begin_replace(SETTINGS_FILE_NAME, temp, DosError.code);
  if (handle < 0) {
    DosError.code = 0;
    return;
  }
  // The temporary file takes over the settings unit, so that write_settings_line reaches it
  // through the ordinary unit writer.
  close_unit(UNIT_SETTINGS);
  FileUnits.handle(UNIT_SETTINGS) = static_cast<int16_t>(handle);
  FileUnits.position(UNIT_SETTINGS) = 0;

  const bool vmx = upper_module_name() == "VMX     ";
  bool ok = true;
  // Blanks the buffer, lets build fill it and writes it out. After the first failed write the
  // remaining lines are skipped, and ok then decides whether the new file replaces the old one.
  auto line = [&](auto&& build) {
    if (!ok) return;
    LineBuffer.blank();
    build();
    ok = write_settings_line() == 0;
  };
  line([&] { put_text_field(1, Session.job_header_line(), 79); });
  line([&] {
    if (vmx) put_text_field(1, Session.input_file_name, 40);
    else put_text_field(1, DataPaths.database_file, 41);
  });
  line([&] {
    if (vmx) put_text_field(1, DataPaths.database_file, 41);
    else put_text_field(1, Session.input_file_name, 40);
    put_text_field(41, DataPaths.data_directory, 30);
  });
  line([&] {
    put_text_field(1, Session.condition_file_name, 40);
    put_number(ModuleMenu.entry_count, 58, 2);
    for (int i = 0; i < ModuleMenu.entry_count && i < 10; ++i)
      put_number(ModuleMenu.entries[static_cast<size_t>(i)], 60 + 2 * i, 2);
  });
  // Must be done before the next line is built, because the word list there reads this field.
  Session.weight_variable = WeightSpec.on ? WeightSpec.variable : 0;
  if (PrintLayout.lines_on_page == 4) PrintLayout.lines_on_page = 5;
  line([&] {
    const int16_t words[] = {Session.work_file_location,
                             Session.output_mode,
                             Session.input_file_state,
                             Session.condition_file_state,
                             Session.weight_variable,
                             Session.report_style,
                             Session.replay_break_check,
                             Session.command_file_flags,
                             Session.page_heading_options,
                             Session.keep_screen,
                             Session.timing_code,
                             static_cast<int16_t>(Session.screen_rows | (Session.long_screen_rows << 8)),
                             Session.return_word,
                             Session.macro_word};
    for (int i = 0; i < 14; ++i) put_number(words[i], 1 + 5 * i, 5);
  });
  line([&] {
    put_text_field(1, Session.work_directory, 10);
    for (int role = 0; role < 7; ++role)
      put_number(static_cast<int8_t>(ScreenAttributes.roles[static_cast<size_t>(role)]), 11 + 4 * role, 4);
    const int16_t layout[] = {PrintLayout.page_width, PrintLayout.lines_on_page, PrintLayout.page_number,
                              PrintLayout.page_break, PrintLayout.print_charset, PrintLayout.page_length};
    for (int i = 0; i < 6; ++i) put_number(layout[i], 39 + 5 * i, 5);
    put_number(SystemOptions.printer_number, 69, 2);
    put_number(SystemOptions.memory_mode, 71, 2);
    put_number(SystemOptions.third_value, 73, 2);
  });
  if (ok && Session.output_mode > 1)
    ok = write_unit_position_line(UNIT_OUTPUT_FILE, OutputChannel.file_name.view()) == 0;
  // The test is on the whole word, as in init_program, so that writer and reader agree on whether
  // this line exists.
  if (ok && Session.macro_word != 0) {
    close_unit(UNIT_MACRO);
    ok = write_unit_position_line(UNIT_MACRO, MacroState.file_name.view().substr(0, 40)) == 0;
  }

  // The handle now belongs to the commit or abandon call below; taking it out of the table keeps
  // the closing loop of shut_down_program away from it.
  FileUnits.handle(UNIT_SETTINGS) = -1;
  if (ok) {
    if (!dos_commit_replace(handle, temp, SETTINGS_FILE_NAME, DosError.code)) DosError.code = 0;
  } else {
    dos_abandon_replace(handle, temp);
    DosError.code = 0;
  }
}

// The settings go first, because their position lines read the unit table. After that come closing
// the units, restoring break flag and cursor, and freeing memory.
void shut_down_program() {
  write_settings_file();
  for (int unit = 1; unit <= FILE_UNIT_COUNT; ++unit) close_unit(unit);
  set_dos_break_flag(ConsoleState.break_state);
  set_cursor_shape(ConsoleState.cursor_start, ConsoleState.cursor_end);
  free_all_far_blocks();
  free_window_pool_block();
  DosError.code = 0;
  delete_scratch_files();
}

void exit_program(int16_t code) {
  // A failure while the settings are written can lead back here (a warning
  // ends a command-file run): the second way out ends the process at once.
  if (g_exiting) {
    remove_break_trap();
    exit_to_dos(MODULE_EXIT_CODE);
  }
  g_exiting = true;
  // Stored before the shutdown, since this is how the code reaches the settings file.
  Session.return_word = code;
  const int16_t keep = Session.keep_screen;
  // Cleared before the settings are written, so the request holds for this exit only; the local
  // copy still decides about the screen below.
  Session.keep_screen = 0;
  shut_down_program();
  // Has to run before the screen is cleared, or the final picture would be gone.
  if (HeadlessBackend* h = headless_backend()) h->write_screen_out(console());
  if (keep != 1) {
    const int rows = std::max<int>(Session.screen_rows, 25);
    set_text_pos(1, 1);
    fill_char_attr(rows * SCREEN_COLUMNS, ' ', 0x07);
    set_cursor_pos(1, 1);
  }
  remove_break_trap();
  exit_to_dos(MODULE_EXIT_CODE);
}

// Waits for a key before leaving, since exit_program may clear the screen and the number with it.
// The session is still saved, with the aborted return word.
void fatal_system_error(int16_t number) {
  draw_filled_box(1, 1, 30, 4, 1);
  write_text_at(2, 3, 22, " QEX: system error no ");
  int16_t column = 1, len = 0;
  emit_long_field(number, 5, len, column, FMT_SCREEN);
  beep_times(1);
  prompt_any_key_at(3, 3, 1);
  set_attr_normal();
  exit_program(RETURN_WORD_ABORTED);
}

// Writes a fixed record of 42 bytes to unit 1: 40 characters, then CR and LF. Shorter text is
// padded with blanks, longer text is cut and NULs become blanks.
int write_text_record(std::string_view text) {
  std::array<uint8_t, 42> record{};
  for (size_t i = 0; i < 40; ++i) {
    uint8_t c = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
    record[i] = c == 0 ? ' ' : c;
  }
  record[40] = 13;
  record[41] = 10;
  FileUnits.byte_count = 42;
  return write_unit_checked(1, record) == 0 ? 0 : 1;
}

// Leaves FileUnits.byte_count alone, unlike the two line writers, which set it before they write.
int write_block_to_unit(std::span<const uint8_t> buffer) {
  return write_unit_checked(BlockUnit.unit, buffer) == 0 ? 0 : 1;
}

}  // namespace qex
