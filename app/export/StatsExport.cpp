#include "app/export/StatsExport.h"

#include <string>

#include <QDir>

#include "app/base/DirectoryReport.h"
#include "app/base/RunMessages.h"
#include "app/export/DirectoryMessages.h"
#include "app/export/PairsAtOnce.h"
#include "app/export/ResultSet.h"
#include "app/output/StatsOutput.h"

namespace rayfold {

namespace {

// Each pair's rows into the file in the order of the index.
class StatsPairForms : public PairForms {
  public:
    explicit StatsPairForms(StatsOutput& output) : output_(output) {}

    std::unique_ptr<OutputForm> formForPair() override { return StatsOutput::pairOutput(); }
    void pairTold(OutputForm& form) override {
        // After a failure the file is not committed: the rest need not be written.
        if (output_.failure().empty()) {
            output_.append(static_cast<StatsPairOutput&>(form).takeRows());
        }
    }

  private:
    StatsOutput& output_;
};

bool writeFailed(const StatsOutput& output, DirectoryMessages& messages) {
    messages.line(MessageKind::Error, "  Error: Unable to write stats file: " + output.filePath());
    messages.reason(output.filePath(), output.failure());
    return false;
}

}  // namespace

bool exportResultSetStats(const ResultSet& set, RunMessages& messages, DirectoryReport& report,
                          RunProgress& progress, unsigned workers) {
    report.exported = false;
    if (!set.loaded) {
        return false;
    }
    const QString folder =
        set.outputDirectory.isEmpty() ? QDir(set.directory).canonicalPath() : set.outputDirectory;
    StatsOutput output(folder.toLocal8Bit().toStdString());
    DirectoryMessages counted(messages, report);
    counted.line(MessageKind::Detail, "  Writing stats file: " + output.filePath());
    if (!output.open()) {
        return writeFailed(output, counted);
    }
    StatsPairForms forms(output);
    const bool walked = exportEachPairOnce(set, forms, messages, report, progress, workers);
    if (!output.commit()) {
        report.exported = false;
        return writeFailed(output, counted);
    }
    report.filesWritten += 1;
    report.bytesWritten += output.bytesWritten();
    report.exported = walked;
    return walked;
}

}  // namespace rayfold
