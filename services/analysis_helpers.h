#pragma once

namespace qex {

// Discards every pending key and mouse event; does not wait.
void flush_key_input();

}  // namespace qex
