#pragma once

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace rayfold {

// Replaces one file as a whole. The bytes go to a new temporary file beside the target (created
// exclusively, never through a link, hidden and named so that no "*.csv" or "*.bin.idx" pattern
// matches it); commit() closes it and renames it over the target. Until then the target is as
// it was, and a SafeFile that is not committed removes its temporary file. A link at the
// target's name is replaced, never followed; a directory, FIFO, socket or device there is left
// alone and fails open().
class SafeFile {
  public:
    explicit SafeFile(std::string targetPath);
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // Whether the target is already a regular file of its own holding exactly bytes. The look
    // it takes at the target serves the next open(), so that a new file costs no second one.
    bool targetHolds(std::string_view bytes);
    // Whether that look found no file at the target's name.
    bool targetWasMissing() const { return looked_ && looked_->error == ENOENT; }
    // Each step is false once any step has failed; failure() then says why.
    bool open();
    bool write(std::string_view bytes);
    bool commit();

    const std::string& targetPath() const { return target_; }
    // Empty before open() and after commit() or a failure.
    const std::string& temporaryPath() const { return temporary_; }
    // The open temporary file; -1 when there is none.
    int descriptor() const { return fd_; }
    // In plain words: "No space left on device", "is a directory".
    const std::string& failure() const { return failure_; }

  private:
    // What lstat said of the target: error 0 or its errno, and info when 0.
    struct TargetLook {
        int error = 0;
        struct stat info {};
    };
    TargetLook lookAtTarget();
    bool fail(std::string why);
    bool failWithErrno();
    void discard();

    std::string target_;
    std::string temporary_;
    std::string failure_;
    std::optional<TargetLook> looked_;  // taken by targetHolds, not yet used by open
    int fd_ = -1;
};

// Writes bytes as the whole new content of path through a SafeFile, unless path is already a
// regular file of its own holding exactly those bytes (then nothing is written). A new file is
// written unnamed and linked under its name where the file system can. Empty on success, else
// why it failed (path is then unchanged).
std::string replaceFile(const std::string& path, std::string_view bytes);

// A write beyond the file size limit then fails with an error (EFBIG) instead of ending the
// process with SIGXFSZ. Call once where the program starts.
void ignoreFileSizeSignal();

}  // namespace rayfold
