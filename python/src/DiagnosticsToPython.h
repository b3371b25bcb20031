#pragma once

#include <vector>

#include <rayfold/binary/Diagnostics.h>
#include <rayfold/binary/ReadFailure.h>

#include "FileError.h"

namespace rayfold::python {

// Hands the readers' diagnostics to rayfold._diagnostics.report, in order. Needs the GIL.
// failing: they lead to an exception, which already tells their problem, so the default
// handling leaves them out (a callback still gets them).
void reportToPython(const std::vector<tarvix::binary::Diagnostic>& diagnostics,
                    bool failing = false);

// The error of a failed cache build: its file at fault judged missing, unreadable or damaged;
// the index file, with the last error's text, when the build names no file.
FileError buildError(const tarvix::binary::ReadFailure& failure,
                     const std::vector<tarvix::binary::Diagnostic>& diagnostics,
                     const std::string& indexPath);

}  // namespace rayfold::python
