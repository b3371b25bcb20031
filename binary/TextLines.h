#pragma once

#include <QString>

namespace tarvix::binary {

// Lines the text files (text index, input power) skip: empty, or a comment starting with "#",
// "//" or "!".
bool isSkippedTextLine(const QString& line);

}  // namespace tarvix::binary
