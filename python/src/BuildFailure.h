#pragma once

#include <string>
#include <vector>

#include "FileError.h"

namespace rayfold::python {

// The error behind a pair whose cache could not be built, judged from the wrapper's messages:
// the file it could not open (missing or unreadable) or found bad (damaged); the index file
// when the messages name no file.
FileError buildFailure(const std::vector<std::string>& messages, const std::string& indexPath);

}  // namespace rayfold::python
