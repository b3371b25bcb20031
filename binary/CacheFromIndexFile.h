#pragma once

#include <vector>

#include <QString>

#include <rayfold/binary/DirectoryLoad.h>

namespace tarvix::binary {

class BinaryOutputFileWrapper;

// Fills a wrapper's cache from a binary index: the index itself, the pair's path kind, its
// location, instance and antenna files (as the wrapper's directory load read them), then its
// path results files. Each step reports its own failure through the wrapper.
class CacheFromIndexFile {
  public:
    explicit CacheFromIndexFile(BinaryOutputFileWrapper& cache) : w_(cache) {}

    bool build();

  private:
    bool readIndex();
    const BinaryIndex& index() const;
    bool findPathKind();
    int singlePointSidePosition() const;
    bool readLocations();
    // One location file of the pair, by its position in the index. A stationary one is read
    // through one location at a time and kept without its locations, then followed by the
    // single-point side's file when the pair has one; a time-series one is kept whole.
    bool readStationaryLocations(size_t locationFile, int singleSide);
    bool readTimeSeriesLocations(size_t locationFile);
    bool readSinglePointSide(size_t locationFile);
    bool readInstances();
    bool readAntennas();
    bool openPathFiles();
    const std::vector<size_t>& pairEntries() const;
    bool checkPathsCacheReporting();
    // Tells what the load's read of a listed file reported; reports and fails when the file
    // could not be opened.
    template <typename Value>
    bool tellRead(const ListedRead<Value>& read, const QString& path);
    // Tells diagnostics of a read to the wrapper's sink, as they were reported.
    void tell(const std::vector<Diagnostic>& diagnostics);
    // A progress message of the build about file, made only when the diagnostics look at it.
    template <typename Text>
    void note(const QString& file, Text&& text);

    BinaryOutputFileWrapper& w_;
};

}  // namespace tarvix::binary
