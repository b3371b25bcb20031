#include <rayfold/binary/StationaryLocationCursor.h>

#include <rayfold/binary/HeldFiles.h>

namespace tarvix::binary {

StationaryLocationCursor::StationaryLocationCursor(const std::string& path, Diagnostics& sink,
                                                   const HeldFiles* held)
    : head_(0) {
    stream_.setDiagnostics(&sink);
    // A cursor only goes forward: a gzip file needs no access points to seek back to.
    stream_.setReadPattern(ReadPattern::Forward);
    openForReading(stream_, path, held);
    if (!stream_.isOpen() || !readStationaryHead(stream_, head_)) {
        return;
    }
    claimed_ = stationaryLocationCount(head_);
    // The values are not kept; a wrapped range reads them to the end of the data, as a whole
    // read does, and so finds no location.
    double value = 0;
    for (uint32_t k = 0; k < claimed_ && !stream_.shortRead(); ++k) {
        stream_.readValue(value);
    }
    stream_.readValue(head_.trailingValue);
}

const StationaryLocation* StationaryLocationCursor::at(size_t position) {
    if (holds_ && position + 1 == next_) {
        return &current_;
    }
    if (position < next_ || !stream_.isOpen()) {
        return nullptr;
    }
    while (next_ <= position) {
        if (next_ >= claimed_ || stream_.shortRead()) {
            holds_ = false;
            return nullptr;
        }
        StationaryLocation location;
        readStationaryLocation(stream_, head_, location);
        if (stream_.shortRead()) {
            holds_ = false;
            return nullptr;
        }
        current_ = std::move(location);
        holds_ = true;
        ++next_;
    }
    return &current_;
}

size_t StationaryLocationCursor::readToEnd() {
    while (at(next_) != nullptr) {
    }
    return next_;
}

}  // namespace tarvix::binary
