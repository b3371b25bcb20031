#pragma once

#include <cstdint>
#include <map>

#include <QString>

namespace tarvix::binary {

// Input power (W) by instance index from a text file of "index power" lines (one blank between
// them). Lines starting with "#", "//" or "!", empty lines, lines without exactly two parts and
// lines whose parts do not convert are ignored; a later line for an index replaces an earlier
// one. A file that cannot be opened gives an empty table.
std::map<uint16_t, double> readInputPowerFile(const QString& path);

}  // namespace tarvix::binary
