/*
 * Gathers the rows of separately filled pair outputs into one file that replaces the old one only
 * on commit(). Call open() first, then append() for each pair in file order, then commit().
 * Failures come from two places, the file itself and the rows, and failure() joins them.
 */
#include "app/output/StatsOutput.h"

#include "app/output/StatsRow.h"

namespace rayfold {

StatsOutput::StatsOutput(const std::string& directory)
    : directory_(directory), file_(directory + "/" + kFileName) {}

bool StatsOutput::open() {
    std::string header(kStatsHeader);
    header += '\n';
    return file_.open() && write(header);
}

std::unique_ptr<StatsPairOutput> StatsOutput::pairOutput() const {
    return std::make_unique<StatsPairOutput>(directory_);
}

bool StatsOutput::write(std::string_view bytes) {
    return file_.write(bytes);
}

bool StatsOutput::append(SpilledRows& rows) {
    if (!failure().empty()) {
        return false;
    }
    if (!rows.readBack([this](std::string_view piece) { return write(piece); })) {
        // When the write failed and not the reading, rows.failure() is empty. failure_ then stays
        // empty and failure() gives the file's own reason.
        fail(rows.failure());
        return false;
    }
    return true;
}

void StatsOutput::fail(const std::string& why) {
    if (failure_.empty()) {
        failure_ = why;
    }
}

const std::string& StatsOutput::failure() const {
    return failure_.empty() ? file_.failure() : failure_;
}

bool StatsOutput::commit() {
    // A failure noted through fail() is unknown to file_, so it has to be checked here to keep the
    // old file in place.
    return failure_.empty() && file_.commit();
}

}  // namespace rayfold
