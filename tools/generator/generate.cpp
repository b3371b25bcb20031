// Writes a generated results directory: rayfold-generate [options] output_directory
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "writer/ResultSetGenerator.h"

namespace {

using tarvix::writer::Compression;
using tarvix::writer::FileForms;
using tarvix::writer::GeneratedPair;
using tarvix::writer::GeneratedPath;
using tarvix::writer::GeneratorOptions;
using tarvix::writer::ResultSetGenerator;

const char kUsage[] =
    "usage: rayfold-generate [options] output_directory\n"
    "  --sample             the shipped sample: 6 points, 2x1 elements, 2 instances, mixed\n"
    "                       forms and compression, one identifier file left out\n"
    "  --points N           receiver points of each pair (default 10)\n"
    "  --points-per-file N  receiver points per path results file (default 4)\n"
    "  --elements T R       transmitter and receiver elements (default 2 2)\n"
    "  --instances N        instances (default 2)\n"
    "  --paths N            at most N paths per receiver point (default 6)\n"
    "  --exact-paths        exactly N paths (of --paths) at every receiver point\n"
    "  --pairs standard|point-to-set\n"
    "                       the three pair kinds (default) or one transmitter point to\n"
    "                       one receiver set\n"
    "  --tx-points N        with point-to-set: N transmitter points of set 1, each its own\n"
    "                       pair to receiver set 2 (default 1)\n"
    "  --files N            each pair's points split evenly over N path results files\n"
    "                       (in place of --points-per-file)\n"
    "  --form current|legacy|mixed\n"
    "  --compression plain|gzip|mixed\n"
    "  --seed N\n"
    "  --missing-p2m PAIR POINT   leave out one identifier file (repeatable)\n"
    "  --input-power W[,W...]     the transmitter's input power (W) of the first instances;\n"
    "                       later ones have none (default 1 W for every instance)\n";

// Steps k onto the option's value, so the caller's loop goes on after it and repeated calls read
// successive arguments: for "--elements 2 4" the first call returns 2 and the second 4. Throws
// when the arguments run out or when text is left over after the number.
unsigned long number(int& k, int argc, char* argv[]) {
    if (++k >= argc) {
        throw std::invalid_argument(std::string("missing value after ") + argv[k - 1]);
    }
    char* end = nullptr;
    const unsigned long value = std::strtoul(argv[k], &end, 10);
    // strtoul leaves end at the first character it did not take, so "12x" stops at the x and is
    // refused. An empty argument leaves end at the terminator as well, hence the separate test.
    if (*argv[k] == '\0' || *end != '\0') {
        throw std::invalid_argument(std::string("not a number: ") + argv[k]);
    }
    return value;
}

std::string_view word(int& k, int argc, char* argv[]) {
    if (++k >= argc) {
        throw std::invalid_argument(std::string("missing value after ") + argv[k - 1]);
    }
    return argv[k];
}

// "0.5,2": positive watts, one per instance.
std::vector<double> powerList(int& k, int argc, char* argv[]) {
    const std::string_view text = word(k, argc, argv);
    std::vector<double> powers;
    size_t begin = 0;
    // The bound is inclusive so that a trailing comma is noticed: for "0.5," the size is 4, begin
    // becomes 4, and the empty last item is refused. For "0.5,2" the items start at 0 and 4, and
    // begin = 6 ends the loop.
    while (begin <= text.size()) {
        const size_t end = std::min(text.find(',', begin), text.size());
        const std::string item(text.substr(begin, end - begin));
        char* stop = nullptr;
        const double watts = std::strtod(item.c_str(), &stop);
        // The negated comparison also refuses NaN, which strtod accepts and for which watts <= 0.0
        // would be false.
        if (item.empty() || *stop != '\0' || !(watts > 0.0)) {
            throw std::invalid_argument("not a power in watts: " + item);
        }
        powers.push_back(watts);
        begin = end + 1;
    }
    return powers;
}

// The generator draws each point's path count at random; fill every point up to exactly
// `count` paths from further draws (other seeds), numbered on as the generator numbers them.
void makePathCountsExact(GeneratorOptions& options) {
    const uint32_t count = options.maxPathsPerPoint;
    std::vector<std::shared_ptr<const ResultSetGenerator>> draws;
    // Copied before options.paths is replaced below, so the draws do not call the lambda that
    // calls them. Changes made to options after this function returns do not reach the draws.
    GeneratorOptions drawOptions = options;
    // Each round adds half of `count` paths on average, so a few rounds fill a point.
    for (uint64_t round = 0; round < 64; ++round) {
        // Round 0 keeps the caller's seed, so a point is filled first from the draw that seed
        // gives.
        drawOptions.seed = options.seed + round * 0x9E3779B9ull;
        draws.push_back(std::make_shared<const ResultSetGenerator>(drawOptions));
    }
    // The lambda shares ownership of the draws, so they outlive this function, and copying the
    // lambda does not copy the 64 generators.
    options.paths = [draws, count](size_t pair, uint32_t point) {
        std::vector<GeneratedPath> paths;
        // Each round moves on to the next draw and also to the next point number, so once the 64
        // draws are used up, draw 0 is asked about point + 64 and not about the same point again.
        // A count of 0 gives an empty list at once.
        for (uint32_t round = 0; paths.size() < count; ++round) {
            for (GeneratedPath& path : draws[round % draws.size()]->pathsAt(pair, point + round)) {
                if (paths.size() == count) {
                    break;
                }
                // Numbers the paths from 1 above the low four bits, which are kept from the drawn
                // id: a third path whose low bits are 2 gets 3 * 16 + 2 = 50.
                path.pathId = static_cast<uint32_t>(paths.size() + 1) * 16 + (path.pathId & 15u);
                paths.push_back(std::move(path));
            }
        }
        return paths;
    };
}

// Points per file that split `points` into exactly `files` ranges of near-equal size.
uint32_t pointsPerFileFor(uint32_t points, unsigned long files) {
    if (files == 0 || files > points) {
        throw std::invalid_argument("--files must be between 1 and the number of points");
    }
    // Rounds up, then checks that files of that size come to the wanted number. 10 points in 4
    // files give 3 per file, and 10 points at 3 per file need 4 files, which fits; 10 points in 6
    // files give 2 per file, which fills only 5 files, so that split is refused.
    const uint32_t perFile = static_cast<uint32_t>((points + files - 1) / files);
    if ((points + perFile - 1) / perFile != files) {
        throw std::invalid_argument("cannot split " + std::to_string(points) + " points into " +
                                    std::to_string(files) + " files of equal size");
    }
    return perFile;
}

}  // namespace

// Reads the whole command line first, then applies the settings that depend on others, so --points
// may stand before or after --pairs and --files. Returns 2 with the usage text for an unknown
// option and for a missing or second directory, and 1 when something throws, a malformed number
// included.
int main(int argc, char* argv[]) {
    try {
        GeneratorOptions options;
        std::string directory;
        bool exactPaths = false;
        bool pointToSet = false;
        unsigned long files = 0;
        unsigned long txPoints = 1;
        for (int k = 1; k < argc; ++k) {
            const std::string_view arg = argv[k];
            if (arg == "--sample") {
                // Replaces the whole options object, so settings stored in it by earlier arguments
                // are lost, while those kept in the local variables above survive. Arguments after
                // --sample adjust the sample.
                options = tarvix::writer::ResultSetGenerator::sampleOptions();
            } else if (arg == "--points") {
                options.receiverPoints = static_cast<uint32_t>(number(k, argc, argv));
            } else if (arg == "--points-per-file") {
                options.pointsPerFile = static_cast<uint32_t>(number(k, argc, argv));
            } else if (arg == "--elements") {
                // Separate statements fix the order in which the two values are read: transmitter
                // first, then receiver.
                options.txElements = static_cast<uint16_t>(number(k, argc, argv));
                options.rxElements = static_cast<uint16_t>(number(k, argc, argv));
            } else if (arg == "--instances") {
                options.instances = static_cast<uint16_t>(number(k, argc, argv));
            } else if (arg == "--paths") {
                options.maxPathsPerPoint = static_cast<uint32_t>(number(k, argc, argv));
            } else if (arg == "--exact-paths") {
                exactPaths = true;
            } else if (arg == "--pairs") {
                const std::string_view layout = word(k, argc, argv);
                if (layout != "standard" && layout != "point-to-set") {
                    throw std::invalid_argument("unknown pair layout: " + std::string(layout));
                }
                pointToSet = layout == "point-to-set";
            } else if (arg == "--tx-points") {
                txPoints = number(k, argc, argv);
            } else if (arg == "--files") {
                files = number(k, argc, argv);
            } else if (arg == "--seed") {
                options.seed = number(k, argc, argv);
            } else if (arg == "--missing-p2m") {
                const size_t pair = number(k, argc, argv);
                options.missingPathIdFiles.insert(
                    {pair, static_cast<uint32_t>(number(k, argc, argv))});
            } else if (arg == "--input-power") {
                options.txInputPowers = powerList(k, argc, argv);
            } else if (arg == "--form") {
                const std::string_view form = word(k, argc, argv);
                options.forms = form == "legacy"  ? FileForms::Legacy
                                : form == "mixed" ? FileForms::Mixed
                                                  : FileForms::Current;
            } else if (arg == "--compression") {
                const std::string_view mode = word(k, argc, argv);
                options.compression = mode == "gzip"    ? Compression::Gzip
                                      : mode == "mixed" ? Compression::Mixed
                                                        : Compression::Plain;
            } else if (!arg.empty() && arg[0] != '-' && directory.empty()) {
                directory = arg;
            } else {
                std::cerr << kUsage;
                return 2;
            }
        }
        if (directory.empty()) {
            std::cerr << kUsage;
            return 2;
        }
        // The upper bound is the largest int32_t, the type each point number is cast to below.
        if (txPoints == 0 || txPoints > 0x7FFFFFFFul || (txPoints != 1 && !pointToSet)) {
            throw std::invalid_argument("--tx-points takes a positive number, with point-to-set");
        }
        if (pointToSet) {
            options.pairs.clear();
            // Point numbers start at 0: --tx-points 3 gives three pairs, with points 0, 1 and 2,
            // each with the full number of receiver points.
            for (unsigned long point = 0; point < txPoints; ++point) {
                options.pairs.push_back(GeneratedPair{
                    1, 1, 2, static_cast<int32_t>(point), options.receiverPoints, {}, {}, {}});
            }
        }
        if (files != 0) {
            options.pointsPerFile = pointsPerFileFor(options.receiverPoints, files);
        }
        // Has to follow the changes to pairs and pointsPerFile, because it copies options for its
        // draws.
        if (exactPaths) {
            makePathCountsExact(options);
        }
        // Makes missing parent directories too, and accepts a directory that already exists.
        std::filesystem::create_directories(directory);
        ResultSetGenerator(options).write(directory);
        std::cout << "wrote " << directory << "\n";
    } catch (const std::exception& error) {
        std::cerr << "rayfold-generate: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
