#pragma once
// The graph as the stand-in graph programs see it: read out of the module's
// arena through the state record whose address came on the command line, with
// every pointer and count checked before it is followed, into plain values
// that the drawing and the metafile use.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/arena.h"

namespace qxg {

inline constexpr int MAX_SERIES = 10;
inline constexpr int MAX_TITLES = 11;
// More blocks than this in one chain is taken as a loop; more points than this
// in one graph as a damaged count.
inline constexpr int MAX_CHAIN_BLOCKS = 4096;
inline constexpr int MAX_GRAPH_POINTS = 200000;
inline constexpr int MAX_BLOCK_POINTS = 16383;

struct Scale {
  bool fixed = false;
  float minimum = 0, maximum = 0, step = 0;
};

struct Series {
  uint8_t type = 0;
  bool bars = false;
  uint8_t colour = 15;
  std::string name;
  std::vector<std::array<float, 2>> points;  // present points only, x then y
};

struct GraphDescription {
  uint8_t state = 0;
  int16_t output_mode = 0;
  std::array<std::string, MAX_TITLES> titles;
  Scale vertical, horizontal;
  std::vector<std::string> legend;
  std::vector<Series> series;
};

// The parts shared with the plot file's reader: a scale from the option
// bytes at its mode byte, the style and name of a series from its 118-byte
// header (its name ends at a NUL or fills the field), and the test for a missing value.
Scale read_scale(const uint8_t* options, uint32_t mode_at);
bool read_series_style(const uint8_t* header, Series& out);
bool is_missing(float v);
// A NUL-ended text of at most n bytes (the NUL inside them).
bool read_text(const uint8_t* p, uint32_t n, std::string& out);

// The state record's linear address from "%x:%x" text; false for any other text.
bool parse_state_address(const char* text, uint32_t& linear);

// Reads and checks the description.  False, with the reason, when any pointer
// leads outside the arena, a count passes its table or its block, a chain does
// not end or its counts do not add up, or a text is not ended.
bool read_graph_description(qex::Arena& arena, uint32_t state_linear, GraphDescription& out, std::string& why);

}  // namespace qxg
