/*
 * Gives a process its own scratch directory, with whole-file reads and writes to go with it. The
 * constructor picks a root, deletes what dead processes left there, makes a fresh directory named
 * after its PID and opens the listing handle. names() rewinds and reads that one handle, so two
 * threads must not list through the same object at once; clear() passes the listing to remove().
 */
#include "fuzz/support/ScratchDirectory.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace rayfold::fuzz {

namespace {

namespace fs = std::filesystem;

// Scratch directories are named rayfold-fuzz-TARGET-PID, under RAYFOLD_FUZZ_SCRATCH when it is
// set (fuzz/run.sh gives each run its own), else on tmpfs when the machine has one.
fs::path scratchRoot() {
    std::error_code error;
    if (const char* root = std::getenv("RAYFOLD_FUZZ_SCRATCH"); root != nullptr && *root != '\0') {
        return fs::path(root);
    }
    // The error_code overload answers false on failure, so a machine without /dev/shm falls
    // through to the system's temporary directory.
    return fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

// Signal 0 delivers nothing and only tests the PID. ESRCH alone counts as gone, since EPERM means
// that the process lives under another user. The whole text must be a positive number: "12x" and
// "" give false, and 0 or a negative value, which kill takes for process groups, never reaches it.
bool processIsGone(const std::string& pidText) {
    char* end = nullptr;
    const long pid = std::strtol(pidText.c_str(), &end, 10);
    return pid > 0 && *end == '\0' && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void removeStale(const fs::path& root, const std::string& prefix) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root, error)) {
        const std::string name = entry.path().filename().string();
        // The rest of the name must be a bare PID. For target "csv", "rayfold-fuzz-csv-export-41"
        // has the prefix too, but "export-41" is no number, so the other target's directory stays.
        if (name.rfind(prefix, 0) == 0 && processIsGone(name.substr(prefix.size()))) {
            fs::remove_all(entry.path(), error);
        }
    }
}

}  // namespace

ScratchDirectory::ScratchDirectory(std::string_view target) {
    const fs::path root = scratchRoot();
    const std::string prefix = "rayfold-fuzz-" + std::string(target) + "-";
    removeStale(root, prefix);
    path_ = (root / (prefix + std::to_string(::getpid()))).string();
    std::error_code error;
    // removeStale spares a directory with our own PID, as this process is alive, yet an earlier
    // process may have left one under the same number. create_directory returns false for a
    // directory that exists, so it has to go first.
    fs::remove_all(path_, error);
    if (!fs::create_directory(path_, error)) {
        std::fprintf(stderr, "cannot create %s: %s\n", path_.c_str(), error.message().c_str());
        std::abort();
    }
    // Canonical, as the export names the files it reads from the directory.
    if (const fs::path canonical = fs::canonical(path_, error); !error) {
        path_ = canonical.string();
    }
    listing_.reset(::opendir(path_.c_str()));
    if (listing_ == nullptr) {
        std::fprintf(stderr, "cannot list %s: %s\n", path_.c_str(), std::strerror(errno));
        std::abort();
    }
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, error);
}

std::string ScratchDirectory::pathOf(std::string_view name) const {
    std::string path;
    path.reserve(path_.size() + 1 + name.size());
    return path.append(path_).append(1, '/').append(name);
}

std::set<std::string> ScratchDirectory::names() const {
    std::set<std::string> names;
    ::rewinddir(listing_.get());
    while (const dirent* entry = ::readdir(listing_.get())) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            // The set copies the name, because the entry readdir returns may be overwritten by the
            // next call.
            names.insert(entry->d_name);
        }
    }
    return names;
}

void ScratchDirectory::clear() const {
    // names() has finished reading before the first entry is removed, so the directory does not
    // change under its own listing.
    remove(names());
}

void ScratchDirectory::remove(const std::set<std::string>& names) const {
    std::string path = path_ + '/';
    const size_t directoryLength = path.size();
    for (const std::string& name : names) {
        // Straight unlink: a path object and a status per entry cost more than the export of
        // a small input. Only a folder (a target's own, or an input's) goes the long way.
        path.resize(directoryLength);
        path += name;
        if (::unlink(path.c_str()) != 0) {
            // A name that no longer exists also lands here; remove_all finds nothing and reports
            // no error.
            std::error_code error;
            fs::remove_all(path, error);
        }
    }
}

void writeWholeFile(const std::string& path, const void* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const auto* bytes = static_cast<const char*>(data);
    size_t written = 0;
    while (fd >= 0 && written < size) {
        // write may take only part of the bytes, so the loop goes on from where it stopped. Size 0
        // skips the loop and leaves an empty file.
        const ssize_t step = ::write(fd, bytes + written, size - written);
        if (step <= 0) {
            break;
        }
        written += static_cast<size_t>(step);
    }
    // close is reached only after a full write, and its result counts because some file systems
    // report a write error only then.
    if (fd < 0 || written != size || ::close(fd) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::abort();
    }
}

std::string readWholeFile(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return bytes;
    }
    char piece[1 << 14];
    ssize_t got = 0;
    while ((got = ::read(fd, piece, sizeof piece)) > 0) {
        bytes.append(piece, static_cast<size_t>(got));
    }
    ::close(fd);
    // A read error midway drops the part already collected, so a caller never gets half a file.
    return got < 0 ? std::string() : bytes;
}

}  // namespace rayfold::fuzz
