#include "app/output/SafeFile.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <rayfold/binary/RegularFile.h>

namespace rayfold {

namespace {

constexpr int kNameAttempts = 64;
// Leaves room within NAME_MAX for the dot, the random part and ".tmp".
constexpr size_t kMaxBaseLength = 200;

// Where the file's own name starts in path: after its last slash.
size_t nameStart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// "DIR/.NAME.ab12cd.tmp": hidden, and ending in ".tmp" so that it matches no pattern of results.
std::string temporaryName(const std::string& target) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const size_t baseStart = nameStart(target);
    constexpr size_t kRandomLength = 6;
    std::string name;
    // One allocation: a name is made for every file an export writes.
    name.reserve(target.size() + kRandomLength + 6);
    name.append(target, 0, baseStart).append(1, '.');
    name.append(target, baseStart, kMaxBaseLength).append(1, '.');
    for (size_t k = 0; k < kRandomLength; ++k) {
        name += kChars[random() % (sizeof kChars - 1)];
    }
    return name.append(".tmp");
}

// Writes all of bytes; empty, else why not.
std::string writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n < 0 ? std::strerror(errno) : "nothing written";
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

// The folder a path names its file in.
std::string directoryOf(const std::string& path) {
    const size_t start = nameStart(path);
    if (start == 0) {
        return ".";
    }
    return start == 1 ? "/" : path.substr(0, start - 1);
}

// Makes path, a name that was free, a file holding bytes: written unnamed in its folder, then
// linked under the name, so that no one sees it part-written and no temporary name is made.
// That changes the folder once instead of twice (create, rename), and writers of many files in
// one folder wait for each other's changes. Empty when written, else why not; nullopt when the
// file system cannot make unnamed files (a network one), or the name was taken meanwhile: then
// the named temporary file does it.
std::optional<std::string> createWhole(const std::string& path, std::string_view bytes) {
    tarvix::binary::FileDescriptor file(
        ::open(directoryOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (!file.isOpen()) {
        return std::nullopt;
    }
    if (std::string why = writeAll(file.get(), bytes); !why.empty()) {
        return why;
    }
    // Linking a descriptor by its own path needs no privilege, unlike AT_EMPTY_PATH.
    const std::string self = "/proc/self/fd/" + std::to_string(file.get());
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        return std::nullopt;
    }
    if (::close(file.release()) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        return std::strerror(error);
    }
    return std::string();
}

// Whether the open file holds exactly bytes.
bool readsAs(int fd, std::string_view bytes) {
    std::string held(bytes.size(), '\0');
    size_t done = 0;
    while (done < held.size()) {
        const ssize_t n = ::read(fd, held.data() + done, held.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return held == bytes;
}

}  // namespace

SafeFile::SafeFile(std::string targetPath) : target_(std::move(targetPath)) {}

SafeFile::~SafeFile() {
    discard();
}

bool SafeFile::fail(std::string why) {
    if (failure_.empty()) {
        failure_ = std::move(why);
    }
    discard();
    return false;
}

bool SafeFile::failWithErrno() {
    return fail(std::strerror(errno));
}

void SafeFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

SafeFile::TargetLook SafeFile::lookAtTarget() {
    if (looked_) {
        return *std::exchange(looked_, std::nullopt);
    }
    TargetLook look;
    look.error = ::lstat(target_.c_str(), &look.info) == 0 ? 0 : errno;
    return look;
}

// A regular file of its own (not a link, no other name) that holds exactly bytes: rewriting it
// would change nothing, and renaming over a file whose data is still being flushed makes the
// file system wait, which is what re-running an export over its own files does.
bool SafeFile::targetHolds(std::string_view bytes) {
    looked_ = lookAtTarget();
    const struct stat& info = looked_->info;
    if (looked_->error != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1 ||
        static_cast<uint64_t>(info.st_size) != bytes.size()) {
        return false;
    }
    const tarvix::binary::OpenedForReading opened =
        tarvix::binary::openForReading(target_, O_NOFOLLOW);
    return opened.isRegular() && opened.info.st_nlink == 1 &&
           static_cast<uint64_t>(opened.info.st_size) == bytes.size() &&
           readsAs(opened.file.get(), bytes);
}

bool SafeFile::open() {
    if (!failure_.empty() || fd_ >= 0) {
        return false;
    }
    // Only a regular file or a link may be replaced.
    const TargetLook look = lookAtTarget();
    if (look.error == 0) {
        if (const char* kind = tarvix::binary::unfitKind(look.info.st_mode)) {
            return fail(kind);
        }
    } else if (look.error != ENOENT) {
        return fail(std::strerror(look.error));
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = temporaryName(target_);
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temporary_ = std::move(name);
            return true;
        }
        if (errno != EEXIST) {
            return failWithErrno();
        }
    }
    return fail("no unused temporary file name");
}

bool SafeFile::write(std::string_view bytes) {
    if (fd_ < 0) {
        return fail("not open");
    }
    std::string why = writeAll(fd_, bytes);
    return why.empty() || fail(std::move(why));
}

bool SafeFile::commit() {
    if (fd_ < 0) {
        return fail("not open");
    }
    const int fd = std::exchange(fd_, -1);
    // A delayed write error (a full disk on a network file system) shows only here.
    if (::close(fd) != 0) {
        return failWithErrno();
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        return failWithErrno();
    }
    temporary_.clear();
    return true;
}

namespace {

std::string writeThrough(SafeFile& file, std::string_view bytes) {
    if (file.open() && file.write(bytes) && file.commit()) {
        return {};
    }
    return file.failure();
}

}  // namespace

std::string replaceFile(const std::string& path, std::string_view bytes) {
    SafeFile file(path);
    if (file.targetHolds(bytes)) {
        return {};
    }
    if (!file.targetWasMissing()) {
        return writeThrough(file, bytes);
    }
    if (std::optional<std::string> why = createWhole(path, bytes)) {
        return *why;
    }
    SafeFile named(path);  // looks again: the name may have been taken meanwhile
    return writeThrough(named, bytes);
}

void ignoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace rayfold
