#pragma once
// The tree drawn as text rows, one per object in tree order: the object's
// name in columns 1 to 8 and from column 12 a bar of up to 50 columns, as long
// as the scaled height at which the object meets the next one; vertical lines
// continue a join downwards until a row whose bar reaches further.
#include <cstdint>
#include <span>

namespace qex {

inline constexpr uint8_t TREE_HORIZONTAL = 0xC4;     // ─
inline constexpr uint8_t TREE_DOWN_LEFT = 0xBF;      // ┐
inline constexpr uint8_t TREE_UP_HORIZONTAL = 0xC1;  // ┴
inline constexpr uint8_t TREE_UP_LEFT = 0xD9;        // ┘
inline constexpr uint8_t TREE_VERTICAL = 0xB3;       // │
inline constexpr uint8_t TREE_VERTICAL_LEFT = 0xB4;  // ┤

// The n rows from the tree sequence and the object names, built with "." for
// a bar and "I" for a line, into the tree-row table.
void build_tree_rows(int32_t n);
// Turns the "." and "I" of n rows of 70 characters (row r from byte
// 70 (r - 1)) into box-drawing characters, left to right and top to bottom.
void draw_tree_lines(std::span<uint8_t> rows, int32_t n);

}  // namespace qex
