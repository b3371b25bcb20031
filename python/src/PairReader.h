#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <rayfold/binary/BinaryIndex.h>
#include <rayfold/binary/Diagnostics.h>
#include <rayfold/binary/PathDataReader.h>
#include <rayfold/binary/PathResults.h>
#include <rayfold/binary/ResultRows.h>
#include <rayfold/binary/ResultType.h>

#include "FileError.h"
#include "ResultSetFile.h"
#include "app/export/PathIdFile.h"

namespace rayfold::python {

// Which element pair and instance of a receiver point a query reads.
struct QueryIndices {
    uint32_t point = 0;
    uint16_t txElement = 0;
    uint16_t rxElement = 0;
    uint16_t instance = 0;
};

// The reader of one transmitter/receiver set pair, built as the export builds it. Answers the
// reader's own queries (by result type, with their path type filters) and, from its own kept
// path lists, queries with a caller's filter and whole path lists. Calls are serialised per pair
// (lock mutex()), so threads may read different pairs at once. The readers' diagnostics wait in
// the pair until taken. Failures of queries throw: FileError for a file the data cannot be read
// from, pybind11's index_error for indices out of range, QueryError for data the files do not
// hold; a failed build throws nothing (see buildError()).
class PairReader {
  public:
    PairReader(std::shared_ptr<const ResultSetFile> set,
               const tarvix::binary::PathFileEntry& entry);
    PairReader(const PairReader&) = delete;
    PairReader& operator=(const PairReader&) = delete;

    std::mutex& mutex() { return mutex_; }
    // The diagnostics reported since the last call, in order.
    std::vector<tarvix::binary::Diagnostic> takeDiagnostics();
    bool isValid() const { return reader_->isValid(); }
    // Why the build failed, as the error to raise.
    FileError buildError() const;

    int32_t txSet() const { return entry_.txSetId; }
    int32_t rxSet() const { return entry_.rxSetId; }
    int32_t singlePoint() const { return entry_.singlePointIndex; }
    int32_t kind() const { return entry_.kind; }
    uint32_t receiverPoints() const { return receiverPoints_; }
    uint16_t txElements() const { return txElements_; }
    uint16_t rxElements() const { return rxElements_; }
    uint16_t instances() const { return instances_; }

    // The reader's query of a result type (2..13) with its own filter.
    tarvix::binary::ResultRows query(tarvix::binary::ResultType type, const QueryIndices& at);
    // CIR rows (angles false) or angle rows of the accepted paths.
    tarvix::binary::ResultRows filteredRows(bool angles, const QueryIndices& at,
                                            const tarvix::binary::PathTypeFilter& filter);
    tarvix::binary::ResultRows filteredChannelMatrix(const QueryIndices& at,
                                                     const tarvix::binary::PathTypeFilter& filter);
    // Every path of the point, loaded whole.
    const tarvix::binary::PathListBlock& pathList(uint32_t point);
    // The point's ".p2m" path identifier file as the export reads it; file: its path.
    rayfold::PathIdRead pathIds(uint32_t point, std::string& file);
    // The instance's input power (W) from the transmitter antenna, the value the channel matrix
    // query scales by; NaN where the antenna holds none.
    double inputPower(uint16_t instance);
    // About how many paths the points hold, from the gaps between their lists' offsets: a size
    // to reserve, never a count to trust.
    size_t pathCountHint(const std::vector<uint32_t>& points);
    // One position (x, y, z, metres, local frame) per receiver point; NaN where the point has
    // no location or its element no point.
    std::vector<double> receiverPositions();
    // The single point's position (x, y, z) as paths.h5 gives it: its first transmit element;
    // NaN for a monostatic pair or a point without a transmit element or location.
    std::vector<double> transmitterPosition();

  private:
    struct KeptFile {
        tarvix::binary::PathResultsHeader header;
        tarvix::binary::PathListBlock block;
    };

    // The point's file with its header read once, and the point's list offset; throws when the
    // point, or with checkElements an element or instance index, lies outside the file.
    KeptFile& fileOfPoint(const QueryIndices& at, uint64_t& offset, bool checkElements = true);
    const tarvix::binary::PathListBlock& loadedList(const QueryIndices& at,
                                                    bool checkElements = true);
    const std::map<uint16_t, double>& inputPowerTable();
    void elementPosition(const std::vector<tarvix::binary::TxRxElement>& elements, double* out);
    // Why the reader's query failed, as the exception to throw.
    [[noreturn]] void throwQueryFailure(tarvix::binary::ResultType type, const QueryIndices& at);

    std::mutex mutex_;
    std::shared_ptr<const ResultSetFile> set_;
    tarvix::binary::PathFileEntry entry_;
    tarvix::binary::DiagnosticLog diagnostics_;  // outlives the reader, which reports to it
    std::unique_ptr<tarvix::binary::PathDataReader> reader_;
    std::map<const tarvix::binary::BinaryStream*, KeptFile> kept_;
    std::optional<std::map<uint16_t, double>> inputPowers_;  // read from the antenna once
    uint32_t receiverPoints_ = 0;
    uint16_t txElements_ = 0;
    uint16_t rxElements_ = 0;
    uint16_t instances_ = 0;
};

}  // namespace rayfold::python
