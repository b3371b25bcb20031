#pragma once

#include <QStringList>

#include "app/base/Version.h"

namespace rayfold {

// The whole program for an argument list whose first element is the program itself: parses it,
// shows the help, version or usage, or runs the export with its console, progress display and
// summary. Returns the exit status: 0 for the usage text, the help, the version or when every
// directory loaded and exported; 1 when something could not be read or written; 2 for a usage
// error.
int runProgram(const QStringList& arguments);

}  // namespace rayfold
