#include "modules/cluster/tree_rows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "modules/cluster/element_accessors.h"
#include "modules/cluster/joining_engine.h"
#include "modules/cluster/work_array.h"
#include "services/line_buffer.h"
#include "services/output_channel.h"

namespace qex {

namespace {

constexpr int BAR_PRINT_OFFSET = 11;  // bar column q lies in print column 11 + q

// The bar length of a height: its share of the largest height in 50 columns,
// at least 1.  Worked in double: there the product with 50 is exact, so the
// largest height always comes out at 50 columns (in single precision the
// product rounds, and 49.999996 would truncate to 49).
int bar_length(float height, float largest) {
  const double share = static_cast<double>(height) * 50.0 / static_cast<double>(largest);
  if (!(share < static_cast<double>(TREE_BAR_WIDTH))) return TREE_BAR_WIDTH;
  const int length = static_cast<int>(share);
  return std::max(length, 1);
}

}  // namespace

void build_tree_rows(int32_t n) {
  float least = NO_PAIR_DISTANCE;
  for (int32_t s = 1; s <= 2 * n - 1; ++s) least = std::min(least, WA_TREE_SEQUENCE.get(s));
  const float largest = -least;

  // The columns of the lines going on, and the next row's (filled as each row
  // is built; the two change places then).
  std::array<int16_t, TREE_SEQUENCE_SLOTS> columns_a{}, columns_b{};
  std::array<int16_t, TREE_SEQUENCE_SLOTS>* columns_p = &columns_a;
  std::array<int16_t, TREE_SEQUENCE_SLOTS>* next_p = &columns_b;
  int32_t listed = 0;
  for (int32_t r = 1; r <= n; ++r) {
    const std::array<int16_t, TREE_SEQUENCE_SLOTS>& columns = *columns_p;
    std::array<uint8_t, TREE_BAR_WIDTH> bar{};
    bar.fill(' ');
    const int32_t object = static_cast<int32_t>(WA_TREE_SEQUENCE.get(2 * r - 1));
    const float h = r < n ? WA_TREE_SEQUENCE.get(2 * r) : 0.0f;
    int length = r == n ? TREE_BAR_WIDTH : bar_length(-h, largest);
    std::fill_n(bar.begin(), length, '.');
    for (int32_t e = 0; e < listed; ++e) bar[static_cast<size_t>(columns[static_cast<size_t>(e)] - 1)] = 'I';

    clear_print_line();
    put_print_text(1, OBJECT_NAME_LENGTH, WA_OBJECT_NAMES.get(object).view());
    put_print_text(BAR_PRINT_OFFSET + 1, TREE_BAR_WIDTH,
                   std::string_view(reinterpret_cast<const char*>(bar.data()), bar.size()));
    std::array<uint8_t, TREE_ROW_WIDTH> row{};
    std::copy_n(LineBuffer.columns(1, TREE_ROW_WIDTH).begin(), TREE_ROW_WIDTH, row.begin());
    put_tree_row(r, row, tree_row_array());

    // The new bar starts a line; the lines of bars that reach at least as far
    // go on.
    std::array<int16_t, TREE_SEQUENCE_SLOTS>& next = *next_p;
    int32_t kept = 0;
    next[static_cast<size_t>(kept++)] = static_cast<int16_t>(length);
    for (int32_t e = 0; e < listed && kept < TREE_SEQUENCE_SLOTS; ++e)
      if (columns[static_cast<size_t>(e)] >= length)
        next[static_cast<size_t>(kept++)] = columns[static_cast<size_t>(e)];
    std::swap(columns_p, next_p);
    listed = kept;
  }
  for (int32_t e = 1; e <= listed; ++e) WA_TREE_COLUMNS.set(e, (*columns_p)[static_cast<size_t>(e - 1)]);
  clear_print_line();
}

void draw_tree_lines(std::span<uint8_t> rows, int32_t n) {
  if (n < 1 || rows.size() < static_cast<size_t>(n) * TREE_ROW_WIDTH) return;
  const auto at = [&rows](int32_t r, int q) -> uint8_t& {
    return rows[static_cast<size_t>(r - 1) * TREE_ROW_WIDTH + static_cast<size_t>(q - 1)];
  };
  for (int32_t r = 1; r <= n; ++r) {
    for (int q = 9; q <= TREE_ROW_WIDTH; ++q) {
      uint8_t& c = at(r, q);
      // Only the bars' dots and the lines' marks turn into line characters.
      if (c != '.' && c != 'I') continue;
      const uint8_t next = q < TREE_ROW_WIDTH ? at(r, q + 1) : ' ';
      const uint8_t below = r < n ? at(r + 1, q) : ' ';
      const uint8_t left = at(r, q - 1);
      if (c == '.') {
        if (q == TREE_ROW_WIDTH || (r < n && below == 'I'))
          c = TREE_DOWN_LEFT;
        else
          c = TREE_HORIZONTAL;
      } else if (c == 'I') {
        if (q == TREE_ROW_WIDTH) {
          c = TREE_UP_LEFT;
        } else if (r == n) {
          c = (q < 50 || next == '.') ? TREE_UP_HORIZONTAL : TREE_UP_LEFT;
        } else {
          c = (next == '.' || next == 'I') ? TREE_UP_HORIZONTAL : TREE_UP_LEFT;
          if (below == 'I') {
            c = TREE_VERTICAL;
            if (q > 1 && (left == TREE_HORIZONTAL || left == TREE_UP_HORIZONTAL)) c = TREE_VERTICAL_LEFT;
          }
        }
      }
    }
  }
}

}  // namespace qex
