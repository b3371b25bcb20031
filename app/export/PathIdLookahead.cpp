#include "app/export/PathIdLookahead.h"

#include <utility>

namespace rayfold {

PathIdLookahead::PathIdLookahead(std::function<std::string(uint32_t)> pathOf, uint32_t first,
                                 uint32_t end, const tarvix::binary::HeldFiles* held, size_t depth)
    : pathOf_(std::move(pathOf)),
      held_(held),
      nextTaken_(first),
      end_(end),
      depth_(depth == 0 ? 1 : depth),
      thread_([this, first] { run(first); }) {}

PathIdLookahead::~PathIdLookahead() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void PathIdLookahead::run(uint32_t first) {
    std::unique_lock lock(mutex_);
    for (uint32_t point = first; point < end_; ++point) {
        changed_.wait(lock, [this] { return stopping_ || ready_.size() < depth_; });
        if (stopping_) {
            return;
        }
        lock.unlock();
        Ahead ahead;
        try {
            ahead.path = pathOf_(point);
            ahead.read = readPathIdFile(ahead.path, held_);
        } catch (...) {
            ahead.error = std::current_exception();
        }
        lock.lock();
        ready_.push_back(std::move(ahead));
        changed_.notify_all();
    }
}

PathIdRead PathIdLookahead::take(uint32_t point, std::string& path) {
    std::unique_lock lock(mutex_);
    if (point != nextTaken_ || point >= end_) {
        lock.unlock();
        path = pathOf_(point);
        return readPathIdFile(path, held_);
    }
    changed_.wait(lock, [this] { return !ready_.empty(); });
    Ahead ahead = std::move(ready_.front());
    ready_.pop_front();
    ++nextTaken_;
    lock.unlock();
    changed_.notify_all();
    if (ahead.error) {
        std::rethrow_exception(ahead.error);
    }
    path = std::move(ahead.path);
    return std::move(ahead.read);
}

}  // namespace rayfold
