/*
 * Writes each combination the walk hands over as one CSV file, built whole in text_ and then put
 * in place by replaceFile. beginPair must come first, as it sets the pair that pathOf and the
 * conflict check use. File names hold set ids cut to 16 bits, so different pairs can meet on one
 * name; such names are found in advance, and only for them is it recorded who wrote which file.
 */
#include "app/output/CsvOutput.h"

#include <utility>

#include "app/base/DirectoryReport.h"
#include "app/base/RunMessages.h"
#include "app/output/ResultFileName.h"
#include "app/output/SafeFile.h"

namespace rayfold {

CsvOutput::CsvOutput(const QString& canonicalDirectory, const std::vector<PairDescription>& pairs,
                     RunMessages& messages, DirectoryReport& report)
    : CsvOutput(canonicalDirectory, sharedNamesOf(pairs), messages, report) {}

CsvOutput::CsvOutput(const QString& canonicalDirectory, SharedNames sharedNames,
                     RunMessages& messages, DirectoryReport& report)
    : directoryPrefix_(prefixOf(canonicalDirectory)),
      messages_(messages),
      report_(report),
      sharedKeys_(std::move(sharedNames)) {}

CsvOutput::SharedNames CsvOutput::sharedNamesOf(const std::vector<PairDescription>& pairs) {
    SharedNames shared;
    std::map<NameKey, PairIdentity> firstOwner;
    for (const PairDescription& pair : pairs) {
        const PairIdentity identity{pair.txSetId, pair.rxSetId, pair.txPoint};
        // Set ids 1 and 65537 both become 1 in the key, so if the rest is equal the second pair
        // finds another owner and the key is shared. The same pair listed twice is no conflict.
        const auto [found, added] = firstOwner.try_emplace(nameKeyOf(identity), identity);
        if (!added && found->second != identity) {
            shared.insert(found->first);
        }
    }
    return shared;
}

CsvOutput::NameKey CsvOutput::nameKeyOf(const PairIdentity& pair) {
    // Must cut the ids just as pathOf does, or pairs that share file names would not be found.
    return {static_cast<uint16_t>(pair.txSetId), static_cast<uint16_t>(pair.rxSetId), pair.txPoint};
}

bool CsvOutput::beginPair(const PairDescription& pair, const LocalPosition&) {
    pair_ = {pair.txSetId, pair.rxSetId, pair.txPoint};
    pairSharesNames_ = sharedKeys_.count(nameKeyOf(pair_)) != 0;
    return true;
}

void CsvOutput::receiverPosition(uint32_t, const LocalPosition&) {}

bool CsvOutput::endPair() {
    return true;
}

std::string CsvOutput::pathOf(const Combination& c) const {
    std::string path = directoryPrefix_;
    path += resultFileLeaf(tarvix::binary::ResultType::Cir, static_cast<uint16_t>(pair_.txSetId),
                           pair_.txPoint, static_cast<uint16_t>(pair_.rxSetId),
                           static_cast<int32_t>(c.rxPoint), c.txElement, c.rxElement, c.instance);
    return path.append(".csv");
}

// The directory as the files' absolute paths begin: canonical, so only the root itself ends
// in a separator.
std::string CsvOutput::prefixOf(const QString& canonicalDirectory) {
    std::string prefix = canonicalDirectory.toLocal8Bit().toStdString();
    // A directory /data/a becomes /data/a/, while the root stays a single slash.
    if (prefix.empty() || prefix.back() != '/') {
        prefix += '/';
    }
    return prefix;
}

std::string CsvOutput::ownerConflict(const std::string& path) const {
    const auto found = written_.find(path);
    // Empty means free to write: no owner yet, or this pair itself.
    if (found == written_.end() || found->second == pair_) {
        return {};
    }
    const PairIdentity& owner = found->second;
    std::string why = "written earlier in this run for";
    // Only ids that differ are named: for a file of sets 1 and 2 met by a pair of sets 65537 and
    // 65538, the text ends in txSet 1, rxSet 2.
    if (owner.txSetId != pair_.txSetId) {
        why.append(" txSet ").append(std::to_string(owner.txSetId));
    }
    if (owner.rxSetId != pair_.rxSetId) {
        why.append(owner.txSetId != pair_.txSetId ? "," : "")
            .append(" rxSet ")
            .append(std::to_string(owner.rxSetId));
    }
    return why;
}

bool CsvOutput::fail(const std::string& path, const std::string& why) {
    messages_.line(MessageKind::Error, "    Error: Unable to write CSV file: " + path);
    messages_.reason(path, why);
    return false;
}

bool CsvOutput::writeCombination(const Combination& combination,
                                 std::span<const PathRecord> records) {
    const std::string path = pathOf(combination);
    messages_.line(MessageKind::Detail, "    Writing CSV file: " + path);
    if (pairSharesNames_) {
        // Tested before writing, so the earlier pair's file is kept and this combination fails.
        if (const std::string taken = ownerConflict(path); !taken.empty()) {
            return fail(path, taken);
        }
    }
    text_.assign(kCsvHeader);
    text_ += '\n';
    rows_.beginFile();
    for (const PathRecord& record : records) {
        rows_.append(text_, record);
    }
    if (const std::string why = replaceFile(path, text_); !why.empty()) {
        return fail(path, why);
    }
    // Noted only after success, so a failed write does not claim the name.
    if (pairSharesNames_) {
        written_.emplace(path, pair_);
    }
    ++report_.filesWritten;
    report_.bytesWritten += text_.size();
    return true;
}

}  // namespace rayfold
