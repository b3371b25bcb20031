#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvix::writer {

// Lines of a text index: "first last name" for a path results file holding receiver points
// first..last, "inputpower name" for the input power file. Names are written as given, blanks
// included.
std::string textIndexPathsLine(uint32_t firstPoint, uint32_t lastPoint, const std::string& name);
std::string textIndexInputPowerLine(const std::string& name);

// A line of an input power file: "index power", the power with every digit it needs.
std::string inputPowerLine(uint32_t instanceIndex, double power);

// Writes each line followed by "\n"; throws std::runtime_error on failure.
void saveTextLines(const std::string& path, const std::vector<std::string>& lines);

}  // namespace tarvix::writer
