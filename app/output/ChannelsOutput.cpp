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
    if (!writeRootAttributes()) {
        pairFailed("cannot write an HDF5 file at " + filePath());
        return false;
    }
    return true;
}

bool ChannelsOutput::writeRootAttributes() {
    const hid_t root = file_.get();
    // A file name is bytes of the local encoding, not necessarily UTF-8.
    return writeTextAttribute(root, "schema", kSchema) &&
           writeTextAttribute(root, "rayfold_version", description_.version) &&
           writeTextAttribute(root, "index_file", description_.indexFileName, H5T_CSET_ASCII) &&
           writeRealAttribute(root, "origin_latitude", description_.originLatitude) &&
           writeRealAttribute(root, "origin_longitude", description_.originLongitude);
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
    return failure_.empty() && file_.commit();
}

}  // namespace rayfold
