/*
 * Parses a text file of two-column lines into a map keyed by a 16-bit index, passing over each
 * line that does not fit instead of giving up on the file.
 */
#include <rayfold/binary/InputPowerFile.h>

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <rayfold/binary/TextLines.h>

namespace tarvix::binary {

std::map<uint16_t, double> readInputPowerFile(const QString& path) {
    std::map<uint16_t, double> table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return table;
    }
    QTextStream text(&file);
    while (!text.atEnd()) {
        const QString line = text.readLine();
        if (isSkippedTextLine(line)) {
            continue;
        }
        const QStringList parts = line.split(' ');
        // split keeps empty parts, so "3  5.0" with two blanks gives three parts and is skipped.
        if (parts.size() != 2) {
            continue;
        }
        bool indexOk = false;
        bool powerOk = false;
        const uint16_t index = parts[0].toUShort(&indexOk, 10);
        const double power = parts[1].toDouble(&powerOk);
        if (indexOk && powerOk) {
            table[index] = power;
        }
    }
    return table;
}

}  // namespace tarvix::binary
