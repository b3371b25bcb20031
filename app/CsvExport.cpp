/*
 * Writes the paths of a loaded result set as CSV files, one for each combination of receiver
 * point, transmitter element, receiver element and instance that yields records. exportResultSet
 * builds a reader per index entry and hands it to an EntryExport, whose run() reads a point's
 * identifiers once and shares them among that point's combinations. A file that cannot be written
 * clears allWritten and the walk goes on, whereas an invalid reader ends the export at once.
 */
#include "app/CsvExport.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QString>

#include "app/PathIdFile.h"
#include "app/PathRecords.h"
#include "app/ResultFileName.h"
#include "app/RunLoop.h"
#include <rayfold/binary/PathDataReader.h>

namespace rayfold {

namespace {

using tarvix::binary::BuildMode;
using tarvix::binary::PathDataReader;
using tarvix::binary::PathFileEntry;
using tarvix::binary::ResultType;

template <typename T>
void appendChars(std::string& out, T value) {
    // to_chars adds no terminator, so the text is taken up to result.ptr. The largest 32-bit
    // identifier, 4294967295, needs 10 of the 32 characters.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

std::string absoluteLocal(const QString& name) {
    return QFileInfo(name).absoluteFilePath().toLocal8Bit().toStdString();
}

// One write per file. Opened without blocking, so that a FIFO in the file's place fails instead
// of waiting for a reader; only a regular file counts as written. A file the data did not fully
// reach is removed rather than left looking complete.
bool saveCsvFile(const std::string& path, const std::string& text) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    // Checked on the open descriptor, so the answer is about the very file being written. Kept
    // apart from written because the clean-up may unlink a regular file but must leave a device or
    // FIFO in place.
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    bool written = regular;
    size_t done = 0;
    // A write may take fewer bytes than asked: if 4096 of 10000 are taken, the next pass starts at
    // offset 4096 with 5904 left. An interrupted call is repeated, and a result of 0 counts as
    // failure so that the loop cannot spin.
    while (written && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        written = n > 0;
        done += written ? static_cast<size_t>(n) : 0;
    }
    // Closed on every path before the outcome is judged, since some file systems report a failed
    // write only here.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        if (regular) {
            ::unlink(path.c_str());
        }
        return false;
    }
    return true;
}

// What the CSV files of one index entry share.
struct EntryExport {
    // Both references must outlive the export; exportResultSet keeps the reader in the same loop
    // pass.
    const PathFileEntry& entry;
    PathDataReader& reader;
    QString directory;  // canonical path of the results directory
    std::string text;   // reused for every file
    bool allWritten = true;

    uint16_t txSet() const { return static_cast<uint16_t>(entry.txSetId); }
    uint16_t rxSet() const { return static_cast<uint16_t>(entry.rxSetId); }

    std::vector<PathIdEntry> pathIdsOf(uint32_t point) const;
    void writeCombination(const std::vector<PathRecord>& records, uint32_t point, uint16_t e,
                          uint16_t f, uint16_t i);
    void run();
};

// Element and instance arguments are fixed at 0, so one identifier file serves all combinations of
// the point. An unreadable file gives a warning and an empty list but leaves allWritten alone.
std::vector<PathIdEntry> EntryExport::pathIdsOf(uint32_t point) const {
    // Monostatic results name the identifier file by the receiver point on both sides.
    const int32_t txPoint = entry.kind == tarvix::binary::MonostaticPathResults
                                ? static_cast<int32_t>(point)
                                : entry.singlePointIndex;
    const QString name = resultFileNameIn(ResultType::PathIds, directory, txSet(), txPoint, rxSet(),
                                          static_cast<int32_t>(point), 0, 0, 0) +
                         QStringLiteral(".p2m");
    std::optional<std::vector<PathIdEntry>> entries = readPathIdFile(absoluteLocal(name));
    if (!entries) {
        std::cout << "    Warning: Path ids file " << name.toLocal8Bit().constData()
                  << " does not exist or could not be opened. No path interaction strings will "
                     "be exported."
                  << std::endl;
        return {};
    }
    return std::move(*entries);
}

// The name takes the entry's own singlePointIndex for monostatic results too, unlike the
// identifier file's name.
void EntryExport::writeCombination(const std::vector<PathRecord>& records, uint32_t point,
                                   uint16_t e, uint16_t f, uint16_t i) {
    const QString name =
        resultFileNameIn(ResultType::Cir, directory, txSet(), entry.singlePointIndex, rxSet(),
                         static_cast<int32_t>(point), e, f, i) +
        QStringLiteral(".csv");
    const std::string path = absoluteLocal(name);
    std::cout << "    Writing CSV file: " << path << std::endl;
    // Replaces the previous file's rows, which would otherwise be written again.
    text.assign(kCsvHeader);
    text += '\n';
    for (const PathRecord& record : records) {
        writeCsvRow(text, record);
    }
    if (!saveCsvFile(path, text)) {
        std::cout << "    Error: Unable to write CSV file: " << path << std::endl;
        allWritten = false;
    }
}

void EntryExport::run() {
    const uint32_t pointCount = reader.receiverPointCount();
    const uint16_t txElements = reader.txElementCount();
    const uint16_t rxElements = reader.rxElementCount();
    const uint16_t instances = reader.instanceCount();
    for (uint32_t p = 0; p < pointCount; ++p) {
        // Read before the test for paths, so a missing identifier file is warned about even when
        // the point has no paths.
        const std::vector<PathIdEntry> pathIds = pathIdsOf(p);
        // Without paths and identifiers no combination writes a file or a line.
        if (pathIds.empty() && reader.pointHoldsNoPaths(p, txElements, rxElements, instances)) {
            continue;
        }
        for (uint16_t e = 0; e < txElements; ++e) {
            for (uint16_t f = 0; f < rxElements; ++f) {
                for (uint16_t i = 0; i < instances; ++i) {
                    const std::vector<PathRecord> records =
                        assemblePathRecords(reader, pathIds, p, e, f, i);
                    // An empty list means no paths or an inconsistency already reported by
                    // assemblePathRecords; neither clears allWritten.
                    if (!records.empty()) {
                        writeCombination(records, p, e, f, i);
                    }
                }
            }
        }
    }
}

}  // namespace

// Compares the whole code, so callers mask out the type bits first. writeCsvRow passes at most 15
// and therefore never reaches "any".
std::string_view pathTypeName(uint32_t code) {
    switch (code) {
        case 1:
            return "specular";
        case 2:
            return "aggregate_PO";
        case 3:
            return "display";
        case 4:
            return "diffuse_scattering";
        case 5:
            return "time_bin";
        case 6:
            return "arrival_angle_bin";
        case 7:
            return "departure_angle_bin";
        case 16:
            return "any";
        default:
            return "unknown";
    }
}

void appendCsvNumber(std::string& out, double value) {
    // to_chars would write "-nan" for a NaN with its sign bit set.
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    // Twelve significant digits without trailing zeros, whatever the locale: 1234567.891234567
    // becomes 1234567.89123. The longest result, such as -1.23456789012e-308, has 19 characters
    // and fits the buffer.
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 12);
    out.append(buffer, result.ptr);
}

// The column order here has to agree with kCsvHeader, which writeCombination puts above the rows.
void writeCsvRow(std::string& out, const PathRecord& record) {
    appendChars(out, record.pathId);
    out += ',';
    out += record.interactions;
    out += ',';
    // The type sits in the low four bits: identifier 35 is 0x23, which gives 3, "display".
    out += pathTypeName(record.pathId & 0xFu);
    for (double value : {record.powerDbm, record.phaseDeg, record.toaSeconds, record.aoaPhiDeg,
                         record.aoaThetaDeg, record.aodPhiDeg, record.aodThetaDeg}) {
        out += ',';
        appendCsvNumber(out, value);
    }
    out += '\n';
}

bool exportResultSet(ResultSet& set) {
    if (!set.loaded) {
        return false;
    }
    bool allWritten = true;
    for (const PathFileEntry& entry : set.index.pathFiles) {
        std::cout << "  Processing binary paths file: " << entry.fileName << std::endl;
        // The reader's own messages are collected and dropped: the export reports by outcome.
        QString diagnostics;
        PathDataReader reader(set.indexFilePath, BuildMode::BinaryIndex, entry.txSetId,
                              entry.rxSetId, entry.singlePointIndex, -1, &diagnostics);
        // Files already written for earlier entries stay on disk.
        if (!reader.isValid()) {
            return false;
        }
        EntryExport job{entry, reader, QDir(set.directory).canonicalPath(), {}, true};
        job.run();
        // run() has finished before the results are combined, so one entry's failed file does not
        // keep later entries from being exported.
        allWritten = allWritten && job.allWritten;
    }
    return allWritten;
}

}  // namespace rayfold
