// Packs a results directory into one input of the whole-directory fuzz target:
// rayfold-fuzz-pack [--inflate] DIRECTORY OUTPUT. With --inflate a gzip file is stored inflated
// and marked to be compressed again on layout, so that mutations reach its data.
// rayfold-fuzz-pack --unpack INPUT DIRECTORY lays an input out as the target does, so that a
// finding can be run through the command line.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/support/DirectoryArchive.h"

namespace {

namespace fs = std::filesystem;

// Gives the bytes as stored: a gzip file comes back still compressed.
std::vector<uint8_t> readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The size is tested first, so a file of one byte or none is not indexed past its end.
bool isGzip(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b;
}

// Reads the file again from disk, through zlib, in chunks of up to 65536 bytes.
std::vector<uint8_t> inflated(const fs::path& path) {
    std::vector<uint8_t> bytes;
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) {
        throw std::runtime_error("cannot open " + path.string());
    }
    char chunk[1 << 16];
    int got = 0;
    // Ends on 0 (end of data) as well as on a negative result (an error), so got must outlive the
    // loop to tell them apart.
    while ((got = gzread(file, chunk, sizeof chunk)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // Closed before the check, so that the throw below does not leak the handle.
    gzclose(file);
    if (got < 0) {
        throw std::runtime_error("damaged gzip file " + path.string());
    }
    return bytes;
}

// Uses the same entry limit as the fuzz target, so both take the same entries from an input.
int unpack(const std::string& input, const std::string& directory) {
    const std::vector<uint8_t> bytes = readFile(input);
    fs::create_directories(directory);
    rayfold::fuzz::layOut(
        rayfold::fuzz::readArchive(bytes.data(), bytes.size(), rayfold::fuzz::kMaxArchiveEntries),
        directory);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args.front() == "--unpack") {
        try {
            return unpack(args[1], args[2]);
        } catch (const std::exception& error) {
            std::cerr << "rayfold-fuzz-pack: " << error.what() << '\n';
            return 1;
        }
    }
    const bool inflate = !args.empty() && args.front() == "--inflate";
    if (inflate) {
        // With the flag gone both packing forms leave two arguments: "--inflate results out"
        // becomes "results out".
        args.erase(args.begin());
    }
    if (args.size() != 2) {
        std::cerr << "usage: rayfold-fuzz-pack [--inflate] DIRECTORY OUTPUT\n"
                     "       rayfold-fuzz-pack --unpack INPUT DIRECTORY\n";
        // 2 marks wrong usage, 1 a failure while working.
        return 2;
    }
    try {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(args[0])) {
            // Looks at the top level only; CSV files are left out because they are what an export
            // writes, not what it reads.
            if (entry.is_regular_file() && entry.path().extension() != ".csv") {
                files.push_back(entry.path());
            }
        }
        // Directory iteration has no specified order; sorting makes the same files give the same
        // archive.
        std::sort(files.begin(), files.end());
        std::vector<rayfold::fuzz::ArchiveEntry> entries;
        for (const fs::path& path : files) {
            rayfold::fuzz::ArchiveEntry entry{path.filename().string(), readFile(path), false};
            // Files without the gzip magic stay as they are even with --inflate, and their
            // compress flag stays false.
            if (inflate && isGzip(entry.bytes)) {
                entry.bytes = inflated(path);
                entry.compress = true;
            }
            entries.push_back(std::move(entry));
        }
        // The archive is complete in memory before the output is opened, so an exception while
        // reading leaves an earlier output file untouched.
        const std::vector<uint8_t> bytes = rayfold::fuzz::archiveBytes(entries);
        std::ofstream(args[1], std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    } catch (const std::exception& error) {
        std::cerr << "rayfold-fuzz-pack: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
