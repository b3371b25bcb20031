#include "app/output/SafeFile.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rayfold {

namespace {

constexpr int kNameAttempts = 64;
// Leaves room within NAME_MAX for the dot, the random part and ".tmp".
constexpr size_t kMaxBaseLength = 200;

// Why a name that is neither a regular file nor a link cannot be replaced, or empty.
std::string blockingKind(const std::string& path, int& error) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        error = errno == ENOENT ? 0 : errno;
        return {};
    }
    error = 0;
    if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) {
        return {};
    }
    if (S_ISDIR(info.st_mode)) {
        return "is a directory";
    }
    if (S_ISFIFO(info.st_mode)) {
        return "is a FIFO";
    }
    if (S_ISSOCK(info.st_mode)) {
        return "is a socket";
    }
    return "is a device";
}

// "DIR/.NAME.ab12cd.tmp": hidden, and ending in ".tmp" so that it matches no pattern of results.
std::string temporaryName(const std::string& target) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const size_t slash = target.rfind('/');
    const size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
    std::string name =
        target.substr(0, baseStart) + '.' + target.substr(baseStart, kMaxBaseLength) + '.';
    for (int k = 0; k < 6; ++k) {
        name += kChars[random() % (sizeof kChars - 1)];
    }
    return name + ".tmp";
}

// The name is a regular file of its own (not a link, no other name) that holds exactly bytes:
// rewriting it would change nothing, and renaming over a file whose data is still being flushed
// makes the file system wait, which is what re-running an export over its own files does.
bool holdsExactly(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
                static_cast<uint64_t>(info.st_size) == bytes.size();
    std::string held(same ? bytes.size() : 0, '\0');
    size_t done = 0;
    while (same && done < held.size()) {
        const ssize_t n = ::read(fd, held.data() + done, held.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        same = n > 0;
        done += same ? static_cast<size_t>(n) : 0;
    }
    ::close(fd);
    return same && held == bytes;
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

bool SafeFile::open() {
    if (!failure_.empty() || fd_ >= 0) {
        return false;
    }
    int error = 0;
    const std::string kind = blockingKind(target_, error);
    if (!kind.empty()) {
        return fail(kind);
    }
    if (error != 0) {
        return fail(std::strerror(error));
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
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n < 0 ? failWithErrno() : fail("nothing written");
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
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

std::string replaceFile(const std::string& path, std::string_view bytes) {
    if (holdsExactly(path, bytes)) {
        return {};
    }
    SafeFile file(path);
    if (file.open() && file.write(bytes) && file.commit()) {
        return {};
    }
    return file.failure();
}

void ignoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace rayfold
