/*
 * Formats one set of channel statistics as a CSV line. The fields are appended in the order of the
 * columns in kStatsHeader, so a change to one needs the same change in the other. Powers, ratios
 * and angles are converted to the file's units on the way, while times and coordinates go out as
 * they are.
 */
#include "app/output/StatsRow.h"

#include <charconv>

#include <rayfold/channel/Units.h>

#include "app/output/CsvRow.h"

namespace rayfold {

namespace {

using tarvix::channel::radiansToDegrees;
using tarvix::channel::ratioToDb;
using tarvix::channel::wattsToDbm;

template <typename T>
void appendInteger(std::string& out, T value) {
    // The longest 64-bit integer takes 20 characters, so the conversion always fits. It writes no
    // terminating null, hence the append up to result.ptr.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendField(std::string& out, double value) {
    out += ',';
    appendCsvNumber(out, value);
}

}  // namespace

void appendStatsRow(std::string& out, std::string_view pairName, const Combination& combination,
                    const LocalPosition& position, const tarvix::channel::ChannelStatistics& s) {
    out += pairName;
    // Indices count from 0 in memory and from 1 in the file, so instance 0 is written as 1. The
    // casts give all four values one type, which the braced list needs.
    for (const uint32_t counted :
         {combination.rxPoint + 1, uint32_t{combination.txElement} + 1,
          uint32_t{combination.rxElement} + 1, uint32_t{combination.instance} + 1}) {
        out += ',';
        appendInteger(out, counted);
    }
    appendField(out, position.x);
    appendField(out, position.y);
    appendField(out, position.z);
    out += ',';
    appendInteger(out, s.paths);
    // Each conversion must match the unit in its column's name, such as power_dbm here and
    // path_gain_db next.
    appendField(out, wattsToDbm(s.power));
    appendField(out, ratioToDb(s.pathGain));
    appendField(out, wattsToDbm(s.strongestPower));
    appendField(out, s.strongestToa);
    appendField(out, s.firstToa);
    appendField(out, s.meanDelay);
    appendField(out, s.delaySpread);
    appendField(out, radiansToDegrees(s.arrivalAzimuthSpread));
    appendField(out, radiansToDegrees(s.departureAzimuthSpread));
    appendField(out, radiansToDegrees(s.arrivalZenithSpread));
    appendField(out, radiansToDegrees(s.departureZenithSpread));
    appendField(out, ratioToDb(s.kFactor));
    out += ',';
    appendInteger(out, s.lineOfSight);
    out += '\n';
}

}  // namespace rayfold
