#include "modules/cluster/array_store.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "frame/dos_primitives.h"
#include "modules/cluster/work_array.h"
#include "platform/arena.h"
#include "platform/extended_memory.h"
#include "services/file_units.h"

namespace qex {

namespace {

ArrayStoreRecord g_store;
uint8_t* g_block_bytes = nullptr;

constexpr int32_t MAX_STORE_ELEMENTS = std::numeric_limits<int32_t>::max() / 4;

int store_handle() {
  return g_store.unit == 0 ? -1 : FileUnits.handle(g_store.unit);
}

uint8_t* window_bytes(const StorePageEntry& e) {
  return g_block_bytes + (e.window - g_store.block);
}

// The valid part of the window back to the file; the file then holds at
// least everything up to the window's end.
bool write_back(StorePageEntry& e) {
  if (write_store_bytes(store_handle(), e.window, e.region + e.start * 4, e.length * 4) != 0) return false;
  e.extent = std::max(e.extent, e.start + e.length);
  return true;
}

// The window moves to start exactly at element i and takes what the file holds
// from there.
bool move_window(StorePageEntry& e, int32_t i) {
  if (!write_back(e)) return false;
  e.start = i;
  e.length = std::min(e.capacity, std::max(0, e.extent - i));
  return read_store_bytes(store_handle(), e.window, e.region + i * 4, e.length * 4) == 0;
}

StorePageEntry* page_of(int k, int32_t index) {
  if (k < 1 || k > g_store.array_count || g_block_bytes == nullptr) return nullptr;
  StorePageEntry& e = g_store.pages[static_cast<size_t>(k - 1)];
  if (index < 0 || index >= e.size) return nullptr;
  return &e;
}

// The whole store in one block of extended memory: array 1 covers it, and
// no scratch file is made.
bool open_extended_block(int32_t total) {
  if (total < 1) return false;
  uint8_t* block = allocate_extended_memory(static_cast<uint32_t>(total) * 4);
  if (block == nullptr) return false;
  g_block_bytes = block;
  g_store.extended = 1;
  g_store.block = 0;
  g_store.capacity = total;
  g_store.array_count = 1;
  g_store.unit = 0;
  StorePageEntry& first = g_store.pages[0];
  first = StorePageEntry{};
  first.capacity = total;
  first.size = total;
  return true;
}

// The arrays redefined in extended memory.  The block holds every array whole,
// so it plays the scratch file's part as well: each array keeps the elements it
// holds (up to its new size) and moves to its new place, exactly what the
// write-back and the reload through the file give when all arrays fit.
int define_extended_arrays(const std::array<int32_t, STORE_ARRAY_SLOTS>& wanted, int j, int64_t total) {
  const int old_count = g_store.array_count;
  std::array<StorePageEntry, STORE_ARRAY_SLOTS> old = g_store.pages;
  for (int k = old_count; k < STORE_ARRAY_SLOTS; ++k) old[static_cast<size_t>(k)] = StorePageEntry{};

  uint8_t* source = g_block_bytes;
  uint8_t* grown = nullptr;
  if (total > g_store.capacity) {
    // More than the block was opened for: a bigger one, or no room at all.
    grown = allocate_extended_memory(static_cast<uint32_t>(total) * 4);
    if (grown == nullptr) return 1;
  }
  // When an array with values moves within the same block, the old places are
  // read from a copy, as the file would give them.
  std::vector<uint8_t> copy;
  int32_t offset = 0;
  for (int k = 0; k < j; ++k) {
    const StorePageEntry& e = old[static_cast<size_t>(k)];
    if (grown == nullptr && e.length > 0 && e.window != static_cast<uint32_t>(offset) * 4) {
      copy.assign(g_block_bytes, g_block_bytes + static_cast<size_t>(g_store.capacity) * 4);
      source = copy.data();
      break;
    }
    offset += wanted[static_cast<size_t>(k)];
  }
  uint8_t* target = grown != nullptr ? grown : g_block_bytes;
  offset = 0;
  for (int k = 0; k < j; ++k) {
    StorePageEntry& e = g_store.pages[static_cast<size_t>(k)];
    const StorePageEntry& was = old[static_cast<size_t>(k)];
    const int32_t s = wanted[static_cast<size_t>(k)];
    const int32_t held = std::min(s, was.length);
    if (held > 0 && (source != target || was.window != static_cast<uint32_t>(offset) * 4))
      std::memmove(target + static_cast<size_t>(offset) * 4, source + was.window,
                   static_cast<size_t>(held) * 4);
    e = StorePageEntry{};
    e.window = static_cast<uint32_t>(offset) * 4;
    e.capacity = s;
    e.length = held;
    e.region = offset * 4;
    e.size = s;
    offset += s;
  }
  if (grown != nullptr) {
    free_extended_memory(g_block_bytes);
    g_block_bytes = grown;
    g_store.capacity = static_cast<int32_t>(total);
  }
  for (int k = j; k < STORE_ARRAY_SLOTS; ++k) g_store.pages[static_cast<size_t>(k)] = StorePageEntry{};
  g_store.array_count = static_cast<int16_t>(j);
  return j;
}

}  // namespace

const ArrayStoreRecord& array_store_state() {
  return g_store;
}

int open_array_store(int32_t total) {
  free_scratch_store();
  g_store.undefined = 0xFFFFFFFFu;
  if (total < 0 || total > MAX_STORE_ELEMENTS) return 1;
  if (open_extended_block(total)) return 0;
  const uint16_t paragraphs = get_free_paragraphs();
  if (paragraphs < STORE_MIN_PARAGRAPHS) return 1;
  DosError.code = 0;
  const uint32_t block = alloc_dos_memory(paragraphs);
  if (block == 0) {
    DosError.code = 0;
    return 1;
  }
  g_store.block = block;
  g_block_bytes = arena().resolve(block, uint32_t{paragraphs} * 16);
  g_store.capacity = int32_t{paragraphs} * 4;
  g_store.array_count = 1;
  if (g_block_bytes == nullptr || create_work_file(STORE_FILE_UNIT, total * 4) != 0) {
    g_store.unit = 0;
    return 1;
  }
  g_store.unit = STORE_FILE_UNIT;
  StorePageEntry& first = g_store.pages[0];
  first = StorePageEntry{};
  first.window = block;
  first.capacity = g_store.capacity;
  first.size = total;
  return 0;
}

int define_store_arrays(const std::array<int32_t, STORE_ARRAY_SLOTS>& sizes) {
  if (g_block_bytes == nullptr) return 1;
  // 1. Every window goes back to the file, so the file holds each array.
  if (g_store.unit != 0) {
    for (int k = 0; k < g_store.array_count; ++k)
      if (!write_back(g_store.pages[static_cast<size_t>(k)])) return 1;
  }

  // 2. The arrays asked for.
  std::array<int32_t, STORE_ARRAY_SLOTS> wanted{};
  int j = 0;
  int64_t total = 0;
  for (int32_t s : sizes) {
    if (s < 0) return 1;
    if (s == 0) continue;
    wanted[static_cast<size_t>(j++)] = s;
    total += s;
  }
  if (total > MAX_STORE_ELEMENTS) return 1;
  if (g_store.extended != 0) return define_extended_arrays(wanted, j, total);
  const int old_count = g_store.array_count;

  if (total > g_store.capacity) {
    // 3. Paging: the block is shared out in equal windows.  An array keeps its
    // region and its data in the file unless an earlier array changed size;
    // an array whose region moves holds nothing any more.
    const int32_t w = g_store.capacity / j;
    bool moved = false;
    for (int k = 0; k < j; ++k) {
      StorePageEntry& e = g_store.pages[static_cast<size_t>(k)];
      const int32_t s = wanted[static_cast<size_t>(k)];
      const int32_t region = k == 0 ? 0
                                    : g_store.pages[static_cast<size_t>(k - 1)].region +
                                          g_store.pages[static_cast<size_t>(k - 1)].size * 4;
      const bool had = k < old_count;
      if (!had) {
        e = StorePageEntry{};
        e.region = region;
      } else if (moved && e.region != region) {
        e.region = region;
        e.extent = 0;
      }
      if (s != e.size) {
        e.extent = std::min(e.extent, s);
        moved = true;
      }
      e.window = g_store.block + static_cast<uint32_t>(k) * static_cast<uint32_t>(w) * 4;
      e.start = 0;
      e.capacity = w;
      e.length = 0;
      e.size = s;
    }
  } else {
    // 4. Everything fits: each array in a window of its own size, filled with
    // what the file holds of it; from now on the file is not needed.
    int32_t offset = 0;
    int32_t region = 0;
    for (int k = 0; k < j; ++k) {
      StorePageEntry& e = g_store.pages[static_cast<size_t>(k)];
      if (k >= old_count) e = StorePageEntry{};
      const int32_t s = wanted[static_cast<size_t>(k)];
      e.window = g_store.block + static_cast<uint32_t>(offset) * 4;
      e.start = 0;
      e.capacity = s;
      e.length = g_store.unit == 0 ? 0 : std::min(s, e.extent);
      if (read_store_bytes(store_handle(), e.window, e.region, e.length * 4) != 0) return 1;
      e.extent = 0;
      e.region = region;
      e.size = s;
      region += s * 4;
      offset += s;
    }
  }
  for (int k = j; k < STORE_ARRAY_SLOTS; ++k) g_store.pages[static_cast<size_t>(k)] = StorePageEntry{};
  g_store.array_count = static_cast<int16_t>(j);
  return j;
}

void get_store_element(uint32_t& value, int32_t index, int k) {
  value = g_store.undefined;
  StorePageEntry* e = page_of(k, index);
  if (e == nullptr) {
    note_access_fault();
    return;
  }
  if (index >= e->start && index < e->start + e->length) {
    std::memcpy(&value, window_bytes(*e) + (index - e->start) * 4, 4);
    return;
  }
  if (g_store.unit == 0) return;
  // Past everything written to the array the window holds nothing valid.
  if (!move_window(*e, index) || e->length == 0) return;
  std::memcpy(&value, window_bytes(*e), 4);
}

void put_store_element(uint32_t value, int32_t index, int k) {
  StorePageEntry* e = page_of(k, index);
  if (e == nullptr) {
    note_access_fault();
    return;
  }
  if (index >= e->start && index < e->start + e->capacity) {
    std::memcpy(window_bytes(*e) + (index - e->start) * 4, &value, 4);
    e->length = std::max(e->length, index - e->start + 1);
    return;
  }
  if (g_store.unit == 0) return;
  if (!move_window(*e, index)) return;
  std::memcpy(window_bytes(*e), &value, 4);
  e->length = std::max(e->length, 1);
}

void put_store_array(int k, int32_t n, uint32_t buffer_linear) {
  StorePageEntry* e = n > 0 ? page_of(k, n - 1) : nullptr;
  if (e == nullptr) {
    if (n > 0) note_access_fault();
    return;
  }
  const uint8_t* buffer = arena().resolve(buffer_linear, static_cast<uint32_t>(n) * 4);
  if (buffer == nullptr) {
    note_access_fault();
    return;
  }
  if (g_store.unit == 0) {
    const int32_t m = std::min(n, e->capacity);
    std::memcpy(window_bytes(*e), buffer, static_cast<size_t>(m) * 4);
    e->length = std::max(e->length, m);
    return;
  }
  if (!write_back(*e)) return;
  if (write_store_bytes(store_handle(), buffer_linear, e->region, n * 4) != 0) return;
  e->extent = std::max(e->extent, n);
  e->start = 0;
  e->length = std::min(e->capacity, n);
  std::memcpy(window_bytes(*e), buffer, static_cast<size_t>(e->length) * 4);
  if (e->extent > e->length && e->capacity > e->length) {
    const int32_t more = std::min(e->capacity - e->length, e->extent - e->length);
    if (read_store_bytes(store_handle(), e->window + static_cast<uint32_t>(e->length) * 4,
                         e->region + e->length * 4, more * 4) == 0)
      e->length += more;
  }
}

const uint8_t* store_elements_for_reading(int k, int32_t first, int32_t count) {
  if (count < 1 || page_of(k, first) == nullptr) return nullptr;
  const StorePageEntry& e = g_store.pages[static_cast<size_t>(k - 1)];
  if (first < e.start || int64_t{first} + count > int64_t{e.start} + e.length) return nullptr;
  return window_bytes(e) + static_cast<size_t>(first - e.start) * 4;
}

uint8_t* store_elements_for_writing(int k, int32_t first, int32_t count) {
  if (count < 1 || page_of(k, first) == nullptr) return nullptr;
  StorePageEntry& e = g_store.pages[static_cast<size_t>(k - 1)];
  const int64_t end = int64_t{first} + count;
  if (first < e.start || end > int64_t{e.start} + e.capacity || end > e.size) return nullptr;
  e.length = std::max(e.length, static_cast<int32_t>(end - e.start));
  return window_bytes(e) + static_cast<size_t>(first - e.start) * 4;
}

uint32_t get_window_element(int k, int32_t index) {
  if (k < 1 || k > g_store.array_count || g_block_bytes == nullptr) return g_store.undefined;
  const StorePageEntry& e = g_store.pages[static_cast<size_t>(k - 1)];
  if (index < 0 || index >= e.capacity) return g_store.undefined;
  uint32_t value = 0;
  std::memcpy(&value, window_bytes(e) + index * 4, 4);
  return value;
}

void put_window_element(int k, int32_t index, uint32_t value) {
  if (k < 1 || k > g_store.array_count || g_block_bytes == nullptr) return;
  StorePageEntry& e = g_store.pages[static_cast<size_t>(k - 1)];
  if (index < 0 || index >= e.capacity) return;
  std::memcpy(window_bytes(e) + index * 4, &value, 4);
}

void free_scratch_store() {
  if (g_store.extended != 0) free_extended_memory(g_block_bytes);
  if (g_store.block != 0) free_dos_memory(g_store.block);
  if (g_store.unit != 0) {
    close_unit(g_store.unit);
    auto& name = WorkFileNames[static_cast<size_t>(STORE_FILE_UNIT - 1)];
    if (!name.blank()) delete_dos_file(name.view());
    name.assign("");
  }
  DosError.code = 0;
  reset_array_store();
}

void reset_array_store() {
  g_store = ArrayStoreRecord{};
  g_block_bytes = nullptr;
}

namespace {

// Moves count bytes between the scratch file and far memory in chunks.
int transfer_store_bytes(int handle, uint32_t buffer_linear, int32_t position, int32_t count, bool reading) {
  if (count == 0) return 0;
  if (count < 0 || handle < 0) return 1;
  DosError.code = 0;
  while (count > 0) {
    const int32_t chunk = std::min(count, STORE_TRANSFER_CHUNK);
    const int32_t moved = reading ? read_file_block(handle, position, buffer_linear, chunk)
                                  : write_file_block(handle, position, buffer_linear, chunk);
    if (moved != chunk || DosError.code != 0) {
      DosError.code = 0;
      return 1;
    }
    buffer_linear += static_cast<uint32_t>(chunk);
    position += chunk;
    count -= chunk;
  }
  return 0;
}

}  // namespace

int read_store_bytes(int handle, uint32_t buffer_linear, int32_t position, int32_t count) {
  return transfer_store_bytes(handle, buffer_linear, position, count, true);
}

int write_store_bytes(int handle, uint32_t buffer_linear, int32_t position, int32_t count) {
  return transfer_store_bytes(handle, buffer_linear, position, count, false);
}

}  // namespace qex
