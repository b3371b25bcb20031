/*
 * Splits a pair's receiver points into ranges that can be worked on apart, and settles how many
 * workers a run has and which items fall to its part. The ranges follow one another from 0 to
 * receiverPoints without gap or overlap: pointRangesOf first cuts where files begin and hands the
 * result to cutFurther when there are too few ranges. The rest are independent helpers, and no
 * state is kept between calls.
 */
#include "app/run/WorkPlan.h"

#include <algorithm>
#include <charconv>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include "app/run/RunOptions.h"
#include <rayfold/binary/BinaryIndex.h>
#include <rayfold/binary/BinaryOutputFileWrapper.h>
#include <rayfold/binary/HeldFiles.h>
#include <rayfold/binary/PathDataReader.h>

namespace rayfold {

namespace {

// Each range cut into pieces of about equal points, the pieces shared out by the ranges'
// points, so that there are about `atLeast` of them in all.
std::vector<PointRange> cutFurther(const std::vector<PointRange>& ranges, uint32_t receiverPoints,
                                   uint32_t minimumPoints, size_t atLeast) {
    std::vector<PointRange> pieces;
    for (const PointRange& range : ranges) {
        const uint64_t points = range.end - range.first;
        // Rounded up, so that the shares add up to at least atLeast before the limit below
        // applies: for 8 pieces of 1000 points, ranges of 700 and 300 get 6 and 3. The caller must
        // rule out receiverPoints of 0.
        const uint64_t share = (atLeast * points + receiverPoints - 1) / receiverPoints;
        // The quotient rounds down, which keeps each piece of a split range at minimumPoints or
        // more: 250 points with a minimum of 100 give at most 2 pieces. A shorter range stays
        // whole.
        const uint64_t count =
            std::clamp<uint64_t>(share, 1, std::max<uint64_t>(points / minimumPoints, 1));
        for (uint64_t k = 0; k < count; ++k) {
            // A piece ends at the very expression the next one starts with, so rounding leaves no
            // gap: 10 points in 3 pieces are cut at 0, 3, 6 and 10.
            pieces.push_back({static_cast<uint32_t>(range.first + points * k / count),
                              static_cast<uint32_t>(range.first + points * (k + 1) / count)});
        }
    }
    return pieces;
}

}  // namespace

std::vector<PointRange> pointRangesOf(const tarvix::binary::PathDataReader& reader,
                                      uint32_t receiverPoints, uint32_t minimumPoints,
                                      size_t atLeast) {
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
        // With a minimum of 100, cuts at 40, 120 and 180 leave [0, 120) and [120, receiverPoints).
        // The floor of 1 drops a repeated cut, which would otherwise make an empty range.
        if (cut - last.first >= std::max(minimumPoints, 1u)) {
            // Set before push_back, which may move the ranges and leave the reference dangling.
            last.end = cut;
            ranges.push_back({cut, receiverPoints});
        }
    }
    // A pair without points must return here, because cutFurther divides by receiverPoints.
    if (ranges.size() >= atLeast || receiverPoints == 0) {
        return ranges;
    }
    return cutFurther(ranges, receiverPoints, std::max(minimumPoints, 1u), atLeast);
}

namespace {

bool startsAsGzip(const std::string& path, const tarvix::binary::HeldFiles* held) {
    if (held != nullptr) {
        const std::vector<uint8_t>* bytes = held->find(path);
        return bytes != nullptr && bytes->size() >= 2 && (*bytes)[0] == 0x1f && (*bytes)[1] == 0x8b;
    }
    unsigned char magic[2] = {};
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened or is shorter than two bytes counts as not compressed.
    const bool gzip = descriptor >= 0 && ::pread(descriptor, magic, 2, 0) == 2 &&
                      magic[0] == 0x1f && magic[1] == 0x8b;
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    return gzip;
}

}  // namespace

bool anyGzipPathFile(const tarvix::binary::PathDataReader& reader) {
    const tarvix::binary::BinaryOutputFileWrapper& wrapper = reader.wrapper();
    for (const auto& file : wrapper.pathsCache()) {
        if (startsAsGzip(file.stream->name(), wrapper.heldFiles())) {
            return true;
        }
    }
    return false;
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
    // Written ahead of the checks so that each failing return carries it; success clears it.
    why = "option '--shard' needs K/N with 1 <= K <= N, not '" + std::string(text) + "'";
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    ShardPart part;
    const auto number = [](std::string_view digits, uint32_t& value) {
        // The number must use up its whole text and fit 32 bits, so "1/4x", "+1/4" and "/4" are
        // refused.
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
    // shardIndex counts from 1 and ordinals from 0: part 2 of 3 takes items 1, 4, 7. Testing
    // shardCount first also avoids a remainder by 0.
    return options.shardCount <= 1 || ordinal % options.shardCount == options.shardIndex - 1;
}

}  // namespace rayfold
