#include "app/export/PathIdLookahead.h"

#include <utility>

namespace rayfold {

PathIdLookahead::PathIdLookahead(std::function<std::string(uint32_t)> pathOf, uint32_t first,
                                 uint32_t end, const tarvix::binary::HeldFiles* held, size_t depth,
                                 unsigned readers)
    : pathOf_(std::move(pathOf)),
      held_(held),
      nextTaken_(first),
      nextRead_(first),
      end_(end),
      depth_(depth == 0 ? 1 : depth) {
    for (unsigned k = 0; k < (readers == 0 ? 1 : readers); ++k) {
        threads_.emplace_back([this] { run(); });
    }
}

PathIdLookahead::~PathIdLookahead() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    room_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void PathIdLookahead::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        ++readersWaiting_;
        room_.wait(lock,
                   [this] { return stopping_ || nextRead_ >= end_ || ahead_.size() < depth_; });
        --readersWaiting_;
        if (stopping_ || nextRead_ >= end_) {
            return;
        }
        const uint32_t point = nextRead_++;
        ahead_.emplace_back();
        lock.unlock();
        Ahead ahead;
        try {
            ahead.path = pathOf_(point);
            ahead.read = readPathIdFile(ahead.path, held_);
        } catch (...) {
            ahead.error = std::current_exception();
        }
        lock.lock();
        // take pops a point only once it is read: it is still held here.
        ahead_[point - nextTaken_] = std::move(ahead);
        // A wake-up costs about what a read does: only the one the walk waits for gives one.
        if (takerWaiting_ && point == nextTaken_) {
            read_.notify_one();
        }
    }
}

PathIdRead PathIdLookahead::take(uint32_t point, std::string& path) {
    std::unique_lock lock(mutex_);
    if (point != nextTaken_ || point >= end_) {
        lock.unlock();
        path = pathOf_(point);
        return readPathIdFile(path, held_);
    }
    takerWaiting_ = true;
    read_.wait(lock, [this] { return !ahead_.empty() && ahead_.front().has_value(); });
    takerWaiting_ = false;
    Ahead ahead = std::move(*ahead_.front());
    ahead_.pop_front();
    ++nextTaken_;
    // One reader reads each file as the walk takes one, as the walk works on its point: so a
    // split pair keeps its fewest descriptors open (its path files and a few). Several readers
    // are woken once half their room is free: a wake-up costs about what a read does.
    const bool wake = readersWaiting_ > 0 && (threads_.size() == 1 || ahead_.size() <= depth_ / 2);
    lock.unlock();
    if (wake) {
        room_.notify_all();
    }
    if (ahead.error) {
        std::rethrow_exception(ahead.error);
    }
    path = std::move(ahead.path);
    return std::move(ahead.read);
}

}  // namespace rayfold
