#pragma once

#include <cstdint>
#include <string>

#include <rayfold/binary/BinaryStream.h>
#include <rayfold/binary/Locations.h>

namespace tarvix::binary {

class Diagnostics;
class HeldFiles;

// Reads a stationary locations file forward, one location at a time, so that walking a set of
// any size holds a single location. Reads and reports as the whole-file reader does: the same
// locations, the same diagnostics, and no location past the point where the file is cut short.
class StationaryLocationCursor {
  public:
    // Opens path (among held when given) and reads up to the first location; diagnostics go to
    // sink.
    StationaryLocationCursor(const std::string& path, Diagnostics& sink,
                             const HeldFiles* held = nullptr);

    // The stream, open or not (with its failureReason) after opening.
    const BinaryStream& stream() const { return stream_; }
    // The fields before the values.
    const StationaryLocations& head() const { return head_; }
    // Closes the file: no location is read after.
    void close() { stream_.close(); }
    // Reads every location left; returns the number of locations the file holds in all.
    size_t readToEnd();

    // The location at position (0 = the set's startPoint): read forward up to it; null past the
    // last location the file holds, or when position lies behind the one last returned.
    const StationaryLocation* at(size_t position);

  private:
    BinaryStream stream_;
    StationaryLocations head_;
    uint32_t claimed_ = 0;  // locations the range claims
    size_t next_ = 0;       // position of the next location in the stream
    bool holds_ = false;    // current_ is the location at next_ - 1
    StationaryLocation current_;
};

}  // namespace tarvix::binary
