/*
 * Turns the path records of each combination into one row of statistics. beginPair() sets the name
 * and input powers, receiverPosition() the position for the rows that follow, and
 * writeCombination() converts the records, computes the statistics and adds the row to rows_. The
 * rows wait there until the caller reads them back, and one object serves one pair because nothing
 * empties them.
 */
#include "app/output/StatsPairOutput.h"

#include <cmath>
#include <limits>

#include <rayfold/channel/ChannelStatistics.h>
#include <rayfold/channel/Units.h>

#include "app/output/Hdf5PairOutput.h"
#include "app/output/StatsRow.h"

namespace rayfold {

namespace {

using tarvix::channel::ChannelPath;
using tarvix::channel::InteractionStrings;

using tarvix::channel::degreesToRadians;

// The records keep the exported units (dBm, degrees).
ChannelPath channelPathOf(const PathRecord& record) {
    ChannelPath path;
    // From dBm to watts: 30 dBm gives 10^0 = 1 W, and 0 dBm gives 10^-3 = 0.001 W.
    path.power = std::pow(10.0, (record.powerDbm - 30.0) / 10.0);
    path.phase = degreesToRadians(record.phaseDeg);
    path.timeOfArrival = record.toaSeconds;
    path.aoaPhi = degreesToRadians(record.aoaPhiDeg);
    path.aoaTheta = degreesToRadians(record.aoaThetaDeg);
    path.aodPhi = degreesToRadians(record.aodPhiDeg);
    path.aodTheta = degreesToRadians(record.aodThetaDeg);
    // Only the low four bits of the id are the type: an id of 37 (binary 100101) gives 5.
    path.pathType = static_cast<int32_t>(record.pathId & 15u);
    path.lineOfSight = tarvix::channel::isLineOfSight(record.interactions);
    return path;
}

}  // namespace

bool StatsPairOutput::beginPair(const PairDescription& pair, const LocalPosition&) {
    pairName_ = pairGroupName(pair);
    inputPowers_ = pair.inputPowers;
    return true;
}

void StatsPairOutput::receiverPosition(uint32_t, const LocalPosition& position) {
    position_ = position;
}

// An instance without a known input power gets NaN, not an error, so its row is still written.
double StatsPairOutput::inputPowerOf(uint16_t instance) const {
    return instance < inputPowers_.size() ? inputPowers_[instance]
                                          : std::numeric_limits<double>::quiet_NaN();
}

bool StatsPairOutput::writeCombination(const Combination& combination,
                                       std::span<const PathRecord> records) {
    // Clearing keeps the allocated memory for the next combination. With no records, the
    // statistics are taken over an empty list.
    paths_.clear();
    for (const PathRecord& record : records) {
        paths_.push_back(channelPathOf(record));
    }
    const tarvix::channel::ChannelStatistics statistics = tarvix::channel::channelStatistics(
        paths_, inputPowerOf(combination.instance),
        combination.interactionsRead ? InteractionStrings::Read : InteractionStrings::Missing);
    appendStatsRow(rows_.text(), pairName_, combination, position_, statistics);
    // Checked after every row, so the text in memory exceeds the limit by one row at most.
    return rows_.held();
}

// Marks the walk as finished even when holding the rows failed, so complete() alone does not mean
// that the rows are usable.
bool StatsPairOutput::endPair() {
    ended_ = true;
    return rows_.failure().empty();
}

}  // namespace rayfold
