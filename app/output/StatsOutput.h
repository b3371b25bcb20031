#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/output/SafeFile.h"
#include "app/output/StatsPairOutput.h"

namespace rayfold {

// The statistics of one results directory as one CSV file, "stats.csv": the header line, then
// the rows of each pair as they are appended. Written under a temporary name in the same
// directory and renamed over stats.csv by commit(); until then, and whenever anything failed,
// stats.csv is left as it was.
class StatsOutput {
  public:
    static constexpr const char* kFileName = "stats.csv";

    // directory: local 8-bit path of an existing directory.
    explicit StatsOutput(const std::string& directory);

    // Creates the temporary file and writes the header line.
    bool open();
    // A form for one pair's rows, to be walked on any thread.
    std::unique_ptr<StatsPairOutput> pairOutput() const;
    // Appends the rows of a pair, in the order pairs are to be in the file.
    bool append(SpilledRows& rows);
    // A failure elsewhere (a pair's rows could not be held): the file is not committed.
    void fail(const std::string& why);
    // False (and stats.csv unchanged) after any failure.
    bool commit();

    const std::string& filePath() const { return file_.targetPath(); }
    // Why the first failure happened, in plain words; empty while all went well.
    const std::string& failure() const;

  private:
    bool write(std::string_view bytes);

    std::string directory_;
    SafeFile file_;
    std::string failure_;
};

}  // namespace rayfold
