#pragma once

#include <sys/types.h>

#include <string>

namespace rayfold::sweep {

// Bounds of one export.
struct Limits {
    int seconds = 20;
    size_t outputBytes = 1 << 20;
    long memoryKiB = 512 * 1024;  // peak resident size
};

// What the export of one directory did.
struct ExportOutcome {
    int status = -1;         // exit status; -1 when it did not exit
    int signal = 0;          // the signal that ended it
    bool timedOut = false;   // killed at the time bound
    bool outputCut = false;  // killed at the output bound
    size_t outputBytes = 0;  // standard output and error together
    long peakKiB = 0;        // peak resident size
    std::string output;      // the first 64 KiB of it
    bool sanitizerReport() const;
};

// One export of `directory`, run as the program runs it (the run loop in-process), in a forked
// child so that a hang, a crash or runaway output ends only that run. start() returns at once;
// the caller polls the descriptor and calls readSome() until it returns false, then finish().
class ExportChild {
  public:
    ExportChild(const std::string& directory, const Limits& limits);
    ~ExportChild();
    ExportChild(const ExportChild&) = delete;
    ExportChild& operator=(const ExportChild&) = delete;

    int descriptor() const { return pipe_; }
    // Reads what the child wrote; false once it closed its end or was killed.
    bool readSome();
    // Kills the child when it is past its time bound; true if it did.
    bool enforceDeadline();
    ExportOutcome finish();

  private:
    void kill();

    pid_t pid_ = -1;
    int pipe_ = -1;
    Limits limits_;
    double deadline_ = 0;
    ExportOutcome outcome_;
};

// Seconds on a monotonic clock.
double monotonicSeconds();

// Runs one export to its end.
ExportOutcome runExport(const std::string& directory, const Limits& limits);

}  // namespace rayfold::sweep
