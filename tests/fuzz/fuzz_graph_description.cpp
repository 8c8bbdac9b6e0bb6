// Arbitrary bytes as a graph handed to the stand-in graph programs.  The first
// byte chooses the reader: even, the rest is an image of the module's memory
// from linear address 10000h on, with the graph state at its start (every far
// pointer in it may lead anywhere in the arena); odd, the rest is a plot file.
// A description the reader accepts is drawn on the terminal (Braille and
// ASCII) and as SVG.  The reader must never write the memory it checks, and
// what it accepts must keep within its limits.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/arena.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/qxg/graph_description.h"
#include "tools/qxg/graph_plot.h"
#include "tools/qxg/plot_file_reader.h"

namespace {

constexpr uint32_t IMAGE_AT = 0x10000;
constexpr size_t IMAGE_MAX = 0x40000;

void draw(const qxg::GraphDescription& g) {
  if (g.series.size() > size_t(qxg::MAX_SERIES)) qex::fuzz::fault("more series than slots accepted");
  size_t points = 0;
  for (const qxg::Series& s : g.series) points += s.points.size();
  if (points > size_t(qxg::MAX_GRAPH_POINTS)) qex::fuzz::fault("more points than the limit accepted");
  for (bool unicode : {true, false}) {
    const auto lines = qxg::draw_graph(g, 80, 25, unicode, unicode);
    if (lines.empty()) qex::fuzz::fault("an accepted graph draws nothing");
    if (!unicode) {
      for (const std::string& l : lines)
        for (char c : l)
          if (static_cast<unsigned char>(c) >= 0x80) qex::fuzz::fault("the ASCII picture holds other bytes");
    }
  }
  const std::string svg = qxg::graph_svg(g);
  if (svg.find("</svg>") == std::string::npos) qex::fuzz::fault("the SVG is not ended");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = [] { return qex::arena().create(qex::ARENA_BYTES); }();
  if (!started || size == 0) return 0;
  const std::span<const uint8_t> rest(data + 1, size - 1);
  qxg::GraphDescription g;
  std::string why;
  if ((data[0] & 1) != 0) {
    if (qxg::read_plot_bytes(rest, g, why)) draw(g);
    return 0;
  }
  const size_t n = std::min(rest.size(), IMAGE_MAX);
  uint8_t* image = qex::arena().resolve(IMAGE_AT, uint32_t(IMAGE_MAX));
  std::memset(image, 0, IMAGE_MAX);
  std::memcpy(image, rest.data(), n);
  const std::vector<uint8_t> before(image, image + IMAGE_MAX);
  if (qxg::read_graph_description(qex::arena(), IMAGE_AT, g, why)) draw(g);
  if (std::memcmp(before.data(), image, IMAGE_MAX) != 0) qex::fuzz::fault("the reader wrote the memory it checks");
  return 0;
}
