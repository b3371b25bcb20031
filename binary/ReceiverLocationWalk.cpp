#include <rayfold/binary/ReceiverLocationWalk.h>

#include <rayfold/binary/BinaryOutputFileWrapper.h>
#include <rayfold/binary/Diagnostics.h>

namespace tarvix::binary {

const StationaryLocation* ReceiverLocationWalk::locationOfPoint(uint32_t point) {
    const StationaryLocationSet* set = wrapper_.stationarySetOfPoint(point);
    if (set == nullptr) {
        return nullptr;
    }
    const size_t position = point - set->startPoint;
    // What the build found cut short stays so, whatever the file holds now.
    if (position >= set->locationCount) {
        return nullptr;
    }
    if (set != set_ || !cursor_ || position < lastPosition_) {
        // The build reported the file already; reading it again says nothing.
        cursor_.emplace(set->path, discardedDiagnostics(), wrapper_.heldFiles());
        set_ = set;
    }
    lastPosition_ = position;
    return cursor_->at(position);
}

}  // namespace tarvix::binary
