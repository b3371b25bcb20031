/*
 * Writes the rows of a result set's pairs into one stats file. exportResultSetStats opens the
 * output, lets exportEachPairOnce walk the pairs through a StatsPairForms, and commits at the end.
 * The forms object appends each finished pair and remembers its name, which is how pairs without
 * rows can be named after a walk that fell short.
 */
#include "app/export/StatsExport.h"

#include <set>
#include <string>

#include "app/base/DirectoryReport.h"
#include "app/base/RunMessages.h"
#include "app/export/DirectoryMessages.h"
#include "app/export/OneFileExport.h"
#include "app/export/PairExport.h"
#include "app/export/PairsAtOnce.h"
#include "app/export/PairsSeen.h"
#include "app/export/ResultSet.h"
#include "app/output/Hdf5PairOutput.h"
#include "app/output/StatsOutput.h"
#include <rayfold/binary/BinaryIndex.h>

namespace rayfold {

namespace {

// Each pair's rows into the file in the order of the index; a pair cut short leaves none.
class StatsPairForms : public PairForms {
  public:
    explicit StatsPairForms(StatsOutput& output) : output_(output) {}

    std::unique_ptr<OutputForm> formForPair() override { return output_.pairOutput(); }
    void pairTold(OutputForm& form) override {
        // The cast relies on being given a form that formForPair made.
        auto& pair = static_cast<StatsPairOutput&>(form);
        if (!pair.rows().failure().empty()) {
            output_.fail(pair.rows().failure());
        } else if (pair.complete() && output_.append(pair.rows())) {
            // Noted only after append has succeeded, so written() does not vouch for a pair that
            // was cut short or refused.
            written_.insert(pair.pairName());
        }
    }
    bool written(const std::string& pairName) const { return written_.count(pairName) != 0; }

  private:
    StatsOutput& output_;
    std::set<std::string> written_;
};

bool writeFailed(const StatsOutput& output, DirectoryMessages& messages) {
    return tellUnwritable("stats file", output.filePath(), output.failure(), messages);
}

// Names each pair of the index that the file holds no rows of: its files could not be read, or
// the walk stopped before it.
void tellMissingPairs(const ResultSet& set, const StatsPairForms& forms, const StatsOutput& output,
                      DirectoryMessages& messages) {
    PairsSeen seen;
    for (const tarvix::binary::PathFileEntry& entry : set.index().pathFiles) {
        if (!seen.firstTime(entry)) {
            continue;
        }
        // Must come out equal to the pairName() noted by the forms, or a written pair would be
        // told as missing.
        const std::string name = pairGroupName(describeEntry(entry));
        if (!forms.written(name)) {
            messages.line(MessageKind::Error, "  Error: No rows in stats file for pair: " + name);
            messages.reason(output.filePath(), "holds no rows of pair " + name);
        }
    }
}

}  // namespace

bool exportResultSetStats(const ResultSet& set, RunMessages& messages, DirectoryReport& report,
                          RunProgress& progress, unsigned workers) {
    // Stays false through every early return; only the last step can set it true.
    report.exported = false;
    if (!set.loaded) {
        return false;
    }
    StatsOutput output(oneFileFolder(set));
    DirectoryMessages counted(messages, report);
    counted.line(MessageKind::Detail, "  Writing stats file: " + output.filePath());
    if (!output.open()) {
        return writeFailed(output, counted);
    }
    StatsPairForms forms(output);
    const bool walked = exportEachPairOnce(set, forms, messages, report, progress, workers);
    // Committed even when the walk fell short: the pairs already appended are kept and the file is
    // counted, though the export returns false.
    if (!output.commit()) {
        report.exported = false;
        return writeFailed(output, counted);
    }
    countWrittenFile(output.filePath(), report);
    if (!walked) {
        tellMissingPairs(set, forms, output, counted);
    }
    report.exported = walked;
    return walked;
}

}  // namespace rayfold
