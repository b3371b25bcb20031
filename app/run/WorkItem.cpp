#include "app/run/WorkItem.h"

#include "app/base/CurrentFailure.h"
#include "app/export/PairExport.h"
#include "app/export/ResultSet.h"
#include "app/output/CsvOutput.h"
#include "app/output/ProgressForm.h"

namespace rayfold {

using tarvix::binary::PathDataReader;
using tarvix::binary::PathFileEntry;

std::unique_ptr<PathDataReader> readerFor(const DirectoryJob& job, const PathFileEntry& entry,
                                          tarvix::binary::Diagnostics& diagnostics) {
    return rayfold::readerFor(job.load, entry, diagnostics);
}

namespace {

void walkItem(WorkItem& item) {
    const DirectoryJob& job = *item.job;
    if (!item.reader) {
        item.reader = readerFor(job, item.entry, item.diagnostics);
        if (!item.reader->isValid()) {
            // The files changed since the first range's reader was built.
            const tarvix::binary::ReadFailure& failure = item.reader->buildFailure();
            item.gate.open();
            item.counted.directoryFailure(
                {failure.file.empty() ? job.directory : failure.file,
                 failure.reason.empty() ? "the pair's files cannot be read" : failure.reason});
            item.written = false;
            return;
        }
        describePair(item.entry, *item.reader);
        // What a reader from the pair's start said before the range, the first range said.
        readHeaderBefore(*item.reader, item.range.first);
    }
    item.gate.open();
    PairExport walk(*item.reader, item.pair, job.inputDirectory,
                    entryFileOf(job.inputDirectory, item.entry), item.counted, item.counts);
    CsvOutput csv(job.outputDirectory, job.sharedNames, item.counted, item.counts);
    ProgressForm watched(csv, item.pairWork->progress, 1);
    item.written = walk.run(watched, item.range.first, item.range.end);
}

}  // namespace

void runItem(WorkItem& item) {
    try {
        walkItem(item);
    } catch (...) {
        // Kept as text, so that done is still set below; otherwise a wait on finished would not
        // end.
        item.failure = currentFailure();
    }
    item.reader.reset();  // its files close as soon as the item is done
    // Comes last: once finished is ready, another thread may read the item.
    item.done.set_value();
}

}  // namespace rayfold
