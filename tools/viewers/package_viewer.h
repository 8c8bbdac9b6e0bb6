#pragma once
// The two viewers of package files: the file listed field by field, then the
// verdict of the system's own reader, on the pager.
#include <string_view>

namespace qex::viewer {

int view_package_file(std::string_view program, int argc, char** argv);

}  // namespace qex::viewer
