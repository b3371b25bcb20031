#pragma once

#include <future>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "app/base/DirectoryReport.h"
#include "app/base/GatedMessages.h"
#include "app/base/MessageLog.h"
#include "app/export/DirectoryMessages.h"
#include "app/export/ReaderMessages.h"
#include "app/output/CsvOutput.h"
#include "app/output/OutputForm.h"
#include "app/run/PairWork.h"
#include "app/run/WorkPlan.h"
#include <rayfold/binary/BinaryIndex.h>
#include <rayfold/binary/PathDataReader.h>

namespace rayfold {

// What the work items of one directory share.
struct DirectoryJob {
    QString indexFilePath;
    std::shared_ptr<const tarvix::binary::DirectoryLoad> load;
    QString inputDirectory;   // canonical
    QString outputDirectory;  // canonical
    std::string directory;    // as given
    std::vector<PairDescription> pairs;
    CsvOutput::SharedNames sharedNames;  // of pairs, found once for every item
};

// One receiver-point range of one pair: built by the planner, run by a worker, told by the
// planner once the items before it are told.
struct WorkItem {
    WorkItem() : counted(log, counts), gate(counted), diagnostics(gate) {}

    std::shared_ptr<const DirectoryJob> job;
    tarvix::binary::PathFileEntry entry;
    PairDescription pair;
    PointRange range;
    size_t pairOrdinal = 0;              // among the directory's distinct pairs
    std::shared_ptr<PairWork> pairWork;  // shared by the pair's items
    MessageLog log;
    DirectoryReport counts;  // what the item adds to its directory's report
    DirectoryMessages counted;
    GatedMessages gate;
    ReaderMessages diagnostics;
    std::unique_ptr<tarvix::binary::PathDataReader>
        reader;  // built by the planner for the first range
    bool written = true;
    std::string failure;  // what an exception said
    std::promise<void> done;
    std::future<void> finished = done.get_future();
};

// The pair's reader as the item's entry names it, telling diagnostics what it reads.
std::unique_ptr<tarvix::binary::PathDataReader> readerFor(
    const DirectoryJob& job, const tarvix::binary::PathFileEntry& entry,
    tarvix::binary::Diagnostics& diagnostics);

// Walks the item's range into CSV files, on a worker; never throws: a failure is kept in the
// item. Marks the item finished.
void runItem(WorkItem& item);

}  // namespace rayfold
