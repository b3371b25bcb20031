#include "app/export/Hdf5Export.h"

#include <string>

#include "app/base/DirectoryReport.h"
#include "app/base/RunMessages.h"
#include "app/export/DirectoryMessages.h"
#include "app/export/OneFileExport.h"
#include "app/export/PairsAtOnce.h"
#include "app/export/ResultSet.h"
#include "app/output/Hdf5Output.h"

namespace rayfold {

namespace {

// Each pair into a group of the one file; a pair's failure is the file's.
class Hdf5PairForms : public PairForms {
  public:
    explicit Hdf5PairForms(Hdf5Output& output) : output_(output) {}

    std::unique_ptr<OutputForm> formForPair() override { return output_.pairOutput(); }
    void pairTold(OutputForm& form) override {
        const std::string& failure = static_cast<Hdf5PairOutput&>(form).failure();
        if (!failure.empty()) {
            output_.pairFailed(failure);
        }
    }

  private:
    Hdf5Output& output_;
};

bool writeFailed(const Hdf5Output& output, DirectoryMessages& messages) {
    return tellUnwritable("HDF5 file", output.filePath(), output.failure(), messages);
}

}  // namespace

bool exportResultSetHdf5(const ResultSet& set, RunMessages& messages, DirectoryReport& report,
                         RunProgress& progress, unsigned workers) {
    report.exported = false;
    if (!set.loaded) {
        return false;
    }
    Hdf5Output output(oneFileFolder(set), describeHdf5File(set), workers);
    DirectoryMessages counted(messages, report);
    counted.line(MessageKind::Detail, "  Writing HDF5 file: " + output.filePath());
    if (!output.open()) {
        return writeFailed(output, counted);
    }
    Hdf5PairForms forms(output);
    // The walk's own failures have their lines already; a form that failed has not.
    // Without HDF5's thread-safe build only one thread may call it.
    const unsigned pairWorkers = Hdf5ChunkWriter::threaded() ? workers : 1;
    const bool walked = exportEachPairOnce(set, forms, messages, report, progress, pairWorkers);
    return commitHdf5File(output, walked, counted, report);
}

}  // namespace rayfold
