#pragma once

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <QString>

#include "app/output/CsvRow.h"
#include "app/output/OutputForm.h"

namespace rayfold {

class RunMessages;
struct DirectoryReport;

// The CSV files of one results directory: one per combination with records, named by the
// result file naming rule, each replaced whole through a SafeFile. The names keep set ids modulo
// 65536, so two pairs can share them: a name that another pair wrote is not overwritten.
class CsvOutput : public OutputForm {
  public:
    // What of a pair its file names keep: the set ids modulo 65536 and the transmitter point.
    using NameKey = std::tuple<uint16_t, uint16_t, int32_t>;
    // Those that two of a directory's pairs share, so that which writes a name first matters.
    using SharedNames = std::set<NameKey>;
    static SharedNames sharedNamesOf(const std::vector<PairDescription>& pairs);

    // pairs: every pair the output will be given, so that names two of them share are known
    // before either writes (only those are remembered).
    CsvOutput(const QString& canonicalDirectory, const std::vector<PairDescription>& pairs,
              RunMessages& messages, DirectoryReport& report);
    // The same with the shared names of the pairs already found: work items of one directory
    // find them once.
    CsvOutput(const QString& canonicalDirectory, SharedNames sharedNames, RunMessages& messages,
              DirectoryReport& report);

    bool beginPair(const PairDescription& pair, const LocalPosition& txPosition) override;
    bool wantsPositions() const override { return false; }
    void receiverPosition(uint32_t rxPoint, const LocalPosition& position) override;
    bool writeCombination(const Combination& combination,
                          std::span<const PathRecord> records) override;
    bool endPair() override;

  private:
    // Which pair wrote a file: the names keep only part of it.
    struct PairIdentity {
        uint32_t txSetId = 0;
        uint32_t rxSetId = 0;
        int32_t txPoint = 0;
        bool operator==(const PairIdentity&) const = default;
        auto operator<=>(const PairIdentity&) const = default;
    };
    static NameKey nameKeyOf(const PairIdentity& pair);

    std::string pathOf(const Combination& combination) const;
    static std::string prefixOf(const QString& canonicalDirectory);
    // Empty when the current pair may write path; else why not.
    std::string ownerConflict(const std::string& path) const;
    bool fail(const std::string& path, const std::string& why);

    std::string directoryPrefix_;
    RunMessages& messages_;
    DirectoryReport& report_;
    PairIdentity pair_;
    bool pairSharesNames_ = false;
    SharedNames sharedKeys_;
    std::map<std::string, PairIdentity> written_;  // files of pairs that share names
    std::string text_;                             // reused for every file
    CsvRowWriter rows_;
};

}  // namespace rayfold
