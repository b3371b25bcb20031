/*
 * Finds the single index file in a results directory and reads it into the caller's set. The
 * checks run from directory to file: readable directory, exactly one match, then an index that
 * opens and parses. A failed check tells the messages, records the error in the directory's report
 * and ends the load with false.
 */
#include "app/run/ResultSet.h"

#include <string>

#include <QDir>
#include <QFileInfo>

#include "app/run/FileErrors.h"
#include <rayfold/binary/BinaryStream.h>

namespace rayfold {

namespace {

std::string local(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

// Called once the directory has proved unreadable, so a path that exists and is a directory can
// only lack permission. Existence is tested first, because isDir is also false for a missing path.
std::string unreadableReason(const QString& directory) {
    const QFileInfo info(directory);
    if (!info.exists()) {
        return "No such file or directory";
    }
    return info.isDir() ? "Permission denied" : "Not a directory";
}

}  // namespace

bool loadResultSet(ResultSet& set, RunMessages& messages, DirectoryReport& report) {
    messages.line(MessageKind::Heading, "Loading result set for: " + local(set.directory));
    QDir dir(set.directory);
    if (!dir.isReadable()) {
        recordFileError(messages, report, local(set.directory), unreadableReason(set.directory));
        return false;
    }
    // No CaseSensitive flag: the pattern matches regardless of case. Hidden entries stay out
    // because the filter does not ask for them; a FIFO or device is listed so that it fails as
    // an index that cannot be read.
    const QStringList matches =
        dir.entryList({QStringLiteral("*.bin.idx")},
                      QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    // Directories count as matches too: an index file beside a folder named old.bin.idx gives 2
    // and is refused.
    if (matches.size() != 1) {
        const std::string count = std::to_string(matches.size());
        messages.line(MessageKind::Error, "  Error: Found " + count +
                                              " binary index files (*.bin.idx); expecting "
                                              "exactly 1.");
        recordFileError(messages, report, local(set.directory),
                        "holds " + count + " binary index files (*.bin.idx); expecting exactly 1");
        return false;
    }
    const std::string path = local(QFileInfo(dir, matches.front()).absoluteFilePath());
    tarvix::binary::BinaryStream stream;
    stream.open(path, tarvix::binary::BinaryStream::Read, false);
    // Opening and parsing share one failure branch, with the reason taken from the stream either
    // way.
    if (!stream.isOpen() || !tarvix::binary::readBinaryIndex(stream, set.index)) {
        messages.line(MessageKind::Error, "  Error: Unable to load binary index file: " + path);
        recordFileError(messages, report, path, stream.failureReason());
        return false;
    }
    set.indexFilePath = QString::fromLocal8Bit(path);
    messages.line(MessageKind::Detail, "  Loaded binary index file: " + path);
    return true;
}

}  // namespace rayfold
