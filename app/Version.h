#pragma once

#include <cstdint>

namespace rayfold {

// Build constants set by the build system: the version text (four dot-separated numbers) and
// the source revision number.
const char* versionConstant();
int32_t revisionConstant();

}  // namespace rayfold
