/*
 * Builds the whole listing and the verdict as text in memory before the pager starts, then shows
 * it page by page.
 */
#include "tools/viewers/package_viewer.h"

#include <cstdio>
#include <sstream>
#include <string>

#include "tools/mkdata/package_dump.h"
#include "tools/mkdata/package_verdict.h"
#include "tools/viewers/viewer_pager.h"

namespace qex::viewer {

int view_package_file(std::string_view program, int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %.*s FILE\n", static_cast<int>(program.size()), program.data());
    return 2;
  }
  // Called only to fix its remembered answer while descriptor 3 is still what the caller passed
  // on; start_viewer may ask again later.
  started_by_module();
  std::vector<uint8_t> bytes;
  bool cut = false;
  const bool read = read_viewed_file(argv[1], bytes, cut);
  // The reader's verdict comes first, on a console of its own that nobody sees.
  std::ostringstream text;
  if (read) {
    mkdata::dump_package_bytes(bytes, text);
    if (cut) text << "... (only the first 4 MB of the file are listed)\n";
    mkdata::write_verdict(mkdata::check_with_system_reader(argv[1], bytes), text);
  }
  start_viewer();
  if (!read) {
    show_read_failure();
    // Must not return: the code below counts on a file that was read.
    end_viewer(2);
  }
  const std::string listed = text.str();
  show_pages(program, argv[1],
             split_text_lines({reinterpret_cast<const uint8_t*>(listed.data()), listed.size()}));
  end_viewer(0);
}

}  // namespace qex::viewer
