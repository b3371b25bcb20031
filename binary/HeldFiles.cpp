/*
 * Holds whole files as bytes in one map sorted by path, and opens a stream on those bytes or on
 * disk. The sorting is what lets a folder be listed by a range scan.
 */
#include <rayfold/binary/HeldFiles.h>

#include <cerrno>
#include <cstring>

#include <rayfold/binary/BinaryStream.h>

namespace tarvix::binary {

void HeldFiles::add(std::string path, std::vector<uint8_t> bytes) {
    files_.insert_or_assign(std::move(path), std::move(bytes));
}

const std::vector<uint8_t>* HeldFiles::find(const std::string& path) const {
    const auto found = files_.find(path);
    return found == files_.end() ? nullptr : &found->second;
}

std::vector<std::string> HeldFiles::namesIn(const std::string& folder) const {
    const std::string prefix = folder + "/";
    std::vector<std::string> names;
    // Paths with one prefix lie side by side in the sorted map, so the scan starts at the first
    // and stops past the last. With "/r/a" and "/r/s/b" held, "/r" gives only "a".
    for (auto it = files_.lower_bound(prefix); it != files_.end(); ++it) {
        const std::string& path = it->first;
        if (path.compare(0, prefix.size(), prefix) != 0) {
            break;
        }
        if (path.find('/', prefix.size()) == std::string::npos) {
            names.push_back(path.substr(prefix.size()));
        }
    }
    return names;
}

void openForReading(BinaryStream& stream, const std::string& path, const HeldFiles* held) {
    if (held == nullptr) {
        stream.open(path, BinaryStream::Read, false);
    } else if (const std::vector<uint8_t>* bytes = held->find(path)) {
        stream.openMemory(*bytes, path);
    } else {
        stream.failOpen(path, std::strerror(ENOENT));
    }
}

}  // namespace tarvix::binary
