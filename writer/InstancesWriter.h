#pragma once

#include <cstdint>
#include <vector>

#include "writer/Preamble.h"
#include <rayfold/binary/Instances.h>

namespace tarvix::writer {

// An instances file: the count of `instances`, then each record with its three counts written
// as stored and the table entries the lists hold (pairs up to the A list's length, missing B
// values as 0). Reserved bytes: the first 9 (current) or last 28 (legacy).
std::vector<uint8_t> instancesBytes(const binary::Instances& set, PreambleForm form);

}  // namespace tarvix::writer
