/*
 * Finds a results directory's one index file, on disk or among files held in memory, and loads it
 * for the whole set. loadResultSet checks the directory, the number of matches and the load in
 * turn; a failure is told, recorded and returned before the set is changed. The paths and the load
 * are stored together at the end, and until then index() answers with an empty index.
 */
#include "app/export/ResultSet.h"

#include <dirent.h>
#include <strings.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/base/FileErrors.h"
#include <rayfold/binary/HeldFiles.h>

namespace rayfold {

namespace {

std::string local(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

// Works out the reason afterwards from what the path is now, as isReadable() tells only yes or no.
std::string unreadableReason(const QString& directory) {
    const QFileInfo info(directory);
    if (!info.exists()) {
        return "No such file or directory";
    }
    return info.isDir() ? "Permission denied" : "Not a directory";
}

// A view of a literal, so data() ends in the null that strcasecmp needs.
constexpr std::string_view kIndexSuffix = ".bin.idx";

bool isIndexFileName(const char* name) {
    const size_t length = std::strlen(name);
    // The length test must precede the subtraction, which would otherwise point before a short
    // name. "a.BIN.IDX" matches; ".bin.idx" is hidden and does not.
    return name[0] != '.' && length >= kIndexSuffix.size() &&
           ::strcasecmp(name + length - kIndexSuffix.size(), kIndexSuffix.data()) == 0;
}

// The entries that "*.bin.idx" matches regardless of case, hidden ones aside, of any kind: a
// FIFO or a folder is listed so that it fails as an index that cannot be read. Read straight
// from the directory: a wildcard listing compiles a pattern and describes every entry.
QStringList indexFileNames(const QString& directory) {
    QStringList names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(QFile::encodeName(directory)),
                                                  ::closedir);
    // A directory that cannot be opened lists nothing, so loadResultSet reports it as holding 0
    // index files.
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        if (isIndexFileName(entry->d_name)) {
            names.append(QFile::decodeName(entry->d_name));
        }
    }
    return names;
}

QStringList heldIndexFileNames(const QString& directory, const tarvix::binary::HeldFiles& held) {
    QStringList names;
    for (const std::string& name : held.namesIn(local(QDir(directory).absolutePath()))) {
        if (isIndexFileName(name.c_str())) {
            names.append(QFile::decodeName(name.c_str()));
        }
    }
    return names;
}

}  // namespace

bool loadResultSet(ResultSet& set, RunMessages& messages, DirectoryReport& report) {
    messages.line(MessageKind::Heading, "Loading result set for: " + local(set.directory));
    QDir dir(set.directory);
    // Held files need no readable directory on disk, so the test applies only without them.
    if (!set.held && !dir.isReadable()) {
        recordFileError(messages, report, local(set.directory), unreadableReason(set.directory));
        return false;
    }
    const QStringList matches =
        set.held ? heldIndexFileNames(set.directory, *set.held) : indexFileNames(set.directory);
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
    // The load's read of the index is the only one.
    auto load = std::make_shared<const tarvix::binary::DirectoryLoad>(QString::fromLocal8Bit(path),
                                                                      set.held);
    if (!load->indexLoaded()) {
        messages.line(MessageKind::Error, "  Error: Unable to load binary index file: " + path);
        recordFileError(messages, report, path, load->indexFailureReason());
        return false;
    }
    // set.loaded is left alone: reaching this point means only that the index opened.
    set.indexFilePath = QString::fromLocal8Bit(path);
    set.canonicalDirectory = dir.canonicalPath();
    set.load = std::move(load);
    messages.line(MessageKind::Detail, "  Loaded binary index file: " + path);
    return true;
}

const tarvix::binary::BinaryIndex& ResultSet::index() const {
    // Static, so the reference returned without a load stays valid after the call.
    static const tarvix::binary::BinaryIndex kNone;
    return load ? load->index() : kNone;
}

QString outputFolderOf(const ResultSet& set) {
    return set.outputDirectory.isEmpty() ? set.canonicalDirectory : set.outputDirectory;
}

// The entry's name is decoded as UTF-8, while the path returned is in the local 8-bit encoding.
std::string entryFileOf(const QString& directory, const tarvix::binary::PathFileEntry& entry) {
    return QFileInfo(QDir(directory), QString::fromStdString(entry.fileName))
        .absoluteFilePath()
        .toLocal8Bit()
        .toStdString();
}

}  // namespace rayfold
