#pragma once
// Lists a package file field by field: preamble, directory, each header
// record, the label areas and the data (cases, the matrix triangle, or the
// stored condition), with the offset of each part.
#include <cstdint>
#include <ostream>
#include <vector>

namespace mkdata {

// 0 when the whole file could be listed, 1 when it ends early or holds no
// package header (what could be read is listed all the same).
int dump_package_bytes(const std::vector<uint8_t>& bytes, std::ostream& out);

}  // namespace mkdata
