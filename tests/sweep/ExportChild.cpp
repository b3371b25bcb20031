/*
 * Runs one export in a forked child whose standard output and error share one pipe, and gathers
 * the result in an ExportOutcome. runExport takes the steps in the order they need: it polls the
 * pipe, checks the deadline, reads, and calls finish once either check ends the run. Both bounds
 * are enforced from the parent by killing the child, which finish then still has to reap; peak
 * memory is only recorded here.
 */
#include "sweep/ExportChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <stdexcept>

#include <QString>
#include <QStringList>

#include "app/cli/RunLoop.h"

namespace rayfold::sweep {

namespace {

constexpr size_t kKeptOutputBytes = 64 * 1024;

[[noreturn]] void runChild(const std::string& directory, int out) {
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    ::close(out);
    int status = 1;
    try {
        status =
            rayfold::runProgram({QStringLiteral("rayfold"), QString::fromStdString(directory)});
    } catch (const std::exception& error) {
        std::cout << "\nError: " << error.what() << std::endl;
    }
    std::cout.flush();
    // exit, not _exit: the leak checker runs at exit.
    std::exit(status);
}

}  // namespace

double monotonicSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

bool ExportOutcome::sanitizerReport() const {
    return output.find("Sanitizer") != std::string::npos ||
           output.find("runtime error:") != std::string::npos;
}

ExportChild::ExportChild(const std::string& directory, const Limits& limits) : limits_(limits) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // Text still buffered at this point would be copied into the child by fork and written a
    // second time, into the pipe, when the child flushes.
    std::cout.flush();
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        ::close(ends[0]);
        runChild(directory, ends[1]);
    }
    ::close(ends[1]);
    // The parent's copy of the write end is closed by now; were it still open, read would never
    // report end of file.
    pipe_ = ends[0];
    deadline_ = monotonicSeconds() + limits.seconds;
}

ExportChild::~ExportChild() {
    if (pid_ > 0) {
        kill();
        ::waitpid(pid_, nullptr, 0);
    }
    if (pipe_ >= 0) {
        ::close(pipe_);
    }
}

void ExportChild::kill() {
    ::kill(pid_, SIGKILL);
}

bool ExportChild::readSome() {
    char buffer[16384];
    const ssize_t got = ::read(pipe_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) {
        return true;
    }
    if (got <= 0) {
        return false;
    }
    outcome_.outputBytes += static_cast<size_t>(got);
    // Bytes past the kept amount are counted but dropped: with 60000 kept, a read of 16384 adds
    // 5536 to reach 65536.
    if (outcome_.output.size() < kKeptOutputBytes) {
        outcome_.output.append(
            buffer, std::min(static_cast<size_t>(got), kKeptOutputBytes - outcome_.output.size()));
    }
    if (outcome_.outputBytes > limits_.outputBytes) {
        outcome_.outputCut = true;
        kill();
        return false;
    }
    return true;
}

bool ExportChild::enforceDeadline() {
    if (monotonicSeconds() < deadline_) {
        return false;
    }
    outcome_.timedOut = true;
    kill();
    return true;
}

ExportOutcome ExportChild::finish() {
    int status = 0;
    rusage usage{};
    while (::wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // Once reaped, the process id may be reused, so the destructor must neither kill it nor wait
    // for it.
    pid_ = -1;
    outcome_.peakKiB = usage.ru_maxrss;
    if (WIFEXITED(status)) {
        outcome_.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome_.signal = WTERMSIG(status);
    }
    return outcome_;
}

ExportOutcome runExport(const std::string& directory, const Limits& limits) {
    ExportChild child(directory, limits);
    while (true) {
        // The 200 ms timeout brings a silent child back to the deadline check; revents then stays
        // 0 and the read, which would block, is skipped.
        pollfd entry{child.descriptor(), POLLIN, 0};
        ::poll(&entry, 1, 200);
        if (child.enforceDeadline() || (entry.revents != 0 && !child.readSome())) {
            break;
        }
    }
    return child.finish();
}

}  // namespace rayfold::sweep
