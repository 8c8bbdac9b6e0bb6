#include "frame/progress_box.h"

namespace qex {

// Stand-in until the menus and lists are in: no box is drawn, so there is
// nothing to advance.
void update_progress(int32_t) {}

}  // namespace qex
