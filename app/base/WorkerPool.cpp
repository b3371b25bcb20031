/*
 * Runs queued tasks on a fixed number of threads: run() adds at the back and work() takes from the
 * front, both under mutex_. The destructor sets stopping_, wakes the threads and joins them.
 */
#include "app/base/WorkerPool.h"

#include <utility>

namespace rayfold {

WorkerPool::WorkerPool(unsigned workers) {
    for (unsigned k = 0; k < workers; ++k) {
        threads_.emplace_back([this] { work(); });
    }
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void WorkerPool::run(std::function<void()> task) {
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void WorkerPool::work() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            // Only an empty queue ends a thread, so tasks still waiting when stopping_ is set are
            // run first.
            if (tasks_.empty()) {
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Runs outside the lock, so that other threads can take and add tasks meanwhile.
        task();
    }
}

}  // namespace rayfold
