#include "app/output/StatsOutput.h"

#include "app/output/StatsRow.h"

namespace rayfold {

StatsOutput::StatsOutput(const std::string& directory) : file_(directory + "/" + kFileName) {}

bool StatsOutput::open() {
    std::string header(kStatsHeader);
    header += '\n';
    return file_.open() && append(header);
}

std::unique_ptr<StatsPairOutput> StatsOutput::pairOutput() {
    return std::make_unique<StatsPairOutput>();
}

bool StatsOutput::append(std::string_view rows) {
    if (!file_.write(rows)) {
        return false;
    }
    bytes_ += rows.size();
    return true;
}

bool StatsOutput::commit() {
    return file_.commit();
}

}  // namespace rayfold
