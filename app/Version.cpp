// Build constants of the program, set by the build system.
namespace rayfold {
const char* const kVersionConstant = RAYFOLD_VERSION_TEXT;
const int kRevisionConstant = RAYFOLD_REVISION;
}  // namespace rayfold
