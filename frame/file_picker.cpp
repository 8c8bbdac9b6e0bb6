#include "frame/file_picker.h"

namespace qex {

// Until the directory listing is written the list is left at once without a
// choice, so the user goes on editing the pattern.
int pick_file_from_list() {
  return 2;
}

}  // namespace qex
