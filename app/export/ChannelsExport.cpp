#include "app/export/ChannelsExport.h"

#include <algorithm>
#include <string>

#include "app/base/DirectoryReport.h"
#include "app/base/RunMessages.h"
#include "app/export/DirectoryMessages.h"
#include "app/export/OneFileExport.h"
#include "app/export/PairsAtOnce.h"
#include "app/export/ResultSet.h"
#include "app/output/ChannelsOutput.h"
#include "app/output/Hdf5ChunkWriter.h"
#include <rayfold/binary/Diagnostics.h>
#include <rayfold/binary/PathDataReader.h>

namespace rayfold {

namespace {

// Each pair into a group of the one file; a pair's write failure is the file's, what a group
// lacks is a reason of the directory.
class ChannelsPairForms : public PairForms {
  public:
    ChannelsPairForms(const ResultSet& set, ChannelsOutput& output, DirectoryMessages& messages,
                      DirectoryReport& report, unsigned threads)
        : load_(set.load),
          output_(output),
          messages_(messages),
          report_(report),
          threads_(threads) {}

    std::unique_ptr<OutputForm> formForPair() override {
        return output_.pairOutput(
            [load = load_](const PairDescription& pair) {
                // The walk's own reader reports what the files say; this one repeats it.
                return std::make_unique<tarvix::binary::PathDataReader>(
                    load, static_cast<int32_t>(pair.txSetId), static_cast<int32_t>(pair.rxSetId),
                    pair.txPoint, -1, tarvix::binary::discardedDiagnostics(),
                    tarvix::binary::ReadPattern::Forward);
            },
            threads_);
    }

    void pairTold(OutputForm& form) override {
        const auto& pair = static_cast<ChannelsPairOutput&>(form);
        if (!pair.failure().empty()) {
            output_.pairFailed(pair.failure());
        }
        if (!pair.shortfall().empty()) {
            messages_.directoryFailure({output_.filePath(), pair.shortfall()});
        }
        // Points left NaN were skipped by the walk with their own lines; a pair left out was not.
        report_.combinationsSkipped += pair.groupMissing() ? 1 : 0;
    }

  private:
    std::shared_ptr<const tarvix::binary::DirectoryLoad> load_;
    ChannelsOutput& output_;
    DirectoryMessages& messages_;
    DirectoryReport& report_;
    unsigned threads_;
};

bool writeFailed(const ChannelsOutput& output, DirectoryMessages& messages) {
    return tellUnwritable("HDF5 file", output.filePath(), output.failure(), messages);
}

}  // namespace

bool exportResultSetChannels(const ResultSet& set, const ChannelGrid& grid, RunMessages& messages,
                             DirectoryReport& report, RunProgress& progress, unsigned workers) {
    report.exported = false;
    if (!set.loaded) {
        return false;
    }
    ChannelsOutput output(oneFileFolder(set), describeHdf5File(set), grid);
    DirectoryMessages counted(messages, report);
    counted.line(MessageKind::Detail, "  Writing HDF5 file: " + output.filePath());
    if (!output.open()) {
        return writeFailed(output, counted);
    }
    workers = std::max(workers, 1u);
    // Without HDF5's thread-safe build only one thread may call it.
    const unsigned pairWorkers = Hdf5ChunkWriter::threaded() ? workers : 1;
    ChannelsPairForms forms(set, output, counted, report,
                            std::max(1u, workers / std::min(workers, kPairsAtOnce)));
    // The walk's own failures have their lines already; a form that failed has not.
    const bool walked = exportEachPairOnce(set, forms, messages, report, progress, pairWorkers);
    return commitHdf5File(output, walked, counted, report);
}

}  // namespace rayfold
