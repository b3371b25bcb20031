#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <QString>

#include <rayfold/binary/BinaryOutputFileWrapper.h>
#include <rayfold/binary/PathResults.h>
#include <rayfold/binary/ReadFailure.h>
#include <rayfold/binary/ResultRows.h>

namespace tarvix::binary {

// The reader over one transmitter/receiver set pair's path results: owns the wrapper (which owns
// the open files), one cached PathResultsHeader per open path results stream, and the last
// loaded point list per stream, so that the queries of one receiver point (every element pair
// and instance, CIR then angles) read the file once and move every stream forward only.
class PathDataReader {
  public:
    // buildMode 5: files resolved through the binary index; 20: through a text index.
    // diagnostics collects the wrapper's messages (null: they go to standard output).
    PathDataReader(const QString& indexFilePath, int32_t buildMode, int32_t txSetId,
                   int32_t rxSetId, int32_t txPoint, int32_t rxPoint, QString* diagnostics);
    PathDataReader(const PathDataReader&) = delete;
    PathDataReader& operator=(const PathDataReader&) = delete;

    bool isValid() const;
    uint32_t receiverPointCount() const;
    // Of the header of the file holding receiver point 0; 0 when there is none.
    uint16_t txElementCount();
    uint16_t rxElementCount();
    uint16_t instanceCount();

    // ResultType 2..13; false when the data is not available. A query the build mode or path
    // kind rules out leaves rows as they were; any later failure leaves them empty.
    bool queryPathData(ResultRows& rows, int32_t resultType, uint32_t point, uint16_t txElement,
                       uint16_t rxElement, uint16_t instance);

    // Why the last query failed, when a file is at fault; empty after a success, or when the
    // request itself was outside what the files hold.
    const ReadFailure& lastFailure() const { return lastFailure_; }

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
    bool servesQueries(int32_t resultType) const;
    // The file and list offset of the point when the indices are within its header; null when
    // the query cannot be answered.
    CachedFile* locatePoint(uint32_t point, uint16_t txElement, uint16_t rxElement,
                            uint16_t instance, BinaryStream*& stream, uint64_t& offset);
    std::map<uint16_t, double> inputPowerTable() const;
    // Loads the point's list unless it is the one already loaded; false when it is cut short.
    static bool loadBlock(CachedFile& file, BinaryStream& stream, uint64_t offset);
    bool readRows(ResultRows& rows, int32_t resultType, CachedFile& file, BinaryStream& stream,
                  uint64_t offset, uint32_t point, uint16_t txElement, uint16_t rxElement,
                  uint16_t instance);
    // ResultType 11 and 12, after every check of queryPathData. Decodes the file's loaded path
    // list, so that a compressed stream is not rewound.
    bool queryRadarCrossSection(ResultRows& rows, int32_t resultType, CachedFile& file,
                                BinaryStream& stream, uint64_t offset, uint32_t point,
                                uint16_t txElement, uint16_t rxElement, uint16_t instance);

    QString indexFilePath_;
    ReadFailure lastFailure_;
    // Keys identify the wrapper's streams; they are never dereferenced through the map.
    std::map<const BinaryStream*, CachedFile> files_;
    BinaryOutputFileWrapper wrapper_;
    int32_t buildMode_ = 0;
};

}  // namespace tarvix::binary
