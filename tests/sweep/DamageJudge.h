#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sweep/ExportChild.h"
#include "sweep/StoredValues.h"

namespace rayfold::sweep {

// One damaged copy of the sample: a file cut to `length` bytes, or byte `offset` xor-ed.
struct Damage {
    std::string file;
    enum Kind { Cut, Flip } kind = Cut;
    size_t length = 0;  // Cut
    size_t offset = 0;  // Flip
    uint8_t mask = 0;   // Flip
    std::string describe(size_t fileSize, uint8_t original) const;
};

// Judges one export of damaged input against the clean run.
class DamageJudge {
  public:
    DamageJudge(std::map<std::string, std::string> cleanCsv, const StoredValues& values,
                std::vector<std::string> inputNames, const Limits& limits);

    // What went wrong; empty when the run kept every rule.
    std::vector<std::string> judge(const Damage& damage, const ExportOutcome& outcome,
                                   const std::map<std::string, std::string>& writtenCsv,
                                   const std::vector<std::string>& otherEntries) const;

  private:
    std::set<std::string> csvOfPassedOverEntries(const std::string& output) const;
    std::optional<std::string> compare(const std::string& name, const std::string& clean,
                                       const std::string& written, const Damage& damage,
                                       const std::optional<Feed>& feed) const;

    std::map<std::string, std::string> cleanCsv_;
    const StoredValues& values_;
    std::vector<std::string> inputNames_;
    Limits limits_;
};

}  // namespace rayfold::sweep
