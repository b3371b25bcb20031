#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include <rayfold/binary/GzipReader.h>

namespace tarvix::binary {

// The gzip files that passed their check, kept for the other streams of the same files: a
// file's check inflates it whole, and every reader of a pair opens every file of the pair. A
// file is the same while its path, size and modification time are; the access points kept
// follow how it was checked. Checks without windows (a few bytes a member) are kept for as long
// as the object; checks with windows (about 3 % of the file's data) only while a WindowsKept of
// the file lives, so that memory stays bounded by the pairs being read. Any thread.
class GzipChecks {
  public:
    struct Key {
        std::string path;
        uint64_t size = 0;
        int64_t modifiedTime = 0;
        bool windows = false;
        bool operator<(const Key& other) const {
            return std::tie(path, size, modifiedTime, windows) <
                   std::tie(other.path, other.size, other.modifiedTime, other.windows);
        }
    };

    // Keeps the checks with windows of some files while it lives; forgets them after.
    class WindowsKept {
      public:
        WindowsKept(GzipChecks& checks, std::vector<std::string> paths);
        ~WindowsKept();
        WindowsKept(const WindowsKept&) = delete;
        WindowsKept& operator=(const WindowsKept&) = delete;

      private:
        GzipChecks& checks_;
        std::vector<std::string> paths_;
    };

    // Null when no stream has checked the file so, or its check is not kept.
    std::shared_ptr<const GzipReader::Index> find(const Key& key) const;
    void store(const Key& key, GzipReader::Index index);

  private:
    mutable std::mutex mutex_;
    std::map<Key, std::shared_ptr<const GzipReader::Index>> checked_;
    std::map<std::string, size_t> windowsKept_;  // path -> WindowsKept that name it
};

}  // namespace tarvix::binary
