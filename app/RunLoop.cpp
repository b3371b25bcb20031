/*
 * Takes the program from its argument list to its exit status. runProgram prints the usage when no
 * directory is given; otherwise it announces the directories and processDirectories loads and
 * exports them one after another. A directory that fails is reported and makes the final status 1,
 * but the later ones are still processed. Lines reach standard output both through console() and
 * through std::cout, so each is ended with a flushing endl to keep them in order.
 */
#include "app/RunLoop.h"

#include <cstdio>
#include <iostream>

#include <QDir>
#include <QFileInfo>

#include "app/CsvExport.h"
#include "app/Version.h"
#include <rayfold/binary/BinaryStream.h>

namespace rayfold {

namespace {

const char kProgramName[] = "rayfold";

// printUsage joins these pieces straight after the program name with no separator, so each needs
// its leading space and the whole text comes out as one line.
const char* const kDescription[] = {
    " is a utility for exporting complex impulse response (CIR) and propagation path",
    " angle of arrival (AoA)/angle of departure (AoD) data for postprocessing. Given",
    " one or more results directories, it searches for binary index files (*.bin.idx)",
    " and exports CIR, AoA, and AoD data for each transmitter/receiver pair that has",
    " results. Exported data is saved as a comma-separated value file (*.csv) in the",
    " original results directory. Exported files' filenames include the transmitter",
    " set index, transmitter point index, and receiver set index as well as the",
    " transmitter element index, receiver element index, and UTD instance index.",
};

}  // namespace

QString programName() {
    const QString name = QString::fromLatin1(kProgramName);
    return name.isEmpty() ? QStringLiteral("unknown") : name;
}

QString versionTextOf(const QString& versionConstant, int32_t revision, bool withRevision) {
    QString text = versionConstant.isEmpty() ? QStringLiteral("unknown") : versionConstant;
    if (text.endsWith(QLatin1Char('.'))) {
        text += QStringLiteral("r%1").arg(revision);
    } else if (withRevision) {
        text += QStringLiteral(".r%1").arg(revision);
    }
    return text + QStringLiteral(" (64-bit)");
}

QString versionText(bool withRevision) {
    return versionTextOf(QString::fromLatin1(versionConstant()), revisionConstant(), withRevision);
}

QTextStream& console() {
    // Both statics are set up on the first call, the stream first because the second one
    // configures it. The comma expression only gives that void call a value to initialise with.
    static QTextStream stream(stdout, QIODevice::WriteOnly);
    // Directory texts are written in the local 8-bit encoding, as the file system sees them.
    static const bool encodingSet = (stream.setEncoding(QStringConverter::System), true);
    (void)encodingSet;
    return stream;
}

void printBanner() {
    console() << programName() << " - version: " << versionText(false) << ", r"
              << revisionConstant() << Qt::endl;
}

void printUsage() {
    printBanner();
    QTextStream& out = console();
    out << Qt::endl << programName();
    for (const char* piece : kDescription) {
        out << piece;
    }
    out << Qt::endl << Qt::endl;
    out << "usage: " << programName() << " results_directory [results_directory] ..." << Qt::endl;
}

// Returns the outcome without setting set.loaded, which is left to the caller.
bool loadResultSet(ResultSet& set) {
    std::cout << "Loading result set for: " << set.directory.toLocal8Bit().constData() << std::endl;
    QDir dir(set.directory);
    // Fails without a line of its own; processDirectories prints the error for the directory.
    if (!dir.isReadable()) {
        return false;
    }
    // No CaseSensitive flag: the pattern matches regardless of case. Hidden entries stay out
    // because the filter does not ask for them; a FIFO or device is listed so that it fails as
    // an index that cannot be read.
    const QStringList matches =
        dir.entryList({QStringLiteral("*.bin.idx")},
                      QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    // None and several are both refused, since nothing here could choose between two indexes.
    // Directories match the filter too, so one named like an index adds to the count.
    if (matches.size() != 1) {
        std::cout << "  Error: Found " << matches.size()
                  << " binary index files (*.bin.idx); expecting exactly 1." << std::endl;
        return false;
    }
    const QByteArray path = QFileInfo(dir, matches.front()).absoluteFilePath().toLocal8Bit();
    tarvix::binary::BinaryStream stream;
    stream.open(path.toStdString(), tarvix::binary::BinaryStream::Read, false);
    // The index is read only from an open stream, and a failed read is refused just like a failed
    // open. The summary line goes to standard output and the stream's reason to standard error.
    if (!stream.isOpen() || !tarvix::binary::readBinaryIndex(stream, set.index)) {
        std::cout << "  Error: Unable to load binary index file: " << path.constData() << std::endl;
        std::cerr << programName().toLocal8Bit().constData() << ": " << path.constData() << ": "
                  << stream.failureReason() << std::endl;
        return false;
    }
    // Assigned only after the index has been read, so it stays empty after a failure.
    set.indexFilePath = QString::fromLocal8Bit(path);
    std::cout << "  Loaded binary index file: " << path.constData() << std::endl;
    return true;
}

bool processDirectories(const QStringList& directories) {
    QTextStream& out = console();
    bool allDone = true;
    for (const QString& directory : directories) {
        out << Qt::endl;
        // A fresh set for each directory, so no index or path carries over from the one before.
        ResultSet set;
        set.directory = directory;
        set.loaded = loadResultSet(set);
        if (!set.loaded) {
            out << "  Error: Unable to load data from: " << directory << Qt::endl;
            // The export runs only for a loaded set, so a directory gets at most one of these two
            // error lines.
            allDone = false;
        } else if (!exportResultSet(set)) {
            out << "  Error: Unable to write CSV files for: " << directory << Qt::endl;
            allDone = false;
        }
    }
    return allDone;
}

int runProgram(const QStringList& arguments) {
    // The first element is the program itself, so a size of 1 means no directories were given.
    // Showing the usage counts as success.
    if (arguments.size() <= 1) {
        printUsage();
        return 0;
    }
    printBanner();
    QTextStream& out = console();
    out << Qt::endl;
    const QStringList directories = arguments.mid(1);
    for (const QString& directory : directories) {
        out << "Adding directory for processing: " << directory << Qt::endl;
    }
    const bool allDone = processDirectories(directories);
    out << Qt::endl;
    return allDone ? 0 : 1;
}

}  // namespace rayfold
