/*
 * Takes the channels file from open() through pair forms that share its HDF5 handle to commit(),
 * with reasons told to pairFailed kept apart from the file's own and given first by failure().
 */
#include "app/output/ChannelsOutput.h"

#include <utility>

#include "app/output/Hdf5Attributes.h"

namespace rayfold {

ChannelsOutput::ChannelsOutput(const std::string& directory, Hdf5FileDescription description,
                               ChannelGrid grid)
    : description_(std::move(description)), grid_(grid), file_(directory + "/" + kFileName) {}

const std::string& ChannelsOutput::failure() const {
    return failure_.empty() ? file_.failure() : failure_;
}

bool ChannelsOutput::open() {
    if (!file_.open()) {
        return false;
    }
    if (!writeRootAttributes(file_.get(), kSchema, description_)) {
        pairFailed("cannot write an HDF5 file at " + filePath());
        return false;
    }
    return true;
}

std::unique_ptr<ChannelsPairOutput> ChannelsOutput::pairOutput(PairReaders readers,
                                                               unsigned threads) {
    return std::make_unique<ChannelsPairOutput>(file_.get(), grid_, std::move(readers), threads);
}

void ChannelsOutput::pairFailed(const std::string& why) {
    if (failure_.empty()) {
        failure_ = why;
    }
}

bool ChannelsOutput::commit() {
    // One noted failure is enough to withhold the whole file: file_.commit() is then not called,
    // whatever the other pairs wrote.
    return failure_.empty() && file_.commit();
}

}  // namespace rayfold
