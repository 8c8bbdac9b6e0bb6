#pragma once
// Drawing a graph description: the axes' ranges, the terminal picture
// (Braille dots, or ASCII where the terminal cannot show them) and the SVG
// metafile.
#include <string>
#include <vector>

#include "tools/qxg/graph_description.h"

namespace qxg {

struct Range {
  double minimum = 0, maximum = 1;
  double step = 0;  // between ticks; 0: four intervals
};
// The ranges shown: a fixed scale as stored, else round limits and steps
// around the data (bars reach down to 0), as the module's quick graph scales
// its axes; never empty.
void graph_ranges(const GraphDescription& g, Range& x, Range& y);

// The picture as terminal lines of `width` columns and `height` rows, with
// colour escapes (16 colours) when `colour` is set; Braille when `unicode`,
// else ASCII characters.
std::vector<std::string> draw_graph(const GraphDescription& g, int width, int height, bool unicode, bool colour);

// The graph as an SVG document.
std::string graph_svg(const GraphDescription& g);

}  // namespace qxg
