#pragma once

#include <cstdint>
#include <vector>

#include "writer/Preamble.h"
#include <rayfold/binary/Locations.h>

namespace tarvix::writer {

// Location files as the fields stand: startPoint, stopPoint, locationCount and the element
// counts are written as stored, the lists with the entries they hold, so a test can describe
// inconsistent or hostile files. Reserved bytes: the first 15 / 9 of the array in the current
// form, the last 12 / 6 in the legacy form. Legacy kind codes 2 and 4.
std::vector<uint8_t> stationaryLocationsBytes(const binary::StationaryLocations& set,
                                              PreambleForm form);
std::vector<uint8_t> timeSeriesLocationsBytes(const binary::TimeSeriesLocations& set,
                                              PreambleForm form);

}  // namespace tarvix::writer
