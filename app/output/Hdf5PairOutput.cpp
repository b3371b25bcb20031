/*
 * Passes the pairs of an open file one after another to an Hdf5PairGroup each, built by
 * beginPair() and closed and dropped by endPair(). The first failure's text is kept in failure_
 * and stays after the pair has ended, while later pairs can still be begun.
 */
#include "app/output/Hdf5PairOutput.h"

#include <utility>

#include "app/output/ResultFileName.h"

namespace rayfold {

std::string pairGroupName(const PairDescription& pair) {
    return pairFileStem(static_cast<uint16_t>(pair.txSetId), pair.txPoint,
                        static_cast<uint16_t>(pair.rxSetId))
        .toLocal8Bit()
        .toStdString();
}

Hdf5PairOutput::Hdf5PairOutput(hid_t file, Hdf5ChunkWriter& writer) : file_(file), writer_(writer) {
    // HDF5 keeps its error-printing choice per thread; failures are reported by outcome.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
}

bool Hdf5PairOutput::fail(std::string why) {
    if (failure_.empty()) {
        failure_ = std::move(why);
    }
    return false;
}

bool Hdf5PairOutput::beginPair(const PairDescription& pair, const LocalPosition& txPosition) {
    // pair_ stays set until endPair() or abandonPair(), so a second beginPair() before that is
    // refused and the open pair is left as it is.
    if (file_ < 0 || pair_) {
        return fail("the HDF5 file is not ready for a new pair");
    }
    const std::string name = pairGroupName(pair);
    pair_.emplace(file_, name, pair, txPosition, writer_);
    if (!pair_->valid()) {
        return fail("cannot write the group " + name + " of the HDF5 file");
    }
    return true;
}

void Hdf5PairOutput::receiverPosition(uint32_t rxPoint, const LocalPosition& position) {
    if (pair_) {
        pair_->receiverPosition(rxPoint, position);
    }
}

bool Hdf5PairOutput::writeCombination(const Combination& combination,
                                      std::span<const PathRecord> records) {
    if (!pair_ || !pair_->writeCombination(combination, records)) {
        return fail("cannot write paths into the HDF5 file (is the disk full?)");
    }
    return true;
}

bool Hdf5PairOutput::writeHeld(const HeldRows& rows) {
    if (!pair_ || !pair_->writeHeld(rows)) {
        return fail("cannot write paths into the HDF5 file (is the disk full?)");
    }
    return true;
}

bool Hdf5PairOutput::endPair() {
    // The result is taken before reset() destroys the group; reset() runs even after a failed
    // close, so that the next pair can begin. Without an open pair this fails.
    const bool closed = pair_ && pair_->close();
    pair_.reset();
    return closed || fail("cannot write paths into the HDF5 file (is the disk full?)");
}

}  // namespace rayfold
