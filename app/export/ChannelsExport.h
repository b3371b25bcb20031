#pragma once

#include "app/output/ChannelGrid.h"

namespace rayfold {

struct ResultSet;
struct DirectoryReport;
class RunMessages;
class RunProgress;

// Exports the frequency responses of every pair of a loaded set, each once however many path
// files the index lists it in, at the subcarriers of grid, into one file, channels.h5, in the
// set's output folder (its own directory unless set.outputDirectory names another). The pairs
// are walked as the HDF5 export walks them, so its lines, reasons and counts are that export's;
// a point whose paths cannot be read is NaN in H, and a reason naming channels.h5 says which
// group lacks what. False (and no channels.h5 written) when the set is not loaded, a reader for a
// pair cannot be built or the file could not be written.
// workers: threads that read pairs and compute responses at once (at least 1).
bool exportResultSetChannels(const ResultSet& set, const ChannelGrid& grid, RunMessages& messages,
                             DirectoryReport& report, RunProgress& progress, unsigned workers = 1);

}  // namespace rayfold
