/*
 * Returns the version text and revision number fixed at build time.
 */
#include "app/Version.h"

namespace rayfold {

const char* versionConstant() {
    return RAYFOLD_VERSION_TEXT;
}

int32_t revisionConstant() {
    return RAYFOLD_REVISION;
}

}  // namespace rayfold
