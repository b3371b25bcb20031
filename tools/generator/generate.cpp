// Writes a generated results directory: rayfold-generate [options] output_directory
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "writer/ResultSetGenerator.h"

namespace {

using tarvix::writer::Compression;
using tarvix::writer::FileForms;
using tarvix::writer::GeneratorOptions;

const char kUsage[] =
    "usage: rayfold-generate [options] output_directory\n"
    "  --sample             the shipped sample: 6 points, 2x1 elements, 2 instances, mixed\n"
    "                       forms and compression, one identifier file left out\n"
    "  --points N           receiver points of each pair (default 10)\n"
    "  --points-per-file N  receiver points per path results file (default 4)\n"
    "  --elements T R       transmitter and receiver elements (default 2 2)\n"
    "  --instances N        instances (default 2)\n"
    "  --paths N            at most N paths per receiver point (default 6)\n"
    "  --form current|legacy|mixed\n"
    "  --compression plain|gzip|mixed\n"
    "  --seed N\n"
    "  --missing-p2m PAIR POINT   leave out one identifier file (repeatable)\n";

unsigned long number(int& k, int argc, char* argv[]) {
    if (++k >= argc) {
        throw std::invalid_argument(std::string("missing value after ") + argv[k - 1]);
    }
    char* end = nullptr;
    const unsigned long value = std::strtoul(argv[k], &end, 10);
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

}  // namespace

int main(int argc, char* argv[]) {
    try {
        GeneratorOptions options;
        std::string directory;
        for (int k = 1; k < argc; ++k) {
            const std::string_view arg = argv[k];
            if (arg == "--sample") {
                options = tarvix::writer::ResultSetGenerator::sampleOptions();
            } else if (arg == "--points") {
                options.receiverPoints = static_cast<uint32_t>(number(k, argc, argv));
            } else if (arg == "--points-per-file") {
                options.pointsPerFile = static_cast<uint32_t>(number(k, argc, argv));
            } else if (arg == "--elements") {
                options.txElements = static_cast<uint16_t>(number(k, argc, argv));
                options.rxElements = static_cast<uint16_t>(number(k, argc, argv));
            } else if (arg == "--instances") {
                options.instances = static_cast<uint16_t>(number(k, argc, argv));
            } else if (arg == "--paths") {
                options.maxPathsPerPoint = static_cast<uint32_t>(number(k, argc, argv));
            } else if (arg == "--seed") {
                options.seed = number(k, argc, argv);
            } else if (arg == "--missing-p2m") {
                const size_t pair = number(k, argc, argv);
                options.missingPathIdFiles.insert(
                    {pair, static_cast<uint32_t>(number(k, argc, argv))});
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
        std::filesystem::create_directories(directory);
        tarvix::writer::ResultSetGenerator(options).write(directory);
        std::cout << "wrote " << directory << "\n";
    } catch (const std::exception& error) {
        std::cerr << "rayfold-generate: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
