#pragma once

#include <string>

namespace rayfold {

// What the exception being handled says, in plain words ("out of memory" for std::bad_alloc);
// only inside a catch block.
std::string currentFailure();

}  // namespace rayfold
