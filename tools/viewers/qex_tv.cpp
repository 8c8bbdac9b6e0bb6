// qex_tv: shows a text file a screen at a time (the package's text viewer).
#include <cstdio>

#include "tools/viewers/viewer_pager.h"

int main(int argc, char** argv) {
  using namespace qex::viewer;
  if (argc != 2) {
    std::fputs("usage: qex_tv FILE\n", stderr);
    return 2;
  }
  start_viewer();
  std::vector<uint8_t> bytes;
  bool cut = false;
  if (!read_viewed_file(argv[1], bytes, cut)) {
    show_read_failure();
    end_viewer(2);
  }
  std::vector<std::string> lines = split_text_lines(bytes);
  if (cut) lines.push_back("... (only the first 4 MB of the file are shown)");
  show_pages("QEX_TV", argv[1], lines);
  end_viewer(0);
}
