#pragma once

#include <cstdint>
#include <vector>

#include "app/base/DirectoryReport.h"

namespace rayfold {

// What became of every directory of a run, in the order given.
struct RunReport {
    std::vector<DirectoryReport> directories;
    // An unexpected failure (out of memory) ended the run early; the directories after the one
    // it hit have no entry.
    bool stoppedEarly = false;
    // The part of the work the run did: shardIndex of shardCount (1 of 1: all of it).
    uint32_t shardIndex = 1;
    uint32_t shardCount = 1;

    // 0 when every directory wrote everything it should (warnings aside), 1 otherwise.
    int exitStatus() const {
        if (stoppedEarly) {
            return 1;
        }
        for (const DirectoryReport& directory : directories) {
            if (!directory.complete()) {
                return 1;
            }
        }
        return 0;
    }
};

}  // namespace rayfold
