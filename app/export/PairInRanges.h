#pragma once

#include <string>

#include "app/export/CsvExport.h"

class QString;

namespace tarvix::binary {
struct PathFileEntry;
}

namespace rayfold {

class DirectoryMessages;
struct ResultSet;
struct DirectoryReport;
class OutputForm;
class WorkerPool;

// exportEntry's walk of the entry's pair on up to `lanes` threads of lanePool at once: its
// receiver points in ranges, each lane with a reader of its own, the ranges' rows, lines and
// counts told to form, messages and report in point order, so that what is said and written is
// what exportEntry says and writes. A pair of few points is walked on this thread alone. What
// an exception said, on this thread or a lane's, is put in failure (the pair is then cut short
// and the outcome is NotAllWritten).
EntryOutcome exportEntryInRanges(const ResultSet& set, const tarvix::binary::PathFileEntry& entry,
                                 const QString& canonicalDirectory, OutputForm& form,
                                 DirectoryMessages& messages, DirectoryReport& report,
                                 WorkerPool& lanePool, unsigned lanes, std::string& failure);

}  // namespace rayfold
