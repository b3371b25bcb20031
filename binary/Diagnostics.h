#pragma once

#include <string>
#include <vector>

namespace tarvix::binary {

enum class DiagnosticKind { Note, Warning, Error };

// Who reported it: the reader object building its cache of a pair (the progress and failure
// messages of the build), or the reader of one file remarking on that file's content ("Legacy
// paths file...", "ERROR GeoPoint >> bad point type").
enum class DiagnosticSource { CacheBuild, FileReader };

struct Diagnostic {
    DiagnosticKind kind = DiagnosticKind::Note;
    DiagnosticSource source = DiagnosticSource::FileReader;
    std::string file;    // the file it concerns, local 8-bit as opened; empty when none
    std::string text;    // the line as standard output shows it, without line feed
    std::string reason;  // of a failure that ended a cache build: why, in plain words
};

// Where readers report what they find. A sink handed to a reader must outlive it: the files of a
// pair stay open and are read on demand, so diagnostics arrive during queries too.
class Diagnostics {
  public:
    virtual ~Diagnostics() = default;
    virtual void report(const Diagnostic& diagnostic) = 0;
    // False when every report from source would be dropped: the reader then spares itself
    // making them (a cache build's progress messages cost more than the rest of the build).
    virtual bool takes(DiagnosticSource source) const {
        (void)source;
        return true;
    }
};

// Prints each text as one line on standard output, flushed at once so that it keeps its place
// among the program's other lines. The sink every reader uses unless given another.
Diagnostics& standardOutputDiagnostics();

// Drops everything.
Diagnostics& discardedDiagnostics();

// Keeps every diagnostic, in the order reported.
class DiagnosticLog : public Diagnostics {
  public:
    void report(const Diagnostic& diagnostic) override { entries_.push_back(diagnostic); }
    const std::vector<Diagnostic>& entries() const { return entries_; }
    void clear() { entries_.clear(); }

  private:
    std::vector<Diagnostic> entries_;
};

}  // namespace tarvix::binary
