#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "app/export/PathIdFile.h"
#include "app/export/PathRecords.h"
#include "app/output/OutputForm.h"
#include <rayfold/binary/ReceiverLocationWalk.h>

namespace tarvix::binary {
class Diagnostics;
class DirectoryLoad;
class PathDataReader;
struct PathFileEntry;
}  // namespace tarvix::binary

namespace rayfold {

class PathIdLookahead;
class RunMessages;
struct DirectoryReport;

// What the index says of an entry's pair: its set ids, transmitter point and kind.
PairDescription describeEntry(const tarvix::binary::PathFileEntry& entry);
// Why a pair's walk cannot start from the entry: its kind is no kind of path results (the
// reader passes such an entry over, but the walk would name the ".p2m" files by it). Empty
// when it can.
std::string pathKindFault(const tarvix::binary::PathFileEntry& entry);
// The reader of the entry's pair over its directory's load, telling diagnostics what it reads:
// the one place the walks build their readers. Throws nothing but std::bad_alloc.
std::unique_ptr<tarvix::binary::PathDataReader> readerFor(
    const std::shared_ptr<const tarvix::binary::DirectoryLoad>& load,
    const tarvix::binary::PathFileEntry& entry, tarvix::binary::Diagnostics& diagnostics,
    tarvix::binary::ReadPattern pathReads = tarvix::binary::ReadPattern::Forward);
// Tells, on standard error and counted as a warning, that the index lists the entry with a path
// type no reader takes (neither s, t nor m), so that its points are not exported: "passes over
// FILE: path entry type 'z' is not one rayfold reads". Tells nothing of other entries.
void tellPassedOver(const tarvix::binary::PathFileEntry& entry, const std::string& indexFile,
                    RunMessages& messages, DirectoryReport& report);
// Reads what a reader walking the pair from its first point has read by `point`: the header of
// the file holding it, unless the point is that file's first. A reader built for a range that
// starts inside a file does so with its messages off, so that it says (of a file in the older
// layout) only what one walking from the start says there.
void readHeaderBefore(tarvix::binary::PathDataReader& reader, uint32_t point);
// What an output form is told of it: the same and the counts its reader gives.
PairDescription describePair(const tarvix::binary::PathFileEntry& entry,
                             tarvix::binary::PathDataReader& reader);

// One pair's walk, independent of the output form: for each receiver point its ".p2m" entries,
// then every transmitter element, receiver element and instance whose records assemble, fed to
// the form. A failure that is a fact of the point (its path list cannot be read, its path counts
// differ) is said once and skips the point's other combinations; other failures skip their
// combination alone. Each skip is counted in the report.
class PairExport {
  public:
    // canonicalDirectory: where the ".p2m" files are; fallbackPathFile: the file reasons name
    // when the reader cannot tell which of the pair's files holds a point.
    PairExport(tarvix::binary::PathDataReader& reader, const PairDescription& pair,
               QString canonicalDirectory, std::string fallbackPathFile, RunMessages& messages,
               DirectoryReport& report);

    // Threads that read the points' ".p2m" files ahead of the walk (1 unless set): each holds
    // one such file open at a time.
    void readAheadOn(unsigned threads) { lookaheadReaders_ = threads; }

    // False when the form could not write something; the walk goes on regardless.
    bool run(OutputForm& form);
    // The same over the receiver points [first, end) alone; the pair is counted in the report by
    // the range that starts at point 0.
    bool run(OutputForm& form, uint32_t first, uint32_t end);

  private:
    QString pathIdFileName(uint32_t point) const;
    // fileRead: whether the point's ".p2m" file was read.
    std::vector<PathIdEntry> pathIdsOf(uint32_t point, PointSources& sources, bool& fileRead);
    std::string pathResultsOf(uint32_t point) const;
    // The pair's counts, capped by those of the file holding the point.
    ElementCounts heldCounts(uint32_t point) const;
    bool exportPoint(uint32_t point, OutputForm& form);
    // A point without paths to a form that wants its empty combinations.
    bool tellEmptyPoint(uint32_t point, const ElementCounts& held, bool idsRead, OutputForm& form);
    // False (and the rest of the point skipped) after a fault of the point.
    bool exportCombination(const Combination& combination, bool firstOfPoint,
                           const std::vector<PathIdEntry>& ids, const PointSources& sources,
                           OutputForm& form, bool& written);

    tarvix::binary::PathDataReader& reader_;
    PairDescription pair_;
    QString directory_;
    std::string fallbackPathFile_;
    RunMessages& messages_;
    DirectoryReport& report_;
    std::vector<PathRecord> records_;       // reused for every combination
    PathIdLookahead* lookahead_ = nullptr;  // while run walks
    unsigned lookaheadReaders_ = 1;
    tarvix::binary::ReceiverLocationWalk receiverLocations_;
};

}  // namespace rayfold
