#include "services/data_file.h"

namespace qex {

DataFileLayoutRecord DataFileLayout;

}  // namespace qex
