/*
 * Formats single lines of the text index and input power files, which the caller collects in order
 * and hands to saveTextLines.
 */
#include "writer/TextIndexWriter.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace tarvix::writer {

std::string textIndexPathsLine(uint32_t firstPoint, uint32_t lastPoint, const std::string& name) {
    return std::to_string(firstPoint) + " " + std::to_string(lastPoint) + " " + name;
}

std::string textIndexInputPowerLine(const std::string& name) {
    return "inputpower " + name;
}

std::string inputPowerLine(uint32_t instanceIndex, double power) {
    char text[64];
    // Seventeen significant digits let a double be read back exactly; std::to_string would turn
    // 1e-10 into 0.000000.
    std::snprintf(text, sizeof text, "%.17g", power);
    return std::to_string(instanceIndex) + " " + text;
}

void saveTextLines(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) {
        out << line << '\n';
    }
    // Closing flushes buffered data, so the check must follow it to catch late write errors.
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace tarvix::writer
