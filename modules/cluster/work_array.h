#pragma once
// The cluster module's WorkArray: one block of DOS memory (in the arena) that
// holds every analysis table of the module, with the window pool at its top.
//
// Two kinds of table live here.  The large tables (data matrices, distance
// matrix, member lists, step member table, tree rows) are reached only through
// the element accessors, which serve them from here or from the virtual array
// store; each has a fixed room in elements.  The small tables (per object,
// per variable, the tree sequence, the schedule) always lie here and are read
// and written through WorkVector, counted from 1 as the analyses count.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "frame/window_stack.h"
#include "platform/fixed_text.h"
#include "services/data_file.h"

namespace qex {

inline constexpr int32_t MAX_JOINED_OBJECTS = 300;
inline constexpr int32_t MAX_STORED_OBJECTS = 2000;
inline constexpr int32_t MAX_RUNNING_SUM_COLUMNS = 600;
inline constexpr int32_t TREE_SEQUENCE_SLOTS = 600;
inline constexpr int32_t TREE_ROW_WIDTH = 70;
inline constexpr int32_t TREE_BAR_WIDTH = 50;
inline constexpr int32_t OBJECT_NAME_LENGTH = 8;
// Two-way joining: a label row and column around at most 49 variables (rows)
// and 99 cases (columns), 100 values a row, and at most 2500 blocks.
inline constexpr int32_t TWO_WAY_ROW_LENGTH = 100;
inline constexpr int32_t TWO_WAY_MATRIX_ROWS = 50;
inline constexpr int32_t TWO_WAY_BLOCK_SLOTS = 2500;
inline constexpr int32_t TWO_WAY_CASE_SLOTS = 99;

// Room of the large tables in WorkArray, in elements.  No driver keeps a table
// here whose real size passes its element limit, and no limit passes these.
inline constexpr int32_t WORK_TABLE_ELEMENTS = 10000;
inline constexpr int32_t WORK_TREE_ROWS = 100;

// A large table's room in WorkArray: byte offset and element count.
struct WorkTable {
  uint32_t offset;
  int32_t capacity;
};

namespace work_layout {
constexpr uint32_t end_of(uint32_t offset, uint32_t bytes) {
  return (offset + bytes + 15u) & ~15u;
}
// Large tables.
constexpr uint32_t DATA1 = 0;
constexpr uint32_t DATA2 = end_of(DATA1, 4 * WORK_TABLE_ELEMENTS);
constexpr uint32_t DISTANCES = end_of(DATA2, 4 * WORK_TABLE_ELEMENTS);
constexpr uint32_t MEMBER_LISTS = end_of(DISTANCES, 4 * WORK_TABLE_ELEMENTS);
constexpr uint32_t STEP_MEMBERS = end_of(MEMBER_LISTS, 2 * WORK_TABLE_ELEMENTS);
constexpr uint32_t TREE_ROWS = end_of(STEP_MEMBERS, 2 * WORK_TABLE_ELEMENTS);
// Small tables.
constexpr uint32_t CLUSTER_SIZES = end_of(TREE_ROWS, TREE_ROW_WIDTH* WORK_TREE_ROWS);
constexpr uint32_t TREE_SEQUENCE = end_of(CLUSTER_SIZES, 2 * (MAX_JOINED_OBJECTS + 2));
constexpr uint32_t TREE_SCRATCH = end_of(TREE_SEQUENCE, 4 * (TREE_SEQUENCE_SLOTS + 1));
constexpr uint32_t TREE_COLUMNS = end_of(TREE_SCRATCH, 4 * (TREE_SEQUENCE_SLOTS + 1));
constexpr uint32_t SCHEDULE = end_of(TREE_COLUMNS, 2 * TREE_SEQUENCE_SLOTS);
constexpr uint32_t OBJECT_MEANS = end_of(SCHEDULE, 4 * MAX_JOINED_OBJECTS);
constexpr uint32_t OBJECT_DEVIATIONS = end_of(OBJECT_MEANS, 8 * MAX_JOINED_OBJECTS);
constexpr uint32_t MATRIX_MEANS = end_of(OBJECT_DEVIATIONS, 8 * MAX_JOINED_OBJECTS);
constexpr uint32_t OBJECT_CASES = end_of(MATRIX_MEANS, 8 * MAX_FILE_VARIABLES);
constexpr uint32_t CASE_NUMBERS = end_of(OBJECT_CASES, 4 * MAX_JOINED_OBJECTS);
constexpr uint32_t OBJECT_NAMES = end_of(CASE_NUMBERS, 4 * MAX_STORED_OBJECTS);
constexpr uint32_t SUM_COUNTS = end_of(OBJECT_NAMES, OBJECT_NAME_LENGTH* MAX_JOINED_OBJECTS);
constexpr uint32_t SUM_MEANS = end_of(SUM_COUNTS, 4 * MAX_RUNNING_SUM_COLUMNS);
constexpr uint32_t SUM_SQUARES = end_of(SUM_MEANS, 4 * MAX_RUNNING_SUM_COLUMNS);
constexpr uint32_t VARIABLE_MEANS = end_of(SUM_SQUARES, 4 * MAX_RUNNING_SUM_COLUMNS);
constexpr uint32_t VARIABLE_COUNTS = end_of(VARIABLE_MEANS, 8 * MAX_FILE_VARIABLES);
constexpr uint32_t CASE_VALUES = end_of(VARIABLE_COUNTS, 4 * MAX_FILE_VARIABLES);
constexpr uint32_t SELECTED_VARIABLES = end_of(CASE_VALUES, 8 * MAX_FILE_VARIABLES);
constexpr uint32_t VARIABLE_NAMES = end_of(SELECTED_VARIABLES, 2 * MAX_FILE_VARIABLES);
constexpr uint32_t MISSING_CODES = end_of(VARIABLE_NAMES, VARIABLE_NAME_SIZE* MAX_FILE_VARIABLES);
// Two-way joining's small tables: the overall statistics, the nearest
// neighbours of the cases and variables (their index tables then hold the
// final orders) and the case numbers of the cases joined.
constexpr uint32_t TWO_WAY_STATISTICS = end_of(MISSING_CODES, 8 * MAX_FILE_VARIABLES);
constexpr uint32_t TWO_WAY_CASE_PARTNERS = end_of(TWO_WAY_STATISTICS, 4 * 5);
constexpr uint32_t TWO_WAY_CASE_DISTANCES = end_of(TWO_WAY_CASE_PARTNERS, 2 * TWO_WAY_ROW_LENGTH);
constexpr uint32_t TWO_WAY_VARIABLE_PARTNERS = end_of(TWO_WAY_CASE_DISTANCES, 4 * TWO_WAY_ROW_LENGTH);
constexpr uint32_t TWO_WAY_VARIABLE_DISTANCES = end_of(TWO_WAY_VARIABLE_PARTNERS, 2 * TWO_WAY_MATRIX_ROWS);
constexpr uint32_t TWO_WAY_CASE_NUMBERS = end_of(TWO_WAY_VARIABLE_DISTANCES, 4 * TWO_WAY_MATRIX_ROWS);
constexpr uint32_t POWER_EXPONENTS = end_of(TWO_WAY_CASE_NUMBERS, 4 * TWO_WAY_CASE_SLOTS);
constexpr uint32_t WINDOW_POOL = end_of(POWER_EXPONENTS, 4);
constexpr uint32_t TOTAL = end_of(WINDOW_POOL, WINDOW_POOL_SIZE);

// Two-way joining needs none of the joining's large tables: its working
// matrix, the copy of the data it reorders from and its blocks lie in their
// rooms.
constexpr uint32_t TWO_WAY_MATRIX = DATA2;
constexpr uint32_t TWO_WAY_DATA_COPY = DISTANCES;
constexpr uint32_t TWO_WAY_BLOCKS = MEMBER_LISTS;
static_assert(TWO_WAY_MATRIX_ROWS * TWO_WAY_ROW_LENGTH <= WORK_TABLE_ELEMENTS);
static_assert(4 * TWO_WAY_BLOCK_SLOTS <= WORK_TABLE_ELEMENTS);
}  // namespace work_layout

inline constexpr WorkTable WA_DATA1{work_layout::DATA1, WORK_TABLE_ELEMENTS};
inline constexpr WorkTable WA_DATA2{work_layout::DATA2, WORK_TABLE_ELEMENTS};
inline constexpr WorkTable WA_DISTANCES{work_layout::DISTANCES, WORK_TABLE_ELEMENTS};
inline constexpr WorkTable WA_MEMBER_LISTS{work_layout::MEMBER_LISTS, WORK_TABLE_ELEMENTS};
inline constexpr WorkTable WA_STEP_MEMBERS{work_layout::STEP_MEMBERS, WORK_TABLE_ELEMENTS};
inline constexpr WorkTable WA_TREE_ROWS{work_layout::TREE_ROWS, WORK_TREE_ROWS};

// Allocates WorkArray (all bytes zero, power exponents 2 and 2).  Start-up
// calls it once; a call after the DOS memory was reset (tests) takes a new
// block.  0 done, 1 no memory.
int init_cluster_work_array();
// The block's linear address and its bytes; 0 and nullptr before the first
// successful init.
uint32_t work_array_linear();
namespace work_array_detail {
extern uint8_t* bytes;
}
inline uint8_t* work_array_bytes() {
  return work_array_detail::bytes;
}
// The linear address just past the block: the window pool's end.
uint32_t work_array_end();
// The linear address of a large table's first element.
uint32_t work_table_linear(const WorkTable& table);

// Records a table access that no table can serve (outside a table's room, or
// past the element limit while the tables lie in memory).  The drivers test
// the mark after their work and report it; see ArrayStoreControl.
void note_access_fault();

// A small table of T in WorkArray, elements counted from 1.  An index outside
// the table reads as T{} and writes nothing, and is recorded as a fault.
template <class T>
struct WorkVector {
  uint32_t offset;
  int32_t count;

  T get(int32_t i) const {
    uint8_t* base = work_array_bytes();
    T value{};
    if (base == nullptr || i < 1 || i > count) {
      note_access_fault();
      return value;
    }
    std::memcpy(&value, base + offset + static_cast<uint32_t>(i - 1) * sizeof(T), sizeof value);
    return value;
  }
  void set(int32_t i, T value) const {
    uint8_t* base = work_array_bytes();
    if (base == nullptr || i < 1 || i > count) {
      note_access_fault();
      return;
    }
    std::memcpy(base + offset + static_cast<uint32_t>(i - 1) * sizeof(T), &value, sizeof value);
  }
};

// A small table of N-character texts.
template <size_t N>
struct WorkTexts {
  uint32_t offset;
  int32_t count;

  FixedText<N> get(int32_t i) const {
    FixedText<N> text;
    uint8_t* base = work_array_bytes();
    if (base == nullptr || i < 1 || i > count) {
      note_access_fault();
      return text;
    }
    std::memcpy(text.data(), base + offset + static_cast<uint32_t>(i - 1) * N, N);
    return text;
  }
  void set(int32_t i, std::string_view value) const {
    uint8_t* base = work_array_bytes();
    if (base == nullptr || i < 1 || i > count) {
      note_access_fault();
      return;
    }
    const FixedText<N> text(value);
    std::memcpy(base + offset + static_cast<uint32_t>(i - 1) * N, text.data(), N);
  }
};

// Cluster sizes by object index, and at 301 and 302 the sizes of the pair
// being merged.
inline constexpr WorkVector<int16_t> WA_CLUSTER_SIZES{work_layout::CLUSTER_SIZES, MAX_JOINED_OBJECTS + 2};
// The tree sequence (objects, negated heights, end mark 0) and its scratch
// column used while merging.
inline constexpr WorkVector<float> WA_TREE_SEQUENCE{work_layout::TREE_SEQUENCE, TREE_SEQUENCE_SLOTS + 1};
inline constexpr WorkVector<float> WA_TREE_SCRATCH{work_layout::TREE_SCRATCH, TREE_SEQUENCE_SLOTS + 1};
// The list of bar columns that continue downwards while tree rows are built.
inline constexpr WorkVector<int16_t> WA_TREE_COLUMNS{work_layout::TREE_COLUMNS, TREE_SEQUENCE_SLOTS};
// The linkage distance of each joining step.
inline constexpr WorkVector<float> WA_SCHEDULE{work_layout::SCHEDULE, MAX_JOINED_OBJECTS};
// Per object: mean and second moment (after the distances, the standard
// deviation with divisor n).
inline constexpr WorkVector<double> WA_OBJECT_MEANS{work_layout::OBJECT_MEANS, MAX_JOINED_OBJECTS};
inline constexpr WorkVector<double> WA_OBJECT_DEVIATIONS{work_layout::OBJECT_DEVIATIONS, MAX_JOINED_OBJECTS};
// The means of a matrix file's variables (its per-variable value record), by
// variable number; the matrix reader takes the objects' means from here.
inline constexpr WorkVector<double> WA_MATRIX_MEANS{work_layout::MATRIX_MEANS, MAX_FILE_VARIABLES};
// The data file's case number of each joined case.
inline constexpr WorkVector<int32_t> WA_OBJECT_CASES{work_layout::OBJECT_CASES, MAX_JOINED_OBJECTS};
// The case number of each object stored by the data reading (first 2000).
inline constexpr WorkVector<int32_t> WA_CASE_NUMBERS{work_layout::CASE_NUMBERS, MAX_STORED_OBJECTS};
inline constexpr WorkTexts<OBJECT_NAME_LENGTH> WA_OBJECT_NAMES{work_layout::OBJECT_NAMES, MAX_JOINED_OBJECTS};
// Running sums of the data reading, one triple per column (32-bit).
inline constexpr WorkVector<float> WA_SUM_COUNTS{work_layout::SUM_COUNTS, MAX_RUNNING_SUM_COLUMNS};
inline constexpr WorkVector<float> WA_SUM_MEANS{work_layout::SUM_MEANS, MAX_RUNNING_SUM_COLUMNS};
inline constexpr WorkVector<float> WA_SUM_SQUARES{work_layout::SUM_SQUARES, MAX_RUNNING_SUM_COLUMNS};
// Means and valid counts of the selected variables for mean substitution.
inline constexpr WorkVector<double> WA_VARIABLE_MEANS{work_layout::VARIABLE_MEANS, MAX_FILE_VARIABLES};
inline constexpr WorkVector<float> WA_VARIABLE_COUNTS{work_layout::VARIABLE_COUNTS, MAX_FILE_VARIABLES};
// The current case's values of the selected variables.
inline constexpr WorkVector<double> WA_CASE_VALUES{work_layout::CASE_VALUES, MAX_FILE_VARIABLES};
// The variable list: the selected variables' numbers in list order.
inline constexpr WorkVector<int16_t> WA_SELECTED_VARIABLES{work_layout::SELECTED_VARIABLES,
                                                           MAX_FILE_VARIABLES};
// Names and missing-data codes of the input file's variables, by variable
// number; a code is kept as 8 bytes, a single-precision code in the first 4.
inline constexpr WorkTexts<VARIABLE_NAME_SIZE> WA_VARIABLE_NAMES{work_layout::VARIABLE_NAMES,
                                                                 MAX_FILE_VARIABLES};
inline constexpr WorkVector<uint64_t> WA_MISSING_CODES{work_layout::MISSING_CODES, MAX_FILE_VARIABLES};

// Two-way joining.  The working matrix X: row r, column q at (r - 1) x 100 + q;
// row 1 holds the case labels, column 1 the variable labels.  After the
// joining it holds the reordered data instead: variable position j, case
// position i at (j - 1) x 100 + i.
inline constexpr WorkVector<float> WA_TWO_WAY_MATRIX{work_layout::TWO_WAY_MATRIX,
                                                     TWO_WAY_MATRIX_ROWS* TWO_WAY_ROW_LENGTH};
inline constexpr WorkVector<float> WA_TWO_WAY_DATA_COPY{work_layout::TWO_WAY_DATA_COPY,
                                                        TWO_WAY_MATRIX_ROWS* TWO_WAY_ROW_LENGTH};
// Four numbers a block: first and last case, first and last variable.
inline constexpr WorkVector<int32_t> WA_TWO_WAY_BLOCKS{work_layout::TWO_WAY_BLOCKS, 4 * TWO_WAY_BLOCK_SLOTS};
// Mean, standard deviation, count, maximum and minimum of all values.
inline constexpr WorkVector<float> WA_TWO_WAY_STATISTICS{work_layout::TWO_WAY_STATISTICS, 5};
// By the index in X (2 = the first case or variable).
inline constexpr WorkVector<int16_t> WA_TWO_WAY_CASE_PARTNERS{work_layout::TWO_WAY_CASE_PARTNERS,
                                                              TWO_WAY_ROW_LENGTH};
inline constexpr WorkVector<float> WA_TWO_WAY_CASE_DISTANCES{work_layout::TWO_WAY_CASE_DISTANCES,
                                                             TWO_WAY_ROW_LENGTH};
inline constexpr WorkVector<int16_t> WA_TWO_WAY_VARIABLE_PARTNERS{work_layout::TWO_WAY_VARIABLE_PARTNERS,
                                                                  TWO_WAY_MATRIX_ROWS};
inline constexpr WorkVector<float> WA_TWO_WAY_VARIABLE_DISTANCES{work_layout::TWO_WAY_VARIABLE_DISTANCES,
                                                                 TWO_WAY_MATRIX_ROWS};
inline constexpr WorkVector<int32_t> WA_TWO_WAY_CASE_NUMBERS{work_layout::TWO_WAY_CASE_NUMBERS,
                                                             TWO_WAY_CASE_SLOTS};

// The power-distance exponents p and r (1 to 4, both 2 at start-up).
int16_t power_exponent_p();
int16_t power_exponent_r();
void set_power_exponents(int16_t p, int16_t r);

}  // namespace qex
