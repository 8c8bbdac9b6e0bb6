#pragma once
// The tree of the joining results on the screen and on the output channel.
#include <cstdint>

namespace qex {

// The four print frame lines of JoiningResults from the print character set.
void build_print_frame_lines();
// A tree row's character as it prints: the box-drawing characters of the
// rows become the frame characters of the print character set, the middle
// dot a blank, anything else stays.
uint8_t translate_tree_char(uint8_t ch);
// Prints the whole tree (the frame lines must be built); the screen's footer
// row shows that it prints.
void print_joining_tree(int footer_row);

}  // namespace qex
