/*
 * Every value here also occurs as an ordinary character, 71 being both Home and the letter G, so a
 * caller may compare against them only with the byte that follows a 0.
 */
#pragma once
// Scan codes of the extended keys as the key reader delivers them (0, then
// the scan code).
#include <cstdint>

namespace qex {

inline constexpr int16_t SCAN_F1 = 59;
inline constexpr int16_t SCAN_F3 = 61;
inline constexpr int16_t SCAN_F4 = 62;
inline constexpr int16_t SCAN_F5 = 63;
inline constexpr int16_t SCAN_F6 = 64;
inline constexpr int16_t SCAN_F8 = 66;
inline constexpr int16_t SCAN_F9 = 67;
inline constexpr int16_t SCAN_F10 = 68;
inline constexpr int16_t SCAN_HOME = 71;
inline constexpr int16_t SCAN_UP = 72;
inline constexpr int16_t SCAN_PGUP = 73;
inline constexpr int16_t SCAN_LEFT = 75;
inline constexpr int16_t SCAN_RIGHT = 77;
inline constexpr int16_t SCAN_END = 79;
inline constexpr int16_t SCAN_DOWN = 80;
inline constexpr int16_t SCAN_PGDN = 81;
inline constexpr int16_t SCAN_INS = 82;
inline constexpr int16_t SCAN_DEL = 83;
// Alt+F1 to Alt+F10 have to stay consecutive: the key reader computes the macro number as scan -
// SCAN_ALT_F1 + 1, so 108 gives macro 5.
inline constexpr int16_t SCAN_ALT_F1 = 104;
inline constexpr int16_t SCAN_ALT_F10 = 113;
inline constexpr int16_t SCAN_CTRL_LEFT = 115;
inline constexpr int16_t SCAN_CTRL_RIGHT = 116;
inline constexpr int16_t SCAN_CTRL_END = 117;
inline constexpr int16_t SCAN_CTRL_HOME = 119;

}  // namespace qex
