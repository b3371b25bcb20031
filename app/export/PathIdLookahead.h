#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/export/PathIdFile.h"

namespace rayfold {

// Reads the ".p2m" files of a walk's receiver points ahead of the walk, on threads of their own:
// a pair holds one small file per point, and opening thousands of them then overlaps with
// decoding the paths instead of adding to it. With several readers, as many files are open at
// once. At most `depth` reads wait.
class PathIdLookahead {
  public:
    // pathOf: the local 8-bit path of a point's file; the points [first, end) are read in order,
    // among held when given.
    PathIdLookahead(std::function<std::string(uint32_t)> pathOf, uint32_t first, uint32_t end,
                    const tarvix::binary::HeldFiles* held = nullptr, size_t depth = 64,
                    unsigned readers = 1);
    ~PathIdLookahead();
    PathIdLookahead(const PathIdLookahead&) = delete;
    PathIdLookahead& operator=(const PathIdLookahead&) = delete;

    // The read of the point's file, or what reading it threw; path: the file's path. Points are
    // asked for in ascending order; one asked for out of that order is read at once.
    PathIdRead take(uint32_t point, std::string& path);

  private:
    struct Ahead {
        std::string path;
        PathIdRead read;
        std::exception_ptr error;
    };

    void run();

    std::function<std::string(uint32_t)> pathOf_;
    const tarvix::binary::HeldFiles* held_;
    uint32_t nextTaken_;  // the point whose read is at the front of ahead_
    uint32_t nextRead_;   // the next point a reader claims
    uint32_t end_;
    size_t depth_;
    std::mutex mutex_;
    std::condition_variable read_;  // the walk's next point is read
    std::condition_variable room_;  // a reader may read one more
    bool takerWaiting_ = false;
    unsigned readersWaiting_ = 0;
    // The points nextTaken_ to nextRead_ - 1: read, or still being read.
    std::deque<std::optional<Ahead>> ahead_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;  // last: started once the members above exist
};

}  // namespace rayfold
