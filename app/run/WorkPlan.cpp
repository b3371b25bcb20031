#include "app/run/WorkPlan.h"

#include <algorithm>
#include <charconv>

#include <sched.h>

#include "app/run/RunOptions.h"
#include <rayfold/binary/BinaryIndex.h>
#include <rayfold/binary/BinaryOutputFileWrapper.h>
#include <rayfold/binary/PathDataReader.h>

namespace rayfold {

std::vector<PointRange> pointRangesOf(const tarvix::binary::PathDataReader& reader,
                                      uint32_t receiverPoints, uint32_t minimumPoints) {
    // Points that begin a file, kept where no other file reaches across them.
    std::vector<uint32_t> cuts;
    const auto& files = reader.wrapper().pathsCache();
    for (const auto& file : files) {
        const uint32_t cut = file.firstPoint;
        const bool spanned = std::any_of(files.begin(), files.end(), [cut](const auto& other) {
            return other.firstPoint < cut && other.lastPoint >= cut;
        });
        if (cut > 0 && cut < receiverPoints && !spanned) {
            cuts.push_back(cut);
        }
    }
    std::sort(cuts.begin(), cuts.end());
    std::vector<PointRange> ranges{{0, receiverPoints}};
    for (uint32_t cut : cuts) {
        PointRange& last = ranges.back();
        if (cut - last.first >= std::max(minimumPoints, 1u)) {
            last.end = cut;
            ranges.push_back({cut, receiverPoints});
        }
    }
    return ranges;
}

unsigned availableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) {
        return 1;
    }
    return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
}

unsigned workersOf(const RunOptions& options) {
    return options.jobs == 0 ? availableCores() : options.jobs;
}

std::optional<ShardPart> parseShard(std::string_view text, std::string& why) {
    why = "option '--shard' needs K/N with 1 <= K <= N, not '" + std::string(text) + "'";
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    ShardPart part;
    const auto number = [](std::string_view digits, uint32_t& value) {
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return !digits.empty() && error == std::errc() && end == digits.data() + digits.size();
    };
    if (!number(text.substr(0, slash), part.index) || !number(text.substr(slash + 1), part.count) ||
        part.index < 1 || part.index > part.count) {
        return std::nullopt;
    }
    why.clear();
    return part;
}

bool inShard(const RunOptions& options, uint64_t ordinal) {
    return options.shardCount <= 1 || ordinal % options.shardCount == options.shardIndex - 1;
}

}  // namespace rayfold
