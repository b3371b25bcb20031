#pragma once

#include <cstdint>

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <rayfold/binary/BinaryIndex.h>

namespace rayfold {

// One results directory on its way through the program.
struct ResultSet {
    QString directory;      // as typed on the command line, not made absolute
    QString indexFilePath;  // absolute; empty until the index file has opened
    bool loaded = false;
    tarvix::binary::BinaryIndex index;
};

// "rayfold", or "unknown" should the constant be empty.
QString programName();

// The version constant with the revision rule applied, then " (64-bit)".
QString versionText(bool withRevision);
// The same rule for a given constant and revision; versionText uses the build's own.
QString versionTextOf(const QString& versionConstant, int32_t revision, bool withRevision);

// The text stream over standard output for the banner, the usage and the run loop's lines.
QTextStream& console();

void printBanner();
void printUsage();

// Finds the directory's single *.bin.idx, opens it and reads it into set.index. True once the
// file has opened; what the file holds is not judged here.
bool loadResultSet(ResultSet& set);

// The output form of an export: CSV files, or one HDF5 file per directory.
enum class OutputFormat { Csv, Hdf5 };

// Loads and exports each directory in order. Returns true when every one succeeded.
bool processDirectories(const QStringList& directories, OutputFormat format = OutputFormat::Csv);

// The whole program for an argument list whose first element is the program itself. Returns the
// exit status: 0 for the usage text or when every directory loaded and exported, 1 otherwise.
int runProgram(const QStringList& arguments);

}  // namespace rayfold
