#pragma once
// The main program of qex_clu: the frame set up, then the start panel and the
// analysis it asks for, one after the other, until the user leaves the panel.
#include <array>
#include <cstdint>
#include <string_view>

namespace qex {

// The analysis driver of each method (k-means, joining, two-way joining), by
// method number from 1.  An empty slot is a method whose analysis this
// program does not have yet: choosing it says so on the message rows.
using ClusterDriver = void (*)();
struct ClusterDriverTableRecord {
  std::array<ClusterDriver, 3> drivers{};
};
extern ClusterDriverTableRecord ClusterDrivers;

inline constexpr std::string_view TEXT_KMEANS_NOT_AVAILABLE =
    " K-means clustering is not available in this version of the program.";
inline constexpr std::string_view TEXT_TWO_WAY_NOT_AVAILABLE =
    " 2-way joining is not available in this version of the program.";

// The joining as the main program starts it.
void run_joining_from_panel();
// Runs the driver of the method (1 k-means, 2 joining, 3 two-way; any other
// number counts as k-means).
void run_cluster_driver(int16_t method);

// The head of every analysis report: the input, the variables, the selection
// and weight, the missing data and the method.  Nothing with output off or the
// briefest report style.
void print_cluster_header();

// Sets up the frame, runs the panel and the analyses, and ends the program.
[[noreturn]] void run_cluster_module();

}  // namespace qex
