#include <rayfold/binary/GzipChecks.h>

namespace tarvix::binary {

std::shared_ptr<const GzipReader::Index> GzipChecks::find(const Key& key) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = checked_.find(key);
    return found == checked_.end() ? nullptr : found->second;
}

void GzipChecks::store(const Key& key, GzipReader::Index index) {
    auto kept = std::make_shared<const GzipReader::Index>(std::move(index));
    const std::lock_guard<std::mutex> lock(mutex_);
    checked_.emplace(key, std::move(kept));
}

}  // namespace tarvix::binary
