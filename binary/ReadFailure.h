#pragma once

#include <string>

namespace tarvix::binary {

// Where reading failed because of the data: the file as it was opened and the reason in plain
// words ("cut short: 4,000 of 5,236 bytes", "path list of point 12 runs into point 13"). Both
// empty when nothing failed, or when what failed was the request rather than a file.
struct ReadFailure {
    std::string file;
    std::string reason;
};

}  // namespace tarvix::binary
