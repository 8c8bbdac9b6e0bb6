/*
 * Gives typed access to a packed byte record through a small view that holds only a pointer and a
 * linear address. The offset constants name places in the record; the named accessors supply one
 * of them, fixed or computed from a 1-based index, and the value is read or written there
 * directly. Nothing is cached, so copies of a view work on the same bytes and see each other's
 * writes at once. Setters touch only their own field: counts, sizes and the pointers that go with
 * them are separate writes that the caller has to keep in step.
 */
#pragma once
// The GraphViewerState: the record that the module shares with the graph
// programs by its address.  A graph program reads and updates it in place
// (through the arena it inherits), so its layout is a protocol between
// programs, fixed to the byte: 312 bytes in a 320-byte block of the arena.
// Every field is reached through the named accessors below; pointers are far
// pointers (seg:off words) into the same arena.
#include <cstdint>

#include "platform/arena.h"
#include "platform/bytes.h"

namespace qex {

inline constexpr uint32_t GRAPH_VIEWER_STATE_BYTES = 312;
// 312 rounded up to the next multiple of 16, as the option and legend records are (234 to 240, 468
// to 480).
inline constexpr uint32_t GRAPH_VIEWER_STATE_RECORD_BYTES = 320;
// Must stay equal to GRAPH_TITLE_SLOT_COUNT, and GRAPH_STATE_SERIES_SLOTS to GRAPH_SERIES_COUNT:
// the pointer tables here have one entry for each of those records.
inline constexpr int GRAPH_STATE_TITLE_SLOTS = 11;
inline constexpr int GRAPH_STATE_TITLE_TEXTS = 12;
inline constexpr int GRAPH_STATE_LABEL_TEXTS = 12;
inline constexpr int GRAPH_STATE_SERIES_SLOTS = 10;
inline constexpr uint8_t GRAPH_KIND = 'G';

// Byte offsets of the fields.
namespace viewer_state {
// Moving a field also moves its bit in VIEWER_STATE_KEEP_MASK. Byte 130, for example, belongs to
// word 130 div 32 = 4, bit 130 mod 32 = 2.
constexpr uint32_t RESERVED = 0;
constexpr uint32_t KIND = 1;
constexpr uint32_t PROFILE_A = 22;    // 4 profile bytes
// The table fills bytes 26-69, directly before START_MARK_A. Its start is not a multiple of 4, so
// its entries go through the byte helpers; a cast to a 32-bit pointer could be misaligned.
constexpr uint32_t TITLE_SLOTS = 26;  // 11 far pointers
constexpr uint32_t START_MARK_A = 70;
constexpr uint32_t START_MARK_B = 71;
constexpr uint32_t PATH_TEXT = 72;
constexpr uint32_t SCREEN_COLOURS = 80;
constexpr uint32_t PAGE_LAYOUT = 84;
constexpr uint32_t RUN_BYTE_89 = 89;
constexpr uint32_t STATE = 92;
constexpr uint32_t ERROR_CODE = 94;
constexpr uint32_t COLOUR_DISPLAY = 97;
constexpr uint32_t DATA_AREA = 98;
constexpr uint32_t DATA_AREA_SIZE = 102;
constexpr uint32_t OUTPUT_MODE = 106;
constexpr uint32_t METAFILE_ENVIRONMENT = 112;
constexpr uint32_t SERIES_COUNT = 124;
constexpr uint32_t TITLES_IN_USE = 125;
constexpr uint32_t LABELS_IN_USE = 126;
constexpr uint32_t PLOT_BYTE_127 = 127;
constexpr uint32_t RUN_BYTE_128 = 128;
constexpr uint32_t PLOT_BYTE_129 = 129;
constexpr uint32_t PROFILE_B = 130;  // 4 profile bytes
constexpr uint32_t PLOT_BYTE_134 = 134;
constexpr uint32_t PLOT_BYTE_135 = 135;
constexpr uint32_t RUN_BYTE_136 = 136;
constexpr uint32_t RUN_BYTE_137 = 137;
// No named accessor exists for these; word(RUN_WORDS + 2) reads the second one, since offsets
// count bytes and not words.
constexpr uint32_t RUN_WORDS = 138;  // three 16-bit words at 138, 140, 142
constexpr uint32_t RUN_BYTES = 144;  // three bytes at 144, 145, 146
constexpr uint32_t RUN_BYTE_147 = 147;
constexpr uint32_t WORK_BUFFER = 148;
constexpr uint32_t WORK_BUFFER_SIZE = 152;
constexpr uint32_t PLOT_BYTE_156 = 156;
constexpr uint32_t ENTRY_COUNT = 158;
constexpr uint32_t ENTRIES = 160;
constexpr uint32_t OPTIONS = 164;
// The three pointer tables lie end to end: 168 + 48 = 216 and 216 + 48 = 264. Lengthening one
// shifts everything behind it and breaks the layout for the graph programs.
constexpr uint32_t TITLE_TEXTS = 168;   // 12 far pointers
constexpr uint32_t LABEL_TEXTS = 216;   // 12 far pointers
// Ends at byte 303; bytes 304-311 belong to the record but have no name here.
constexpr uint32_t SERIES_SLOTS = 264;  // 10 far pointers
}  // namespace viewer_state

// Output modes of a graph (offset 106).
inline constexpr int16_t GRAPH_OUTPUT_SCREEN = 0;
// The mode values are not consecutive (0, 1, 3), so they cannot serve directly as an index into a
// three-entry table.
inline constexpr int16_t GRAPH_OUTPUT_PRINTER = 1;
inline constexpr int16_t GRAPH_OUTPUT_DISK = 3;

// States of a graph run (offset 92) that the module itself sets.
inline constexpr uint8_t GRAPH_STATE_PREPARED = 3;
inline constexpr uint8_t GRAPH_STATE_FINISHED = 4;
inline constexpr uint8_t GRAPH_STATE_BATCH_OUTPUT = 25;
inline constexpr uint8_t GRAPH_STATE_EMPTY = 30;
// All one bits in a byte, the "not set" pattern of the graph records, so a state byte filled with
// 0xFF reads as this value.
inline constexpr uint8_t GRAPH_STATE_UNSET = 255;

// A view of the record at its place in the arena.  A default view is empty
// (bytes() null); every accessor then must not be called.
class GraphViewerState {
 public:
  GraphViewerState() = default;
  // Both arguments must denote the same place: field access uses only bytes, while address() uses
  // only linear, so a mismatch would hand out the address of another record.
  GraphViewerState(uint8_t* bytes, uint32_t linear) : bytes_(bytes), linear_(linear) {}

  uint8_t* bytes() const { return bytes_; }
  uint32_t linear() const { return linear_; }
  FarPtr address() const { return FarPtr::from_linear(linear_); }

  uint8_t byte(uint32_t offset) const { return bytes_[offset]; }
  // Const because the view itself does not change, only the arena bytes behind it; a const view
  // can therefore still write to the record.
  void set_byte(uint32_t offset, uint8_t v) const { bytes_[offset] = v; }
  uint16_t word(uint32_t offset) const { return get_u16(bytes_, offset); }
  void set_word(uint32_t offset, uint16_t v) const { set_u16(bytes_, offset, v); }
  // The offset counts bytes, and the whole value must fit in the record: the last usable offset is
  // 308 here, 310 for word() and 311 for byte().
  FarPtr pointer(uint32_t offset) const { return FarPtr::from_word(get_u32(bytes_, offset)); }
  // Stores only the seg:off word and copies nothing of the target, which must stay in place for as
  // long as the record is read through this pointer.
  void set_pointer(uint32_t offset, FarPtr p) const { set_u32(bytes_, offset, p.word()); }

  uint8_t kind() const { return byte(viewer_state::KIND); }
  void set_kind(uint8_t v) const { set_byte(viewer_state::KIND, v); }
  uint8_t state() const { return byte(viewer_state::STATE); }
  void set_state(uint8_t v) const { set_byte(viewer_state::STATE, v); }
  int16_t error_code() const { return get_i16(bytes_, viewer_state::ERROR_CODE); }
  void set_error_code(int16_t v) const { set_i16(bytes_, viewer_state::ERROR_CODE, v); }
  uint8_t colour_display() const { return byte(viewer_state::COLOUR_DISPLAY); }
  void set_colour_display(uint8_t v) const { set_byte(viewer_state::COLOUR_DISPLAY, v); }

  FarPtr title_slot(int i) const { return pointer(title_slot_offset(i)); }  // i = 1..11
  void set_title_slot(int i, FarPtr p) const { set_pointer(title_slot_offset(i), p); }
  FarPtr path_text() const { return pointer(viewer_state::PATH_TEXT); }
  void set_path_text(FarPtr p) const { set_pointer(viewer_state::PATH_TEXT, p); }
  FarPtr screen_colours() const { return pointer(viewer_state::SCREEN_COLOURS); }
  void set_screen_colours(FarPtr p) const { set_pointer(viewer_state::SCREEN_COLOURS, p); }
  FarPtr page_layout() const { return pointer(viewer_state::PAGE_LAYOUT); }
  void set_page_layout(FarPtr p) const { set_pointer(viewer_state::PAGE_LAYOUT, p); }

  FarPtr data_area() const { return pointer(viewer_state::DATA_AREA); }
  void set_data_area(FarPtr p) const { set_pointer(viewer_state::DATA_AREA, p); }
  uint32_t data_area_size() const { return get_u32(bytes_, viewer_state::DATA_AREA_SIZE); }
  // A full 32-bit size, unlike the work buffer's; it is written apart from the pointer, so both
  // must be set when the area changes.
  void set_data_area_size(uint32_t v) const { set_u32(bytes_, viewer_state::DATA_AREA_SIZE, v); }
  int16_t output_mode() const { return get_i16(bytes_, viewer_state::OUTPUT_MODE); }
  void set_output_mode(int16_t v) const { set_i16(bytes_, viewer_state::OUTPUT_MODE, v); }
  FarPtr metafile_environment() const { return pointer(viewer_state::METAFILE_ENVIRONMENT); }
  void set_metafile_environment(FarPtr p) const { set_pointer(viewer_state::METAFILE_ENVIRONMENT, p); }

  uint8_t series_count() const { return byte(viewer_state::SERIES_COUNT); }
  // Leaves the series pointers as they are; the slots have to be filled with set_series_slot.
  void set_series_count(uint8_t v) const { set_byte(viewer_state::SERIES_COUNT, v); }
  uint8_t titles_in_use() const { return byte(viewer_state::TITLES_IN_USE); }
  void set_titles_in_use(uint8_t v) const { set_byte(viewer_state::TITLES_IN_USE, v); }
  uint8_t labels_in_use() const { return byte(viewer_state::LABELS_IN_USE); }
  void set_labels_in_use(uint8_t v) const { set_byte(viewer_state::LABELS_IN_USE, v); }

  FarPtr work_buffer() const { return pointer(viewer_state::WORK_BUFFER); }
  void set_work_buffer(FarPtr p) const { set_pointer(viewer_state::WORK_BUFFER, p); }
  uint16_t work_buffer_size() const { return word(viewer_state::WORK_BUFFER_SIZE); }
  // The field has 16 bits, so 65535 is the largest size it can hold; 65536 would be converted to
  // 0.
  void set_work_buffer_size(uint16_t v) const { set_word(viewer_state::WORK_BUFFER_SIZE, v); }
  uint16_t entry_count() const { return word(viewer_state::ENTRY_COUNT); }
  void set_entry_count(uint16_t v) const { set_word(viewer_state::ENTRY_COUNT, v); }
  FarPtr entries() const { return pointer(viewer_state::ENTRIES); }
  void set_entries(FarPtr p) const { set_pointer(viewer_state::ENTRIES, p); }
  FarPtr options() const { return pointer(viewer_state::OPTIONS); }
  void set_options(FarPtr p) const { set_pointer(viewer_state::OPTIONS, p); }

  FarPtr title_text(int i) const { return pointer(title_text_offset(i)); }  // i = 1..12
  void set_title_text(int i, FarPtr p) const { set_pointer(title_text_offset(i), p); }
  FarPtr label_text(int i) const { return pointer(label_text_offset(i)); }  // i = 1..12
  void set_label_text(int i, FarPtr p) const { set_pointer(label_text_offset(i), p); }
  FarPtr series_slot(int k) const { return pointer(series_slot_offset(k)); }  // k = 1..10
  void set_series_slot(int k, FarPtr p) const { set_pointer(series_slot_offset(k), p); }

  // The index must be 1 to 11, giving 26 to 66. An index of 12 gives 70, the start marks, and 0
  // wraps round to 22, the profile bytes, so a wrong index lands on another field.
  static constexpr uint32_t title_slot_offset(int i) {
    return viewer_state::TITLE_SLOTS + 4 * uint32_t(i - 1);
  }
  // Index 12 gives 168 + 44 = 212, the last entry; 13 would already be the first label text at
  // 216.
  static constexpr uint32_t title_text_offset(int i) {
    return viewer_state::TITLE_TEXTS + 4 * uint32_t(i - 1);
  }
  static constexpr uint32_t label_text_offset(int i) {
    return viewer_state::LABEL_TEXTS + 4 * uint32_t(i - 1);
  }
  // Slot 1 is at 264 and slot 10 at 264 + 36 = 300.
  static constexpr uint32_t series_slot_offset(int k) {
    return viewer_state::SERIES_SLOTS + 4 * uint32_t(k - 1);
  }

 private:
  // Not owned: the arena holds the bytes, and a view kept after the records are placed anew still
  // points at the old place.
  uint8_t* bytes_ = nullptr;
  uint32_t linear_ = 0;
};

}  // namespace qex
