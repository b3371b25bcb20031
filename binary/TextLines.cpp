/*
 * Tests the line untrimmed, so a marker after leading blanks does not count.
 */
#include <rayfold/binary/TextLines.h>

namespace tarvix::binary {

bool isSkippedTextLine(const QString& line) {
    return line.isEmpty() || line.startsWith('#') || line.startsWith(QStringLiteral("//")) ||
           line.startsWith('!');
}

}  // namespace tarvix::binary
