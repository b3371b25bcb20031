#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <QString>

#include <rayfold/binary/BinaryOutputFileWrapper.h>
#include <rayfold/binary/Diagnostics.h>
#include <rayfold/binary/PathResults.h>
#include <rayfold/binary/ReadFailure.h>
#include <rayfold/binary/ResultRows.h>
#include <rayfold/binary/ResultType.h>

namespace tarvix::binary {

// The path types a query of a result type accepts under a build mode: a text index accepts
// every path where the binary index picks types (the CIR and angle queries the specular,
// display and diffuse scattering paths the export writes). Empty for a type that is no query.
PathTypeFilter queryPathTypes(ResultType resultType, BuildMode buildMode);

// The reader over one transmitter/receiver set pair's path results: owns the wrapper (which owns
// the open files), one cached PathResultsHeader per path results file it has read (read
// Forward: only the file in use), and the last loaded point list, so that the queries of one
// receiver point (every element pair and instance, CIR then angles) read the file once and move
// every stream forward only.
class PathDataReader {
  public:
    // Builds the wrapper over the pair (txSetId, rxSetId) of the index at indexFilePath;
    // txPoint or rxPoint selects one point of the single-point side (-1: none). The build's
    // messages and the diagnostics of every file read, now or by later queries, go to
    // diagnostics, which must outlive the reader. isValid() tells whether the build succeeded,
    // buildFailure() why not. Throws nothing but std::bad_alloc.
    // pathReads: Forward when the points will be asked for in ascending order (an export), so
    // that gzip path files hold no access points; Anywhere otherwise.
    PathDataReader(const QString& indexFilePath, BuildMode buildMode, int32_t txSetId,
                   int32_t rxSetId, int32_t txPoint, int32_t rxPoint,
                   Diagnostics& diagnostics = standardOutputDiagnostics(),
                   ReadPattern pathReads = ReadPattern::Anywhere);
    // The same over a results directory's load, shared with the readers of its other pairs
    // (BuildMode::BinaryIndex): the reader opens only the pair's path results files.
    PathDataReader(std::shared_ptr<const DirectoryLoad> load, int32_t txSetId, int32_t rxSetId,
                   int32_t txPoint, int32_t rxPoint,
                   Diagnostics& diagnostics = standardOutputDiagnostics(),
                   ReadPattern pathReads = ReadPattern::Anywhere);
    // The earlier form: messages collects the build's messages (null: standard output); the
    // diagnostics of the files read go to standard output.
    PathDataReader(const QString& indexFilePath, BuildMode buildMode, int32_t txSetId,
                   int32_t rxSetId, int32_t txPoint, int32_t rxPoint, QString* messages);
    PathDataReader(const QString& indexFilePath, int32_t buildMode, int32_t txSetId,
                   int32_t rxSetId, int32_t txPoint, int32_t rxPoint, QString* messages);
    PathDataReader(const PathDataReader&) = delete;
    PathDataReader& operator=(const PathDataReader&) = delete;

    bool isValid() const;
    // The file at fault and why, after a failed build (BinaryOutputFileWrapper::buildFailure).
    const ReadFailure& buildFailure() const;
    uint32_t receiverPointCount() const;
    // Counts of the file holding the receiver point, from its header as the build read it;
    // 0 when no file holds the point or the build failed. Read nothing, report nothing.
    uint16_t txElementCount(uint32_t point) const;
    uint16_t rxElementCount(uint32_t point) const;
    uint16_t instanceCount(uint32_t point) const;
    // Of the file holding receiver point 0, reading and keeping its header for the queries
    // (which may report a legacy file); 0 when there is none.
    uint16_t txElementCount();
    uint16_t rxElementCount();
    uint16_t instanceCount();

    // The rows of a ResultType (ChannelMatrix to BinnedCir; see ResultType.h for each one's
    // row layout) for one receiver point, transmitter element, receiver element and instance.
    // False when the data is not available. A query the build mode or path kind rules out
    // leaves rows as they were; any later failure leaves them empty.
    // RadarCrossSection and TimeBinRadarCrossSection project the locations into the local frame
    // and pass on what the projections throw: GCTP::InvalidParameter (a UTM zone outside 1..60
    // and -60..-1, a point at the antipode of the origin) and GCTP::ConvergenceError (a
    // non-finite UTM northing). The other types throw nothing but std::bad_alloc.
    bool queryPathData(ResultRows& rows, ResultType resultType, uint32_t point, uint16_t txElement,
                       uint16_t rxElement, uint16_t instance);
    // The same by code; a code outside 2..13 fails. Throws as above.
    bool queryPathData(ResultRows& rows, int32_t resultType, uint32_t point, uint16_t txElement,
                       uint16_t rxElement, uint16_t instance);

    // Why the last query failed, when a file is at fault; empty after a success, or when the
    // request itself was outside what the files hold.
    const ReadFailure& lastFailure() const { return lastFailure_; }

    // The point's whole path list, as the queries decode it, for callers that take every element
    // pair and instance of it at once; loaded unless it is already. Null when no file holds the
    // point, its file has no element or no offset for it, or the list cannot be read (lastFailure()
    // then names the file at fault). Valid until the next call of the reader.
    const PathListBlock* pathList(uint32_t point);
    // The input power (W) per instance that the channel matrix query scales by; an instance
    // without an entry is scaled by 1.
    std::map<uint16_t, double> inputPowers() const { return inputPowerTable(); }

    // True when every CIR or angle query of the point with element and instance indices below
    // these counts succeeds with no rows: the point's path list is readable and empty, and its
    // file holds that many elements and instances. Lets a caller skip combinations that cannot
    // yield anything, however many a header claims.
    bool pointHoldsNoPaths(uint32_t point, uint16_t txElements, uint16_t rxElements,
                           uint16_t instances);

    const BinaryOutputFileWrapper& wrapper() const;
    BinaryOutputFileWrapper& wrapper();

  private:
    // What the reader keeps per open path results file: its header, read once, and the path
    // list last loaded from it.
    struct CachedFile {
        PathResultsHeader header;
        PathListBlock block;
    };

    // The file holding the point, with its header read on first use; null when none.
    CachedFile* findPathResults(uint32_t point, BinaryStream*& stream);
    // The build mode and path kind allow the query type.
    bool servesQueries(ResultType resultType) const;
    const PathsCacheEntry* cacheEntryFor(uint32_t point) const;
    // The file and list offset of the point when the indices are within its header; null when
    // the query cannot be answered.
    CachedFile* locatePoint(uint32_t point, uint16_t txElement, uint16_t rxElement,
                            uint16_t instance, BinaryStream*& stream, uint64_t& offset);
    std::map<uint16_t, double> inputPowerTable() const;
    // Loads the point's list unless it is the one already loaded; false when it is cut short.
    static bool loadBlock(CachedFile& file, BinaryStream& stream, uint64_t offset);
    bool readRows(ResultRows& rows, ResultType resultType, CachedFile& file, BinaryStream& stream,
                  uint64_t offset, uint32_t point, uint16_t txElement, uint16_t rxElement,
                  uint16_t instance);
    // RadarCrossSection and TimeBinRadarCrossSection, after every check of queryPathData. Decodes
    // the file's loaded path list, so that a compressed stream is not rewound.
    bool queryRadarCrossSection(ResultRows& rows, ResultType resultType, CachedFile& file,
                                BinaryStream& stream, uint64_t offset, uint32_t point,
                                uint16_t txElement, uint16_t rxElement, uint16_t instance);

    QString indexFilePath_;
    ReadFailure lastFailure_;
    // Keys identify the wrapper's streams; they are never dereferenced through the map.
    std::map<const BinaryStream*, CachedFile> files_;
    CachedFile* lastFile_ = nullptr;            // the one whose block may hold a list
    const BinaryStream* lastStream_ = nullptr;  // its key
    BinaryOutputFileWrapper wrapper_;
    BuildMode buildMode_ = BuildMode::BinaryIndex;
    ReadPattern pathReads_ = ReadPattern::Anywhere;
};

}  // namespace tarvix::binary
