#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rayfold {

// A file at fault and why, in plain words.
struct FileError {
    std::string file;
    std::string reason;
};

// What became of one results directory: the counts a summary reports.
struct DirectoryReport {
    std::string directory;        // as given
    std::string outputDirectory;  // where its files went: the directory itself or OUT/NAME
    bool loaded = false;
    bool exported = false;
    uint64_t pairs = 0;
    uint64_t receiverPoints = 0;
    uint64_t filesWritten = 0;
    uint64_t combinationsSkipped = 0;  // combinations or points skipped with an error line
    uint64_t warnings = 0;
    uint64_t bytesWritten = 0;
    double seconds = 0;
    std::vector<FileError> errors;

    // Adds the counts of other (pairs to bytes written), not its flags, time or errors.
    void addCounts(const DirectoryReport& other) {
        pairs += other.pairs;
        receiverPoints += other.receiverPoints;
        filesWritten += other.filesWritten;
        combinationsSkipped += other.combinationsSkipped;
        warnings += other.warnings;
        bytesWritten += other.bytesWritten;
    }

    // The counts and the errors of part of the directory's work (a pair, a work item).
    void addPart(const DirectoryReport& part) {
        addCounts(part);
        errors.insert(errors.end(), part.errors.begin(), part.errors.end());
    }

    // Everything that should have been written was; warnings do not count.
    bool complete() const { return loaded && exported && combinationsSkipped == 0; }
};

}  // namespace rayfold
