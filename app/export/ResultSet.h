#pragma once

#include <memory>
#include <string>

#include <QString>

#include <rayfold/binary/BinaryIndex.h>
#include <rayfold/binary/DirectoryLoad.h>

namespace rayfold {

class RunMessages;
struct DirectoryReport;

// One results directory on its way through the program.
struct ResultSet {
    QString directory;        // as typed on the command line, not made absolute
    QString indexFilePath;    // absolute; empty until the index file has opened
    QString outputDirectory;  // canonical folder the CSV files go to; empty: the directory
    // The directory resolved, as the files read from it and written to it are named; set by
    // loadResultSet, once, instead of by every step that names a file.
    QString canonicalDirectory;
    bool loaded = false;
    // The files every pair's reader shares, read once; null until the index file has opened.
    std::shared_ptr<const tarvix::binary::DirectoryLoad> load;
    // The load's index, the one every walk and reader of the set goes by; empty without a load.
    const tarvix::binary::BinaryIndex& index() const;
    // The directory's files when they are held in memory (by absolute path); null: on disk.
    std::shared_ptr<const tarvix::binary::HeldFiles> held;
};

// Finds the directory's single *.bin.idx (among set.held when set) and loads it into set.load.
// True once the file has opened; what the file holds is not judged here. Failures
// are told to messages and recorded in report.errors.
bool loadResultSet(ResultSet& set, RunMessages& messages, DirectoryReport& report);

// The canonical folder the set's output files go to.
QString outputFolderOf(const ResultSet& set);

// The absolute path of the entry's file in the (canonical) results directory.
std::string entryFileOf(const QString& directory, const tarvix::binary::PathFileEntry& entry);

}  // namespace rayfold
