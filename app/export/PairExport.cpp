/*
 * Walks the receiver points of one pair and feeds an output form the path records of each
 * combination of transmitter element, receiver element and instance. The free functions check an
 * index entry, build its reader and describe the pair; a PairExport then walks all points or one
 * range. Each point gets its position, its path ids and counts capped by its own file before any
 * records are assembled. A failed write is remembered while the walk goes on, whereas unreadable
 * data is told and counted as skipped. The record buffer and the lookahead pointer belong to the
 * object, so it can do one walk at a time.
 */
#include "app/export/PairExport.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include <QFileInfo>

#include "app/base/DirectoryReport.h"
#include "app/base/RunMessages.h"
#include "app/export/PathIdLookahead.h"
#include "app/output/ResultFileName.h"
#include <rayfold/binary/BinaryFileHeader.h>
#include <rayfold/binary/BinaryIndex.h>
#include <rayfold/binary/PathDataReader.h>
#include <rayfold/binary/PathResults.h>
#include <rayfold/gctp/Exception.h>

namespace rayfold {

namespace {

using tarvix::binary::BinaryOutputFileWrapper;
using tarvix::binary::PathDataReader;
using tarvix::binary::TxRxElement;

// A walk of fewer points reads their ".p2m" files itself: starting a thread would cost more
// than the overlap gains.
constexpr uint32_t kLookaheadPoints = 16;
constexpr size_t kLookaheadDepth = 64;

std::string absoluteLocal(const QString& name) {
    return QFileInfo(name).absoluteFilePath().toLocal8Bit().toStdString();
}

// NaN equals nothing, itself included, so whoever receives this position has to test it with isnan
// and not with ==.
LocalPosition unknownPosition() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan, nan};
}

// An element's point in the result set's local frame; unknown when it has none or it does not
// project.
LocalPosition localPositionOf(BinaryOutputFileWrapper& wrapper,
                              const std::vector<TxRxElement>& elements) {
    // The first element's point stands for the whole list; the others are not looked at.
    if (elements.empty() || !elements.front().gPoint) {
        return unknownPosition();
    }
    const tarvix::binary::GeoPoint& point = *elements.front().gPoint;
    try {
        // Stays null for a point that is not in UTM; a UTM point needs the transform of its own
        // zone.
        tarvix::GCTP::Transform* utm = nullptr;
        if (const auto* utmPoint = dynamic_cast<const tarvix::binary::UTMPoint*>(&point)) {
            utm = &wrapper.utmTransformFor(utmPoint->zone);
        }
        LocalPosition position;
        // A false result leaves the try block and ends at the same unknown position as an
        // exception does.
        if (point.toCartesian(wrapper.projection(), utm, position.x, position.y, position.z)) {
            return position;
        }
    } catch (const tarvix::GCTP::ExceptionBase&) {
        // A point outside its projection's domain has no position to give.
    }
    return unknownPosition();
}

// Decides whether a fault ends the point or its combination alone. An unreadable CIR at the first
// combination ends the point; at the third it costs only that one, and the fourth is still tried.
// A count mismatch ends the point wherever it turns up.
bool isPointFault(AssemblyFault fault, bool firstOfPoint) {
    // A list that cannot be read fails the first query already; the walk stays within the
    // counts of the point's own file, so a later CIR failure belongs to its combination.
    return fault == AssemblyFault::CountMismatch ||
           (firstOfPoint && fault == AssemblyFault::CirUnreadable);
}

}  // namespace

// Fills in only what the index knows. Element, instance and point counts and the input powers wait
// for describePair, which needs a reader.
PairDescription describeEntry(const tarvix::binary::PathFileEntry& entry) {
    PairDescription pair;
    pair.txSetId = static_cast<uint32_t>(entry.txSetId);
    pair.rxSetId = static_cast<uint32_t>(entry.rxSetId);
    pair.txPoint = entry.singlePointIndex;
    pair.kind = entry.kind;
    return pair;
}

std::string pathKindFault(const tarvix::binary::PathFileEntry& entry) {
    if (tarvix::binary::pathKindOf(entry.kind) != tarvix::binary::PathKind::Unknown) {
        return {};
    }
    // The text has no subject, because exportEntryInRanges passes it on as the reason beside the
    // index file's path.
    return "lists " + entry.fileName + " as kind " + std::to_string(entry.kind) +
           ", which no path results file has";
}

std::unique_ptr<PathDataReader> readerFor(
    const std::shared_ptr<const tarvix::binary::DirectoryLoad>& load,
    const tarvix::binary::PathFileEntry& entry, tarvix::binary::Diagnostics& diagnostics,
    tarvix::binary::ReadPattern pathReads) {
    return std::make_unique<PathDataReader>(load, entry.txSetId, entry.rxSetId,
                                            entry.singlePointIndex, -1, diagnostics, pathReads);
}

namespace {

// The type as typed, or as \xNN when it is no printable character.
std::string typeText(char type) {
    // Bytes above 0x7f fail this test whether char is signed (they are below the space) or
    // unsigned (they are above the tilde).
    if (type >= ' ' && type <= '~') {
        return std::string(1, type);
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    // Without the cast a signed char could give a negative index into kDigits. Byte 0xe9 becomes
    // 233, whose halves 14 and 9 pick 'e' and '9', giving \xe9.
    const auto code = static_cast<unsigned char>(type);
    return std::string("\\x") + kDigits[code >> 4] + kDigits[code & 15];
}

}  // namespace

void tellPassedOver(const tarvix::binary::PathFileEntry& entry, const std::string& indexFile,
                    RunMessages& messages, DirectoryReport& report) {
    if (tarvix::binary::isReadPathType(entry.typeChar)) {
        return;
    }
    // Counted by hand, because what follows is a reason and not a warning line, which
    // DirectoryMessages would count.
    ++report.warnings;
    messages.reason(indexFile, "passes over " + entry.fileName + ": path entry type '" +
                                   typeText(entry.typeChar) + "' is not one rayfold reads");
}

void readHeaderBefore(PathDataReader& reader, uint32_t point) {
    const tarvix::binary::PathsCacheEntry* file = reader.wrapper().entryForPoint(point);
    if (file != nullptr && file->firstPoint < point) {
        // The answer is dropped; the call is made for the header it reads. With a file that starts
        // at point 100, a range from 150 reads the header here, while a range from 100 leaves that
        // to its own walk.
        reader.pointHoldsNoPaths(point, 1, 1, 1);
    }
}

// Gives the counts of the pair as a whole, which the form is told once in beginPair; heldCounts
// later caps them for each point.
PairDescription describePair(const tarvix::binary::PathFileEntry& entry, PathDataReader& reader) {
    PairDescription pair = describeEntry(entry);
    pair.txElements = reader.txElementCount();
    pair.rxElements = reader.rxElementCount();
    pair.instances = reader.instanceCount();
    pair.receiverPoints = reader.receiverPointCount();
    pair.inputPowers = reader.wrapper().txAntenna().inputPower;
    return pair;
}

// The reader, messages and report are held by reference and must outlive this object; the pair,
// directory and fallback name are its own.
PairExport::PairExport(PathDataReader& reader, const PairDescription& pair,
                       QString canonicalDirectory, std::string fallbackPathFile,
                       RunMessages& messages, DirectoryReport& report)
    : reader_(reader),
      pair_(pair),
      directory_(std::move(canonicalDirectory)),
      fallbackPathFile_(std::move(fallbackPathFile)),
      messages_(messages),
      report_(report),
      receiverLocations_(reader.wrapper()) {}

bool PairExport::run(OutputForm& form) {
    return run(form, 0, pair_.receiverPoints);
}

bool PairExport::run(OutputForm& form, uint32_t first, uint32_t end) {
    // The end is capped first and the start then capped by it, so end - first cannot wrap below
    // zero. With 100 points, [120, 200) becomes [100, 100): no point is walked, yet the form still
    // gets beginPair and endPair.
    end = std::min(end, pair_.receiverPoints);
    first = std::min(first, end);
    report_.pairs += first == 0 ? 1 : 0;
    report_.receiverPoints += end - first;
    BinaryOutputFileWrapper& wrapper = reader_.wrapper();
    const tarvix::binary::StationaryLocation* single = wrapper.singlePointLocation();
    bool written = form.beginPair(
        pair_, single ? localPositionOf(wrapper, single->txElements) : unknownPosition());
    std::optional<PathIdLookahead> lookahead;
    if (end - first >= kLookaheadPoints) {
        // The callback uses only directory_ and pair_, which the walk leaves unchanged.
        lookahead.emplace([this](uint32_t p) { return absoluteLocal(pathIdFileName(p)); }, first,
                          end, wrapper.heldFiles(), kLookaheadDepth, lookaheadReaders_);
    }
    // pathIdsOf picks its source by this pointer: null means it reads the file itself, as in a
    // range of 15 points. It points at a local of this call, hence the reset after the loop.
    lookahead_ = lookahead ? &*lookahead : nullptr;
    for (uint32_t p = first; p < end; ++p) {
        // exportPoint stands left of && so that it runs even after a failed write; the other way
        // round, the first failure would silently drop all later points.
        written = exportPoint(p, form) && written;
    }
    lookahead_ = nullptr;
    // endPair also comes first, so the form is closed even when something was not written.
    return form.endPair() && written;
}

QString PairExport::pathIdFileName(uint32_t point) const {
    return pathIdFileNameIn(directory_, pair_.kind, static_cast<uint16_t>(pair_.txSetId),
                            pair_.txPoint, static_cast<uint16_t>(pair_.rxSetId), point);
}

// Returns an empty list both for a file without entries and for one that could not be read; only
// fileRead tells them apart, and it later decides interactionsRead. An unreadable file costs a
// warning, not the point.
std::vector<PathIdEntry> PairExport::pathIdsOf(uint32_t point, PointSources& sources,
                                               bool& fileRead) {
    PathIdRead read;
    if (lookahead_) {
        read = lookahead_->take(point, sources.pathIds);
    } else {
        // Set before reading, since the reason below names this path.
        sources.pathIds = absoluteLocal(pathIdFileName(point));
        read = readPathIdFile(sources.pathIds, reader_.wrapper().heldFiles());
    }
    fileRead = read.outcome == PathIdRead::Outcome::Read;
    if (read.outcome != PathIdRead::Outcome::Read) {
        messages_.line(MessageKind::Warning,
                       "    Warning: Path ids file " +
                           pathIdFileName(point).toLocal8Bit().toStdString() +
                           " does not exist or could not be opened. No path interaction "
                           "strings will be exported.");
        if (!read.reason.empty()) {
            messages_.reason(sources.pathIds, read.reason);
        }
        return {};
    }
    return std::move(read.entries);
}

std::string PairExport::pathResultsOf(uint32_t point) const {
    const tarvix::binary::BinaryStream* stream = reader_.wrapper().streamForPoint(point);
    return stream ? stream->name() : fallbackPathFile_;
}

// Taking the smaller count works both ways. For a pair of 4 x 2 x 1, a file holding 2 x 2 x 1
// gives 2 x 2 x 1, and a file claiming 8 transmitter elements still gives 4, so the form never
// meets an index beyond what beginPair announced.
ElementCounts PairExport::heldCounts(uint32_t point) const {
    return {std::min(pair_.txElements, reader_.txElementCount(point)),
            std::min(pair_.rxElements, reader_.rxElementCount(point)),
            std::min(pair_.instances, reader_.instanceCount(point))};
}

// Returns false only when the form failed to write. Points that are skipped or hold nothing return
// true, their losses being in the messages and the report.
bool PairExport::exportPoint(uint32_t point, OutputForm& form) {
    BinaryOutputFileWrapper& wrapper = reader_.wrapper();
    const tarvix::binary::StationaryLocation* location =
        form.wantsPositions() ? receiverLocations_.locationOfPoint(point) : nullptr;
    // Told before any combination and for every point walked, even one that turns out to hold
    // nothing.
    form.receiverPosition(
        point, location ? localPositionOf(wrapper, location->rxElements) : unknownPosition());
    PointSources sources;
    bool idsRead = false;
    const std::vector<PathIdEntry> ids = pathIdsOf(point, sources, idsRead);
    sources.pathResults = pathResultsOf(point);
    // Combinations the point's own file lacks cannot be read; a damaged header of the pair's
    // first file may claim billions of them, so they are said once for the point.
    const ElementCounts held = heldCounts(point);
    const ElementCounts all{pair_.txElements, pair_.rxElements, pair_.instances};
    if (held.txElements < all.txElements || held.rxElements < all.rxElements ||
        held.instances < all.instances) {
        // One skip is counted however many combinations are missing: 2 x 2 x 1 held out of 4 x 2 x
        // 1 lacks four but adds one.
        reportMissingCombinations(point, held, all, sources, messages_);
        ++report_.combinationsSkipped;
    }
    // A count of 0 leaves no combination, however many the other counts claim: the loops below
    // would still step through all of those.
    if (held.txElements == 0 || held.rxElements == 0 || held.instances == 0) {
        return true;
    }
    // Without paths and identifiers no combination writes a file or a line.
    if (ids.empty() &&
        reader_.pointHoldsNoPaths(point, held.txElements, held.rxElements, held.instances)) {
        // An empty id list alone does not lead here, as a missing ".p2m" file gives one too; the
        // reader has confirmed that there are no paths.
        return !form.wantsEmptyCombinations() || tellEmptyPoint(point, held, idsRead, form);
    }
    bool written = true;
    bool first = true;
    // Instances vary fastest, then receiver elements: counts of 1 x 2 x 2 come as (0,0,0),
    // (0,0,1), (0,1,0), (0,1,1). tellEmptyPoint keeps the same order.
    for (uint16_t e = 0; e < held.txElements; ++e) {
        for (uint16_t f = 0; f < held.rxElements; ++f) {
            for (uint16_t i = 0; i < held.instances; ++i) {
                const Combination combination{point, e, f, i, idsRead};
                // False means a fault of the point, not a failed write; written still carries the
                // result of the combinations before it.
                if (!exportCombination(combination, first, ids, sources, form, written)) {
                    return written;
                }
                first = false;
            }
        }
    }
    return written;
}

// Keeps two results apart: the return value says whether the point goes on, and written whether
// the form has managed every write so far.
bool PairExport::exportCombination(const Combination& combination, bool firstOfPoint,
                                   const std::vector<PathIdEntry>& ids, const PointSources& sources,
                                   OutputForm& form, bool& written) {
    // records_ is filled anew for the next combination, so the form must take what it needs during
    // writeCombination.
    const AssemblyFault fault =
        assemblePathRecords(reader_, ids, combination, sources, messages_, records_);
    if (fault != AssemblyFault::None) {
        ++report_.combinationsSkipped;
        return !isPointFault(fault, firstOfPoint);
    }
    if (!records_.empty() || form.wantsEmptyCombinations()) {
        // If the ids file was read but empty, three records turn the flag off, while no records
        // leave it on. With ids listed it stays on, and with an unread file it stays off.
        Combination told = combination;
        // Strings that list none of the point's paths say nothing of its line of sight.
        told.interactionsRead = combination.interactionsRead && (!ids.empty() || records_.empty());
        written = form.writeCombination(told, records_) && written;
    }
    return true;
}

bool PairExport::tellEmptyPoint(uint32_t point, const ElementCounts& held, bool idsRead,
                                OutputForm& form) {
    // Without a record nothing proves the header's counts: a damaged one may claim billions.
    const uint64_t combinations = uint64_t{held.txElements} * held.rxElements * held.instances;
    // Above the limit the form is told nothing, and the result is true because no write failed.
    // The product is taken in 64 bits, as 70000 x 70000 alone exceeds 32.
    if (combinations > tarvix::binary::kMaxUnprovenElementPairs) {
        return true;
    }
    bool written = true;
    for (uint16_t e = 0; e < held.txElements; ++e) {
        for (uint16_t f = 0; f < held.rxElements; ++f) {
            for (uint16_t i = 0; i < held.instances; ++i) {
                // idsRead goes through unchanged: with neither ids nor records, the rule in
                // exportCombination would give the same value.
                written = form.writeCombination({point, e, f, i, idsRead}, {}) && written;
            }
        }
    }
    return written;
}

}  // namespace rayfold
