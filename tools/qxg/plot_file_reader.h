#pragma once
// The simple viewer's input: the plot file that the module wrote, read part
// by part with every count checked against what is left of the file.
#include <cstdint>
#include <span>
#include <string>

#include "tools/qxg/graph_description.h"

namespace qxg {

bool read_plot_bytes(std::span<const uint8_t> bytes, GraphDescription& out, std::string& why);
bool read_plot_file(const std::string& name, GraphDescription& out, std::string& why);

}  // namespace qxg
