// The channels export of one results directory, called as the command line will call it, for
// whole-process timing beside reading the inputs (bench/channels_form):
//     channels_export_bench DIR [SUBCARRIERS [SPACING_HZ [WORKERS]]]
// Exits 0 when channels.h5 was written and every combination exported, 1 otherwise.
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <QString>

#include "app/base/DirectoryReport.h"
#include "app/base/RunProgress.h"
#include "app/export/ChannelsExport.h"
#include "app/export/ResultSet.h"
#include "app/run/Run.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [SUBCARRIERS [SPACING_HZ [WORKERS]]]\n", argv[0]);
        return 2;
    }
    // As the program sets it, so that peak memory is the program's.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    rayfold::ChannelGrid grid{64, 15e3};
    if (argc > 2) {
        grid.subcarriers = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    }
    if (argc > 3) {
        grid.spacingHz = std::strtod(argv[3], nullptr);
    }
    const unsigned workers = argc > 4 ? static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10))
                                      : std::max(1u, std::thread::hardware_concurrency());
    rayfold::ResultSet set;
    set.directory = QString::fromLocal8Bit(argv[1]);
    rayfold::DirectoryReport report;
    set.loaded = report.loaded = rayfold::loadResultSet(set, rayfold::silentMessages(), report);
    rayfold::RunProgress progress;
    const bool written = rayfold::exportResultSetChannels(set, grid, rayfold::silentMessages(),
                                                          report, progress, workers);
    return written && report.complete() ? 0 : 1;
}
