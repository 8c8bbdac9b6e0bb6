#include "modules/cluster/array_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "frame/dos_primitives.h"
#include "platform/extended_memory.h"
#include "services/file_units.h"
#include "tests/cluster/cluster_fixture.h"

namespace qex {
namespace {

constexpr uint16_t KEY_ENTER = 0x1C0D;

std::array<int32_t, STORE_ARRAY_SLOTS> sizes(std::initializer_list<int32_t> list) {
  std::array<int32_t, STORE_ARRAY_SLOTS> s{};
  size_t i = 0;
  for (int32_t v : list) s[i++] = v;
  return s;
}

uint32_t get(int32_t index, int k) {
  uint32_t v = 0;
  get_store_element(v, index, k);
  return v;
}

uint32_t pattern(int k, int32_t i) {
  return static_cast<uint32_t>(k) * 1000003u + static_cast<uint32_t>(i) * 7u + 1u;
}

class ArrayStoreTest : public test::ClusterTest {};

TEST_F(ArrayStoreTest, PagesNineArraysThroughATinyBlockAndKeepsEveryElement) {
  leave_free_paragraphs(20);  // 80 elements: windows of 8 for nine arrays
  ASSERT_EQ(open_array_store(5000), 0);
  EXPECT_EQ(array_store_state().capacity, 80);
  const std::array<int32_t, STORE_ARRAY_SLOTS> s = sizes({300, 17, 250, 1, 99, 64, 120, 33, 200});
  ASSERT_EQ(define_store_arrays(s), 9);
  EXPECT_EQ(array_store_state().pages[0].capacity, 8);
  EXPECT_EQ(array_store_state().pages[1].region, 1200);
  EXPECT_EQ(array_store_state().pages[2].region, 1268);

  // Writes and reads in a scattered order against a plain model.
  std::vector<std::vector<uint32_t>> model(9);
  for (int k = 1; k <= 9; ++k) model[static_cast<size_t>(k - 1)].assign(static_cast<size_t>(s[k - 1]), 0);
  std::mt19937 rng(7);
  for (int step = 0; step < 20000; ++step) {
    const int k = static_cast<int>(rng() % 9) + 1;
    const int32_t i = static_cast<int32_t>(rng() % static_cast<uint32_t>(s[static_cast<size_t>(k - 1)]));
    auto& cell = model[static_cast<size_t>(k - 1)][static_cast<size_t>(i)];
    if (rng() % 2 == 0) {
      cell = pattern(k, step);
      put_store_element(cell, i, k);
    } else if (cell != 0) {
      ASSERT_EQ(get(i, k), cell) << "array " << k << " element " << i;
    }
  }
  for (int k = 1; k <= 9; ++k) {
    for (int32_t i = 0; i < s[static_cast<size_t>(k - 1)]; ++i) {
      const uint32_t expected = model[static_cast<size_t>(k - 1)][static_cast<size_t>(i)];
      if (expected != 0) {
        ASSERT_EQ(get(i, k), expected);
      }
    }
  }
}

TEST_F(ArrayStoreTest, UnchangedSizesKeepTheFileContentsAndGrowingTheFirstMovesTheOthers) {
  leave_free_paragraphs(10);
  ASSERT_EQ(open_array_store(2000), 0);
  ASSERT_EQ(define_store_arrays(sizes({100, 0, 150})), 2);  // a zero size defines nothing
  for (int32_t i = 0; i < 100; ++i) put_store_element(pattern(1, i), i, 1);
  for (int32_t i = 0; i < 150; ++i) put_store_element(pattern(2, i), i, 2);

  ASSERT_EQ(define_store_arrays(sizes({100, 150})), 2);
  for (int32_t i = 0; i < 100; ++i) ASSERT_EQ(get(i, 1), pattern(1, i));
  for (int32_t i = 0; i < 150; ++i) ASSERT_EQ(get(i, 2), pattern(2, i));

  ASSERT_EQ(define_store_arrays(sizes({120, 150})), 2);
  EXPECT_EQ(array_store_state().pages[1].region, 480);
  for (int32_t i = 0; i < 100; ++i) ASSERT_EQ(get(i, 1), pattern(1, i));
  // The second array's data stayed where the region used to be: it holds
  // nothing now.
  EXPECT_EQ(get(0, 2), 0xFFFFFFFFu);
}

TEST_F(ArrayStoreTest, ArraysThatFitStayInMemoryAndTheFileIsNotReadAgain) {
  leave_free_paragraphs(100);  // 400 elements
  ASSERT_EQ(open_array_store(1000), 0);
  for (int32_t i = 0; i < 1000; ++i) put_store_element(pattern(1, i), i, 1);  // pages through the file
  ASSERT_EQ(define_store_arrays(sizes({200, 150})), 2);
  EXPECT_EQ(array_store_state().pages[0].capacity, 200);
  EXPECT_EQ(array_store_state().pages[1].capacity, 150);
  for (int32_t i = 0; i < 200; ++i) ASSERT_EQ(get(i, 1), pattern(1, i));

  // Spoil the file behind the store's back: what is in memory is all it uses.
  const std::string name(WorkFileNames[UNIT_ARRAY_STORE - 1].trimmed());
  const int fd = ::open(name.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const std::vector<uint8_t> junk(4000, 0x5A);
  ASSERT_EQ(::pwrite(fd, junk.data(), junk.size(), 0), static_cast<ssize_t>(junk.size()));
  ::close(fd);
  for (int32_t i = 0; i < 150; ++i) put_store_element(pattern(2, i), i, 2);
  for (int32_t i = 0; i < 200; ++i) ASSERT_EQ(get(i, 1), pattern(1, i));
  for (int32_t i = 0; i < 150; ++i) ASSERT_EQ(get(i, 2), pattern(2, i));
}

TEST_F(ArrayStoreTest, InExtendedMemoryRedefinedArraysKeepWhatTheFileWouldKeepAndNoFileIsMade) {
  // The same definitions and writes in a DOS block with its scratch file
  // (large enough for all arrays at once) and in extended memory: every
  // element written reads the same after every definition.  (Elements never
  // written are read by no analysis; the file path may give stale bytes there.)
  const auto scenario = [](std::vector<uint32_t>& reads) {
    const auto read = [&reads](int k, int32_t from, int32_t to, int32_t step) {
      for (int32_t i = from; i < to; i += step) reads.push_back(get(i, k));
    };
    ASSERT_EQ(open_array_store(1000), 0);
    for (int32_t i = 0; i < 1000; ++i) put_store_element(pattern(1, i), i, 1);
    ASSERT_EQ(define_store_arrays(sizes({200, 150})), 2);
    read(1, 0, 200, 1);
    for (int32_t i = 0; i < 150; i += 2) put_store_element(pattern(2, i), i, 2);
    ASSERT_EQ(define_store_arrays(sizes({120, 150, 30})), 3);  // the second array moves down
    read(1, 0, 120, 1);
    read(2, 0, 150, 2);
    ASSERT_EQ(define_store_arrays(sizes({300, 0, 150})), 2);  // and up again, past the first's old end
    read(1, 0, 120, 1);
    read(2, 0, 150, 2);
    ASSERT_EQ(define_store_arrays(sizes({300, 150, 600})), 3);  // more than was opened
    for (int32_t i = 0; i < 600; ++i) put_store_element(pattern(3, i), i, 3);
    read(1, 0, 120, 1);
    read(2, 0, 150, 2);
    read(3, 0, 600, 1);
  };
  std::vector<uint32_t> through_file;
  leave_free_paragraphs(400);
  scenario(through_file);
  EXPECT_EQ(array_store_state().extended, 0);
  free_scratch_store();

  reset_extended_memory(EXTENDED_MEMORY_DEFAULT_BYTES);
  std::vector<uint32_t> extended;
  scenario(extended);
  EXPECT_EQ(array_store_state().extended, 1);
  EXPECT_EQ(array_store_state().unit, 0);
  EXPECT_EQ(array_store_state().block, 0u);
  EXPECT_FALSE(exists("~qex.2"));
  EXPECT_EQ(extended, through_file);
  EXPECT_EQ(extended[200 + 120 + 1], pattern(2, 2));  // the moved array kept its values
  EXPECT_EQ(get(120, 1), 0xFFFFFFFFu);                // never written

  // Freed, the block goes back to the pool.
  const uint32_t before = extended_memory_free_bytes();
  free_scratch_store();
  EXPECT_EQ(extended_memory_free_bytes(), before + 1050 * 4);
}

TEST_F(ArrayStoreTest, AStoreLargerThanThePoolPagesThroughDosMemory) {
  reset_extended_memory(4000);
  ASSERT_EQ(open_array_store(1001), 0);
  EXPECT_EQ(array_store_state().extended, 0);
  EXPECT_EQ(array_store_state().unit, STORE_FILE_UNIT);
  free_scratch_store();
  ASSERT_EQ(open_array_store(1000), 0);
  EXPECT_EQ(array_store_state().extended, 1);
}

TEST_F(ArrayStoreTest, ElementSpansAreServedOnlyWhereTheWindowHoldsThem) {
  leave_free_paragraphs(25);  // 100 elements: windows of 50
  ASSERT_EQ(open_array_store(1000), 0);
  ASSERT_EQ(define_store_arrays(sizes({300, 300})), 2);
  EXPECT_EQ(store_elements_for_reading(1, 0, 1), nullptr);  // nothing written yet
  uint8_t* w = store_elements_for_writing(1, 10, 20);
  ASSERT_NE(w, nullptr);
  const uint32_t v = 77;
  std::memcpy(w + 4, &v, 4);
  EXPECT_EQ(get(11, 1), 77u);  // counted as held
  EXPECT_NE(store_elements_for_reading(1, 0, 30), nullptr);
  EXPECT_EQ(store_elements_for_reading(1, 0, 31), nullptr);
  EXPECT_EQ(store_elements_for_writing(1, 40, 11), nullptr);  // past the window
  EXPECT_EQ(store_elements_for_writing(3, 0, 1), nullptr);    // no such array
  put_store_element(5, 200, 1);                               // the window moves
  EXPECT_EQ(store_elements_for_reading(1, 10, 1), nullptr);
  EXPECT_EQ(get(11, 1), 77u);
}

TEST_F(ArrayStoreTest, WholeArrayStoredAtOnceAndReadBackThroughTheWindow) {
  // 70000 bytes from far memory: more than two DOS transfers' worth.
  const uint32_t buffer = alloc_dos_memory(70000 / 16);
  ASSERT_NE(buffer, 0u);
  leave_free_paragraphs(10);
  ASSERT_EQ(open_array_store(20000), 0);
  ASSERT_EQ(define_store_arrays(sizes({17500, 10})), 2);
  uint8_t* bytes = arena().resolve(buffer, 70000);
  for (int32_t i = 0; i < 17500; ++i) {
    const uint32_t v = pattern(1, i);
    std::memcpy(bytes + 4 * i, &v, 4);
  }
  put_store_array(1, 17500, buffer);
  free_dos_memory(buffer);
  for (int32_t i = 17499; i >= 0; i -= 13) ASSERT_EQ(get(i, 1), pattern(1, i));
  for (int32_t i = 0; i < 17500; i += 7) ASSERT_EQ(get(i, 1), pattern(1, i));
}

TEST_F(ArrayStoreTest, ElementsNeverWrittenReadAsTheUndefinedValue) {
  leave_free_paragraphs(10);
  ASSERT_EQ(open_array_store(500), 0);
  ASSERT_EQ(define_store_arrays(sizes({300, 100})), 2);
  put_store_element(5, 3, 1);
  EXPECT_EQ(get(3, 1), 5u);
  EXPECT_EQ(get(250, 1), 0xFFFFFFFFu);  // beyond everything written
  EXPECT_EQ(get(3, 1), 5u);
}

TEST_F(ArrayStoreTest, WithoutScratchFileOrAfterFreeingReadsGiveTheUndefinedValue) {
  // The work file cannot be made: the block stays until the store is freed.
  Session.work_file_location = 2;
  Session.work_directory.assign("nodir/");
  script({KEY_ENTER});
  EXPECT_EQ(open_array_store(100), 1);
  EXPECT_NE(array_store_state().block, 0u);
  EXPECT_EQ(array_store_state().unit, 0);
  EXPECT_EQ(get(5, 1), 0xFFFFFFFFu);

  const uint16_t before = dos_largest_free_paragraphs();
  free_scratch_store();
  EXPECT_GT(dos_largest_free_paragraphs(), before);
  EXPECT_EQ(get(5, 1), 0u);
}

TEST_F(ArrayStoreTest, TooLittleMemoryRefusesTheStore) {
  leave_free_paragraphs(9);
  EXPECT_EQ(open_array_store(100), 1);
  EXPECT_EQ(array_store_state().block, 0u);
}

TEST_F(ArrayStoreTest, FreeingClosesAndDeletesTheScratchFile) {
  ASSERT_EQ(open_array_store(1000), 0);
  const std::string name(WorkFileNames[UNIT_ARRAY_STORE - 1].trimmed());
  EXPECT_EQ(name, "~qex.2");
  EXPECT_TRUE(exists(name));
  free_scratch_store();
  EXPECT_FALSE(exists(name));
  EXPECT_LE(FileUnits.handle(UNIT_ARRAY_STORE), 0);
}

}  // namespace
}  // namespace qex
