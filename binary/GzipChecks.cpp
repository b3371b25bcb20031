/*
 * Shares finished gzip checks between streams under one mutex. A stream looks its file up with
 * find and, after checking it itself, hands the result to store; WindowsKept objects count, by
 * path, who still wants the checks with windows.
 */
#include <rayfold/binary/GzipChecks.h>

namespace tarvix::binary {

std::shared_ptr<const GzipReader::Index> GzipChecks::find(const Key& key) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = checked_.find(key);
    return found == checked_.end() ? nullptr : found->second;
}

void GzipChecks::store(const Key& key, GzipReader::Index index) {
    if (key.windows) {
        const std::lock_guard<std::mutex> lock(mutex_);
        // A first look, which spares building an entry that nobody would keep.
        if (!windowsKept_.contains(key.path)) {
            return;
        }
    }
    auto kept = std::make_shared<const GzipReader::Index>(std::move(index));
    const std::lock_guard<std::mutex> lock(mutex_);
    // Asked again because the last WindowsKept of the path may have gone while the lock was free.
    // When two streams checked the same file, emplace keeps the first result.
    if (!key.windows || windowsKept_.contains(key.path)) {
        checked_.emplace(key, std::move(kept));
    }
}

GzipChecks::WindowsKept::WindowsKept(GzipChecks& checks, std::vector<std::string> paths)
    : checks_(checks), paths_(std::move(paths)) {
    const std::lock_guard<std::mutex> lock(checks_.mutex_);
    for (const std::string& path : paths_) {
        ++checks_.windowsKept_[path];
    }
}

GzipChecks::WindowsKept::~WindowsKept() {
    const std::lock_guard<std::mutex> lock(checks_.mutex_);
    for (const std::string& path : paths_) {
        const auto kept = checks_.windowsKept_.find(path);
        if (kept == checks_.windowsKept_.end() || --kept->second > 0) {
            continue;
        }
        checks_.windowsKept_.erase(kept);
        std::erase_if(checks_.checked_, [&](const auto& entry) {
            return entry.first.windows && entry.first.path == path;
        });
    }
}

}  // namespace tarvix::binary
