/*
 * Draws a GraphDescription in two forms: draw_graph gives lines of text for a terminal, graph_svg
 * an SVG document. Both first call graph_ranges, which settles the axis limits from a fixed scale
 * or from the data, and then take their tick texts from the same helpers. The terminal version
 * plots into a Canvas, a grid of dots that is turned into characters row by row at the end, while
 * the SVG maps values straight to page coordinates. Texts stay in the PC character set until they
 * are output, when shown_text or xml_text converts them.
 */
#include "tools/qxg/graph_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/cp437.h"
#include "services/axis_scaling.h"

namespace qxg {

namespace {

// The 16-colour palette (the colour numbers of the profile) as SVG colours and
// as terminal foreground codes.
constexpr const char* SVG_COLOURS[16] = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
                                         "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
                                         "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};
constexpr int SGR_COLOURS[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

// On a dark terminal and a white page black is invisible: it becomes white or grey.
int visible_colour(int c, bool on_white) {
  if (on_white) return c == 15 ? 8 : c;
  return c == 0 ? 15 : c;
}

// The series type says bars: the builders' axis settings set the bar byte of
// line and point series too (a quick line graph has it).
bool draws_bars(const Series& s) { return s.type == 5 || s.type == 8 || s.type == 9; }
bool draws_lines(const Series& s) { return s.type == 1 || s.type == 2; }

std::string number_text(double v) {
  char buf[32];
  if (v != 0 && (std::fabs(v) >= 1e6 || std::fabs(v) < 1e-3))
    std::snprintf(buf, sizeof buf, "%.3g", v);
  else
    std::snprintf(buf, sizeof buf, "%.4g", v);
  return buf;
}

void widen(Range& r) {
  // Later code divides by maximum - minimum, so the two must differ. 20 to 20 becomes 19 to 21,
  // and 0 to 0 becomes -1 to 1. Step 0 then makes ticks fall back to an even division.
  if (!(r.minimum < r.maximum)) {
    const double pad = r.minimum == 0 ? 1.0 : std::fabs(r.minimum) * 0.05;
    r.minimum -= pad;
    r.maximum += pad;
    r.step = 0;
  }
}

// Round limits and a step around [lo, hi]; the data's own extent when the
// scaling gives nothing usable.
Range automatic_range(double lo, double hi) {
  float mn = float(lo), mx = float(hi), first = 0, last = 0, step = 0;
  qex::compute_axis_scale(mn, mx, first, last, step);
  // The proposal is used only when it is finite, covers the data and has at most 50 steps. The
  // cover test also matters because lo and hi were narrowed to float, which can move a limit
  // inside the data.
  if (std::isfinite(first) && std::isfinite(last) && std::isfinite(step) && first < last && step > 0 &&
      first <= lo && last >= hi && (last - first) / step <= 50) {
    return Range{first, last, step};
  }
  return Range{lo, hi, 0};
}

// The tick values of a range (at most 51).
std::vector<double> ticks(const Range& r) {
  std::vector<double> t;
  if (r.step > 0 && (r.maximum - r.minimum) / r.step <= 50) {
    for (int i = 0;; ++i) {
      // Computed from i rather than added up, so that rounding errors do not accumulate; the slack
      // of 1e-6 steps keeps a last tick that lands just past the maximum. 0 to 10 by 2.5 gives 0,
      // 2.5, 5, 7.5 and 10.
      double v = r.minimum + r.step * i;
      if (v > r.maximum + r.step * 1e-6) break;
      // Single-precision limits and steps leave a tick meant to be 0 a few
      // units off (-2.98e-08); it is drawn and labelled as 0.
      if (std::fabs(v) < r.step * 1e-4) v = 0.0;
      t.push_back(v);
    }
  } else {
    for (int i = 0; i <= 4; ++i) t.push_back(r.minimum + (r.maximum - r.minimum) * i / 4);
  }
  return t;
}

// The texts under the horizontal axis: the legend's names at the x values
// they are keyed by (the graph of means' variables, a histogram's categories,
// a quick graph's row names), or else the numbers of the axis's ticks.
std::vector<std::pair<double, std::string>> x_tick_texts(const GraphDescription& g, const Range& xr) {
  std::vector<std::pair<double, std::string>> t;
  if (!g.legend.empty() && g.legend.size() == g.legend_at.size()) {
    for (size_t i = 0; i < g.legend.size(); ++i) {
      const double x = g.legend_at[i];
      if (std::isfinite(x) && x >= xr.minimum && x <= xr.maximum) t.emplace_back(x, g.legend[i]);
    }
    return t;
  }
  for (double v : ticks(xr)) t.emplace_back(v, number_text(v));
  return t;
}

// A dot canvas: cells of 2 x 4 dots (Braille) or 1 x 1 (ASCII).
class Canvas {
 public:
  Canvas(int cols, int rows, bool unicode)
      : cols_(cols), rows_(rows), dx_(unicode ? 2 : 1), dy_(unicode ? 4 : 1), unicode_(unicode),
        dots_(size_t(cols) * rows, 0), colour_(size_t(cols) * rows, -1), mark_(size_t(cols) * rows, 0) {}
  int width() const { return cols_ * dx_; }
  int height() const { return rows_ * dy_; }
  // Dots off the canvas are dropped, which is how lines are clipped. Colour is held per cell, so
  // the last dot drawn in a cell colours all of it. In Braille, dot (3, 5) falls in column 1, row
  // 1 and sets BITS[1][1] = 0x10; in ASCII the last character replaces an earlier one.
  void dot(int x, int y, int colour, char ascii = '*') {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return;
    const size_t cell = size_t(y / dy_) * cols_ + size_t(x / dx_);
    static constexpr int BITS[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    dots_[cell] |= unicode_ ? BITS[y % 4][x % 2] : 1;
    colour_[cell] = colour;
    if (!unicode_) mark_[cell] = ascii;
  }
  // A point's mark: a square of 2 x 2 dots, or "*".
  void marker(int x, int y, int colour) {
    if (!unicode_) return dot(x, y, colour, '*');
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) dot(x - 1 + i, y - 1 + j, colour);
  }
  void line(int x0, int y0, int x1, int y1, int colour) {
    // One step per dot along the longer axis; the 1 avoids dividing by zero when both ends are the
    // same dot. From (0, 0) to (4, 2), n is 4 and y runs 0, 0, 1, 1, 2.
    const int n = std::max({std::abs(x1 - x0), std::abs(y1 - y0), 1});
    for (int i = 0; i <= n; ++i) dot(x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n, colour, '.');
  }
  // The cell's text (empty: nothing drawn) and colour.
  std::string cell_text(int c, int r) const {
    const size_t cell = size_t(r) * cols_ + size_t(c);
    if (dots_[cell] == 0) return {};
    if (!unicode_) return std::string(1, mark_[cell]);
    // The pattern bits are added to the first Braille code point and written as three bytes of
    // UTF-8: bits 0x01 give U+2801, the bytes E2 A0 81.
    const int code = 0x2800 + dots_[cell];
    std::string s;
    s += char(0xE0 | (code >> 12));
    s += char(0x80 | ((code >> 6) & 0x3F));
    s += char(0x80 | (code & 0x3F));
    return s;
  }
  int cell_colour(int c, int r) const { return colour_[size_t(r) * cols_ + size_t(c)]; }

 private:
  int cols_, rows_, dx_, dy_;
  bool unicode_;
  std::vector<int> dots_;
  std::vector<int> colour_;
  std::vector<char> mark_;
};

// Counts bytes, so it must run before shown_text, while one byte is still one column. Text is cut
// to the width and padded at the left: "abc" in 10 gets 3 spaces.
std::string centred(const std::string& text, int width) {
  std::string t = text.substr(0, size_t(std::max(width, 0)));
  const int left = (width - int(t.size())) / 2;
  return std::string(size_t(std::max(left, 0)), ' ') + t;
}

// The module's texts are in the PC character set: each byte is shown as its
// glyph, so that no byte of a title can ever reach the terminal as a control.
std::string shown_text(const std::string& s, bool unicode) {
  std::string out;
  for (char c : s) {
    const auto b = static_cast<uint8_t>(c);
    out += b >= 0x20 && b < 0x7F ? std::string(1, c) : qex::cp437_glyph(b, unicode);
  }
  return out;
}

std::string xml_text(const std::string& s) {
  std::string out;
  for (char c : s) {
    const auto b = static_cast<uint8_t>(c);
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Other bytes, control codes among them, become numeric references to their Unicode
        // character, so the text stays plain ASCII whatever the title holds.
        if (b >= 0x20 && b < 0x7F) {
          out += c;
        } else {
          char ref[16];
          std::snprintf(ref, sizeof ref, "&#x%X;", unsigned(qex::cp437_to_unicode(b)));
          out += ref;
        }
    }
  }
  return out;
}

}  // namespace

void graph_ranges(const GraphDescription& g, Range& x, Range& y) {
  bool any = false, bars = false;
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  for (const Series& s : g.series) {
    bars = bars || draws_bars(s);
    for (const auto& p : s.points) {
      // The first point sets all four limits, since starting from 0 would pull 0 into ranges that
      // do not hold it. With no points they stay 0.
      if (!any) {
        x0 = x1 = p[0];
        y0 = y1 = p[1];
        any = true;
      }
      x0 = std::min<double>(x0, p[0]);
      x1 = std::max<double>(x1, p[0]);
      y0 = std::min<double>(y0, p[1]);
      y1 = std::max<double>(y1, p[1]);
    }
  }
  // Bars stand on zero, so zero must be in the range, and half a unit at each side leaves room for
  // the outer ones. Values 3 to 8 at x 1 to 4 give y 0 to 8 and x 0.5 to 4.5 before rounding.
  if (bars) {
    y0 = std::min(y0, 0.0);
    y1 = std::max(y1, 0.0);
    x0 -= 0.5;
    x1 += 0.5;
  }
  x = g.horizontal.fixed ? Range{g.horizontal.minimum, g.horizontal.maximum, g.horizontal.step}
                         : automatic_range(x0, x1);
  y = g.vertical.fixed ? Range{g.vertical.minimum, g.vertical.maximum, g.vertical.step} : automatic_range(y0, y1);
  widen(x);
  widen(y);
}

std::vector<std::string> draw_graph(const GraphDescription& g, int width, int height, bool unicode, bool colour) {
  width = std::clamp(width, 40, 400);
  height = std::clamp(height, 12, 200);
  std::vector<std::string> lines;
  for (int i = 0; i < 3; ++i) {
    if (!g.titles[size_t(i)].empty()) lines.push_back(shown_text(centred(g.titles[size_t(i)], width), unicode));
  }
  lines.push_back(shown_text(g.titles[7].substr(0, size_t(width)), unicode));  // the vertical axis's title
  const int label_width = 10;
  const int plot_cols = width - label_width - 1;
  // The 4 rows kept back are the axis, tick texts, horizontal title and legend. At height 24 with
  // three titles, lines holds 4 and 16 rows remain for the plot.
  const int plot_rows = std::max(4, height - int(lines.size()) - 4);
  Range xr, yr;
  graph_ranges(g, xr, yr);
  Canvas canvas(plot_cols, plot_rows, unicode);
  // Dot positions; a point far outside a fixed scale is held just beyond the
  // edge, so that a line towards it stays short and is cut by the canvas.
  auto at = [](double v, double lo, double hi, int n) {
    // The limits map to dots 0 and n - 1. Clamping while still a double also keeps a huge value
    // within what int can hold.
    const double d = std::clamp((v - lo) / (hi - lo) * (n - 1), -1.0 * n, 2.0 * n);
    return int(std::lround(d));
  };
  auto px = [&](double v) { return at(v, xr.minimum, xr.maximum, canvas.width()); };
  auto py = [&](double v) { return canvas.height() - 1 - at(v, yr.minimum, yr.maximum, canvas.height()); };
  for (const Series& s : g.series) {
    const int c = visible_colour(s.colour, false);
    for (size_t i = 0; i < s.points.size(); ++i) {
      const auto& p = s.points[i];
      if (draws_bars(s)) {
        canvas.line(px(p[0]), py(0 < yr.minimum ? yr.minimum : 0), px(p[0]), py(p[1]), c);
      } else if (draws_lines(s) && i > 0) {
        const auto& q = s.points[i - 1];
        // Type 2 is drawn as stairs: along at the old height to the new x, then up or down to the
        // new value.
        if (s.type == 2) {
          canvas.line(px(q[0]), py(q[1]), px(p[0]), py(q[1]), c);
          canvas.line(px(p[0]), py(q[1]), px(p[0]), py(p[1]), c);
        } else {
          canvas.line(px(q[0]), py(q[1]), px(p[0]), py(p[1]), c);
        }
      }
      canvas.marker(px(p[0]), py(p[1]), c);
    }
  }
  const std::string bar = unicode ? "\u2502" : "|";
  // The tick labels, each on the row (or below the column) of its tick.
  const int dots_per_row = canvas.height() / plot_rows, dots_per_col = canvas.width() / plot_cols;
  std::vector<std::string> row_labels(static_cast<size_t>(plot_rows));
  for (double t : ticks(yr)) {
    const int r = std::clamp(py(t) / dots_per_row, 0, plot_rows - 1);
    if (row_labels[size_t(r)].empty()) row_labels[size_t(r)] = number_text(t);
  }
  for (int r = 0; r < plot_rows; ++r) {
    std::string label = row_labels[size_t(r)].substr(0, size_t(label_width));
    label = std::string(size_t(label_width - int(label.size())), ' ') + label;
    std::string row = label + bar;
    int last = -1;
    for (int c = 0; c < plot_cols; ++c) {
      const std::string t = canvas.cell_text(c, r);
      const int colour_code = canvas.cell_colour(c, r);
      // A colour code goes out only when the colour differs from that of the last drawn cell;
      // blanks leave it alone, which keeps the line short.
      if (colour && colour_code != last && !t.empty()) {
        row += "\x1b[" + std::to_string(SGR_COLOURS[colour_code & 15]) + "m";
        last = colour_code;
      }
      row += t.empty() ? " " : t;
    }
    if (colour && last >= 0) row += "\x1b[0m";
    lines.push_back(row);
  }
  std::string axis(size_t(label_width), ' ');
  axis += unicode ? "\u2514" : "+";
  for (int c = 0; c < plot_cols; ++c) axis += unicode ? "\u2500" : "-";
  lines.push_back(axis);
  std::string tick_row(static_cast<size_t>(plot_cols), ' ');
  int free_from = 0;
  for (const auto& [t, name] : x_tick_texts(g, xr)) {
    const std::string& text = name;
    // Each text is centred under its tick and pushed inside the row; one that would touch its
    // predecessor is left out. "12.5" at column 20 starts at 18 and blocks up to 22, as free_from
    // becomes 23.
    const int at = std::clamp(px(t) / dots_per_col - int(text.size()) / 2, 0,
                              std::max(int(tick_row.size()) - int(text.size()), 0));
    if (at < free_from || at + int(text.size()) > int(tick_row.size())) continue;
    tick_row.replace(size_t(at), text.size(), text);
    free_from = at + int(text.size()) + 1;
  }
  lines.push_back(std::string(size_t(label_width + 1), ' ') + shown_text(tick_row, unicode));
  lines.push_back(shown_text(centred(g.titles[5], width), unicode));  // the horizontal axis's title
  // The legend: as many entries as the width holds (names are at most 8
  // characters, so each entry's width is its name's length and 4).
  std::string legend;
  int used = 0;
  auto add_entry = [&](const std::string& name, int colour_code) {
    // Counts columns on screen: mark, space, name and two spaces. Escape sequences take no column
    // and are left out. An entry that does not fit is skipped, and a shorter later one may still
    // go in.
    const int w = int(name.size()) + (colour_code >= 0 ? 4 : 2);
    if (used + w > width) return;
    used += w;
    if (colour_code >= 0) {
      const std::string mark = unicode ? "\u25A0" : "#";
      legend += colour ? "\x1b[" + std::to_string(SGR_COLOURS[colour_code]) + "m" + mark + "\x1b[0m " : mark + " ";
    }
    legend += shown_text(name, unicode) + "  ";
  };
  for (const Series& s : g.series) {
    if (!s.points.empty() && !s.name.empty()) add_entry(s.name, visible_colour(s.colour, false));
  }
  lines.push_back(legend);
  return lines;
}

std::string graph_svg(const GraphDescription& g) {
  constexpr int W = 800, H = 600, LEFT = 90, RIGHT = 30, TOP = 90, BOTTOM = 90;
  Range xr, yr;
  graph_ranges(g, xr, yr);
  // The frame is 680 by 420: the x limits land at 90 and 770, the y limits at 510 and 90, larger
  // values higher since SVG's y grows downwards.
  auto sx = [&](double v) { return LEFT + (v - xr.minimum) / (xr.maximum - xr.minimum) * (W - LEFT - RIGHT); };
  auto sy = [&](double v) { return H - BOTTOM - (v - yr.minimum) / (yr.maximum - yr.minimum) * (H - TOP - BOTTOM); };
  std::string out;
  char buf[256];
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  std::snprintf(buf, sizeof buf,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n", W, H,
                W, H);
  out += buf;
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  for (int i = 0; i < 3; ++i) {
    if (g.titles[size_t(i)].empty()) continue;
    std::snprintf(buf, sizeof buf, "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\" font-family=\"monospace\" font-size=\"16\">",
                  W / 2, 24 + 20 * i);
    out += buf + xml_text(g.titles[size_t(i)]) + "</text>\n";
  }
  std::snprintf(buf, sizeof buf, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"none\" stroke=\"#000000\"/>\n",
                LEFT, TOP, W - LEFT - RIGHT, H - TOP - BOTTOM);
  out += buf;
  for (const auto& [xv, name] : x_tick_texts(g, xr)) {
    std::snprintf(buf, sizeof buf,
                  "<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\" font-family=\"monospace\" font-size=\"12\">",
                  sx(xv), H - BOTTOM + 18);
    out += buf + xml_text(name) + "</text>\n";
  }
  for (double yv : ticks(yr)) {
    std::snprintf(buf, sizeof buf,
                  "<text x=\"%d\" y=\"%.1f\" text-anchor=\"end\" font-family=\"monospace\" font-size=\"12\">%s</text>\n",
                  LEFT - 6, sy(yv) + 4, number_text(yv).c_str());
    out += buf;
  }
  std::snprintf(buf, sizeof buf, "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\" font-family=\"monospace\" font-size=\"13\">",
                W / 2, H - BOTTOM + 40);
  out += buf + xml_text(g.titles[5]) + "</text>\n";
  std::snprintf(buf, sizeof buf, "<text x=\"%d\" y=\"%d\" font-family=\"monospace\" font-size=\"13\">", 10, TOP - 10);
  out += buf + xml_text(g.titles[7]) + "</text>\n";
  int legend_x = LEFT;
  for (const Series& s : g.series) {
    const char* colour = SVG_COLOURS[visible_colour(s.colour, true)];
    // A single point has no line to draw and is shown by its circle alone. For type 2 each later
    // point is preceded by a corner at its own x and the previous height.
    if (draws_lines(s) && s.points.size() > 1) {
      out += "<polyline fill=\"none\" stroke=\"" + std::string(colour) + "\" points=\"";
      for (size_t i = 0; i < s.points.size(); ++i) {
        if (s.type == 2 && i > 0) {
          std::snprintf(buf, sizeof buf, "%.2f,%.2f ", sx(s.points[i][0]), sy(s.points[i - 1][1]));
          out += buf;
        }
        std::snprintf(buf, sizeof buf, "%.2f,%.2f ", sx(s.points[i][0]), sy(s.points[i][1]));
        out += buf;
      }
      out += "\"/>\n";
    }
    for (const auto& p : s.points) {
      if (draws_bars(s)) {
        // min and fabs serve bars below zero, whose value lies under the base on the page: SVG
        // measures a rect from its top and allows no negative height.
        const double base = sy(yr.minimum > 0 ? yr.minimum : 0), top = sy(p[1]);
        std::snprintf(buf, sizeof buf, "<rect x=\"%.2f\" y=\"%.2f\" width=\"8\" height=\"%.2f\" fill=\"%s\"/>\n",
                      sx(p[0]) - 4, std::min(base, top), std::fabs(base - top), colour);
      } else {
        std::snprintf(buf, sizeof buf, "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"3\" fill=\"%s\"/>\n", sx(p[0]), sy(p[1]),
                      colour);
      }
      out += buf;
    }
    if (!s.points.empty() && !s.name.empty()) {
      std::snprintf(buf, sizeof buf,
                    "<rect x=\"%d\" y=\"%d\" width=\"10\" height=\"10\" fill=\"%s\"/><text x=\"%d\" y=\"%d\" "
                    "font-family=\"monospace\" font-size=\"12\">",
                    legend_x, H - 30, colour, legend_x + 14, H - 21);
      out += buf + xml_text(s.name) + "</text>\n";
      // 24 covers the swatch, its gap and the space to the next entry, with 8 for each character:
      // "SALES" moves on by 64.
      legend_x += 24 + 8 * int(s.name.size());
    }
  }
  out += "</svg>\n";
  return out;
}

}  // namespace qxg
