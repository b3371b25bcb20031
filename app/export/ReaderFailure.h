#pragma once

#include <string>

#include <QString>

#include "app/run/DirectoryReport.h"

namespace rayfold {

// The file at fault and why, from the messages a reader over a pair collected while it failed
// to build: its last error, with the file it names at its end when it names one (else
// fallbackFile, the index that lists the pair's files).
FileError readerFailure(const QString& diagnostics, const std::string& fallbackFile);

}  // namespace rayfold
