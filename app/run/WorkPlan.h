#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvix::binary {
class PathDataReader;
}  // namespace tarvix::binary

namespace rayfold {

struct RunOptions;

// Receiver points [first, end) of a pair.
struct PointRange {
    uint32_t first = 0;
    uint32_t end = 0;
};

// The pair's points cut where no path file spans the cut, so that a walk starting at a cut reads
// the same files in the same order as the walk of the whole pair does there. Each range holds
// at least minimumPoints points (the last one aside), so that small files are not each a work
// item of their own. Fewer ranges than `atLeast` are cut further, inside their files, into
// pieces of about equal points, none below minimumPoints: a reader starting inside a file
// reads it from there. Depends on the files alone, so that every part of a sharded run cuts
// alike. At least one range, [0, 0) for a pair without points.
std::vector<PointRange> pointRangesOf(const tarvix::binary::PathDataReader& reader,
                                      uint32_t receiverPoints, uint32_t minimumPoints,
                                      size_t atLeast = 1);

// Whether any of the pair's path files is gzip-compressed, by its first bytes.
bool anyGzipPathFile(const tarvix::binary::PathDataReader& reader);

// The cores the process may run on (its affinity mask), at least 1.
unsigned availableCores();

// Workers of a run: options.jobs, or the cores available when it is 0.
unsigned workersOf(const RunOptions& options);

// "K/N" with 1 <= K <= N: the K-th of N parts. Empty when the text is not that; why says what.
struct ShardPart {
    uint32_t index = 1;
    uint32_t count = 1;
};
std::optional<ShardPart> parseShard(std::string_view text, std::string& why);

// Whether the work item with this ordinal (counted over the whole run, from 0) belongs to the
// run's part: items are dealt to the parts in turn.
bool inShard(const RunOptions& options, uint64_t ordinal);

}  // namespace rayfold
