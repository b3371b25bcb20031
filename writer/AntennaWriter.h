#pragma once

#include <cstdint>
#include <vector>

#include "writer/Preamble.h"
#include <rayfold/binary/AntennaData.h>

namespace tarvix::writer {

// An antenna file as the fields stand. firstCount and secondCount are written as stored; the
// entries written are those of gainFactor (one per value), laid out for role and
// header.version: 't' gain, inputPower, frequency; 'r' gain, rxPowerFactor, skippedValue,
// frequency; version 2 adds levelDb and scale. A value missing from a list is written as 0.
// Other roles write no entries. Reserved bytes: the first 11 (current) or last 26 (legacy).
std::vector<uint8_t> antennaBytes(const binary::AntennaData& antenna, PreambleForm form,
                                  double skippedValue = 0.0);

}  // namespace tarvix::writer
