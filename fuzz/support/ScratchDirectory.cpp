#include "fuzz/support/ScratchDirectory.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
    return fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

bool processIsGone(const std::string& pidText) {
    char* end = nullptr;
    const long pid = std::strtol(pidText.c_str(), &end, 10);
    return pid > 0 && *end == '\0' && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void removeStale(const fs::path& root, const std::string& prefix) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root, error)) {
        const std::string name = entry.path().filename().string();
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
    fs::remove_all(path_, error);
    if (!fs::create_directory(path_, error)) {
        std::fprintf(stderr, "cannot create %s: %s\n", path_.c_str(), error.message().c_str());
        std::abort();
    }
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code error;
    fs::remove_all(path_, error);
}

std::string ScratchDirectory::pathOf(std::string_view name) const {
    return path_ + "/" + std::string(name);
}

void ScratchDirectory::clear() const {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(path_, error)) {
        fs::remove_all(entry.path(), error);
    }
}

void writeWholeFile(const std::string& path, const void* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::abort();
    }
}

}  // namespace rayfold::fuzz
