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
    // pairs: every pair the output will be given, so that names two of them share are known
    // before either writes (only those are remembered).
    CsvOutput(QString canonicalDirectory, const std::vector<PairDescription>& pairs,
              RunMessages& messages, DirectoryReport& report);

    bool beginPair(const PairDescription& pair, const LocalPosition& txPosition) override;
    bool wantsPositions() const override { return false; }
    void receiverPosition(uint32_t rxPoint, const LocalPosition& position) override;
    bool writeCombination(const Combination& combination,
                          std::span<const PathRecord> records) override;
    bool endPair() override;

    // Whether two of the pairs share file names, so that which writes a name first matters.
    static bool namesShared(const std::vector<PairDescription>& pairs);

  private:
    // Which pair wrote a file: the names keep only part of it.
    struct PairIdentity {
        uint32_t txSetId = 0;
        uint32_t rxSetId = 0;
        int32_t txPoint = 0;
        bool operator==(const PairIdentity&) const = default;
        auto operator<=>(const PairIdentity&) const = default;
    };
    // What of a pair its file names keep.
    using NameKey = std::tuple<uint16_t, uint16_t, int32_t>;
    static NameKey nameKeyOf(const PairIdentity& pair);
    static std::set<NameKey> sharedKeysOf(const std::vector<PairDescription>& pairs);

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
    std::set<NameKey> sharedKeys_;
    std::map<std::string, PairIdentity> written_;  // files of pairs that share names
    std::string text_;                             // reused for every file
    CsvRowWriter rows_;
};

}  // namespace rayfold
