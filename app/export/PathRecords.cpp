/*
 * Turns one combination's CIR rows, angle rows and identifier entries into path records, refusing
 * the combination as a whole at the first inconsistency. assemblePathRecords runs both queries,
 * compares counts and row widths, then walks the paths by index, so row k of each source has to
 * describe the same path. An Assembly made for the call carries the combination, the source names
 * and the messages; a failing check there writes one line and one reason and hands back the fault
 * to return.
 */
#include "app/export/PathRecords.h"

#include <cmath>
#include <sstream>

#include "app/base/RunMessages.h"
#include <rayfold/binary/PathDataReader.h>
#include <rayfold/binary/PathResults.h>
#include <rayfold/binary/ResultRows.h>

namespace rayfold {

namespace {

using tarvix::binary::AngleRow;
using tarvix::binary::CirRow;
using tarvix::binary::ResultRows;
using tarvix::binary::ResultType;

constexpr double kDegreesPerRadian = 57.29577951308232;

// Identifiers come from u32 fields; anything else (only a damaged reader could give it) is 0
// rather than an out-of-range conversion.
uint32_t toPathId(double value) {
    // NaN fails the first comparison and so gives 0 as well. The upper bound is exclusive:
    // 4294967295.0 converts, 4294967296.0 gives 0. A fraction is cut off, 7.9 becoming 7.
    return value >= 0.0 && value < 4294967296.0 ? static_cast<uint32_t>(value) : 0u;
}

// Shared by failed queries and reportMissingCombinations, so both word the line alike; `what` is
// written into it unchanged.
std::string unreadableLine(const char* what, uint32_t point) {
    std::ostringstream line;
    line << "    Error: Unable to retrieve " << what << " data for rx point " << point
         << "; exiting.";
    return line.str();
}

// One combination's checks; each failing check says its line and its reason. Doubles are
// written as the standard streams write them by default (%g, 6 significant digits); counts and
// the identifier file's pathId as integers.
class Assembly {
  public:
    // Keeps references only, so the combination, sources and messages must outlive the object;
    // assemblePathRecords keeps it local to one call.
    Assembly(const Combination& combination, const PointSources& sources, RunMessages& messages)
        : combination_(combination), sources_(sources), messages_(messages) {}

    // The line goes out before its reason, and the fault comes back unchanged so that a check can
    // end with a single return.
    AssemblyFault fail(AssemblyFault fault, const std::ostringstream& line, const std::string& file,
                       const std::ostringstream& why) {
        messages_.line(MessageKind::Error, line.str());
        messages_.reason(file, why.str());
        return fault;
    }

    // The reader's own reason when a file is at fault; else which data could not be had.
    AssemblyFault unreadable(AssemblyFault fault, const char* what,
                             const tarvix::binary::ReadFailure& failure) {
        std::ostringstream line;
        line << unreadableLine(what, point());
        std::ostringstream why;
        if (!failure.reason.empty()) {
            why << failure.reason;
        } else {
            why << what << " data of rx point " << point() << " (tx element "
                << combination_.txElement << ", rx element " << combination_.rxElement
                << ", instance " << combination_.instance << ") cannot be read";
        }
        // File and reason fall back separately: a failure that gives a reason but no file is told
        // with the reader's reason against the path results file.
        return fail(fault, line, failure.file.empty() ? sources_.pathResults : failure.file, why);
    }

    AssemblyFault countsDiffer(size_t cirCount, size_t angleCount) {
        std::ostringstream line;
        line << "    Error: CIR data size (" << cirCount
             << " paths) does not match angle data size (" << angleCount << " paths); exiting.";
        std::ostringstream why;
        why << "rx point " << point() << " holds " << cirCount << " CIR paths and " << angleCount
            << " angle paths";
        return fail(AssemblyFault::CountMismatch, line, sources_.pathResults, why);
    }

    // Unlike countsDiffer, names the identifier file: the CIR and angle counts have already agreed
    // when this is reached.
    AssemblyFault idCountDiffers(size_t cirCount, size_t idCount) {
        std::ostringstream line;
        line << "    Error: CIR data size (" << cirCount
             << " paths) does not match interaction strings size (" << idCount
             << " paths); exiting.";
        std::ostringstream why;
        why << "lists " << idCount << " paths of the exported types; rx point " << point()
            << " holds " << cirCount;
        return fail(AssemblyFault::CountMismatch, line, sources_.pathIds, why);
    }

    AssemblyFault widthWrong(const char* what, size_t expected, size_t width) {
        std::ostringstream line;
        line << "    Error: Invalid " << what << " data; expected " << expected
             << " values and only got " << width << "; exiting.";
        std::ostringstream why;
        why << what << " rows of rx point " << point() << " hold " << width << " values, not "
            << expected;
        return fail(AssemblyFault::RecordMismatch, line, sources_.pathResults, why);
    }

    // Checks of path k, in the order of their lines.
    AssemblyFault rowsAgree(size_t k, const CirRow& cir, const AngleRow& angles,
                            const PathIdEntry& item, bool haveInteractions) {
        // Ids are compared as doubles, which hold every 32-bit integer exactly, so no tolerance is
        // needed. Without interactions the item is only a placeholder and its id must stay out of
        // the comparison.
        if (cir.pathId != angles.pathId ||
            (haveInteractions && cir.pathId != double(item.pathId))) {
            std::ostringstream line;
            line << "    Error: Mismatched path ids: " << cir.pathId << " (CIR) - " << angles.pathId
                 << " (angles) - " << item.pathId << " (interactions); exiting.";
            // Decides which file is blamed when both comparisons may fail; the rows' own
            // disagreement comes first. CIR 5, angles 6, interactions 7 blames the path results;
            // 5, 5 and 7 blames the identifier file.
            const bool rowsDiffer = cir.pathId != angles.pathId;
            std::ostringstream why;
            why << "path " << k << " of rx point " << point() << ": id " << cir.pathId
                << (rowsDiffer ? " in the CIR row, " : " in the path results, ")
                << (rowsDiffer ? angles.pathId : double(item.pathId))
                << (rowsDiffer ? " in the angle row" : " in the identifier file");
            return fail(AssemblyFault::RecordMismatch, line,
                        rowsDiffer ? sources_.pathResults : sources_.pathIds, why);
        }
        if (cir.sourceId != angles.sourceId) {
            return valuesDiffer(k, "source ids", cir.sourceId, angles.sourceId);
        }
        // Exact comparison: both rows must carry the same power, not a nearly equal one. A NaN in
        // both rows also counts as a difference, since NaN equals nothing.
        if (cir.power != angles.power) {
            return valuesDiffer(k, "power", cir.power, angles.power);
        }
        return AssemblyFault::None;
    }

  private:
    uint32_t point() const { return combination_.rxPoint; }

    AssemblyFault valuesDiffer(size_t k, const char* what, double cir, double angle) {
        std::ostringstream line;
        line << "    Error: Mismatched " << what << ": " << cir << " (CIR) - " << angle
             << " (angles); exiting.";
        std::ostringstream why;
        why << "path " << k << " of rx point " << point() << ": " << what << ' ' << cir
            << " in the CIR row, " << angle << " in the angle row";
        return fail(AssemblyFault::RecordMismatch, line, sources_.pathResults, why);
    }

    const Combination& combination_;
    const PointSources& sources_;
    RunMessages& messages_;
};

PathRecord toRecord(const CirRow& cir, const AngleRow& angles, const std::string& interactions) {
    PathRecord record;
    record.pathId = toPathId(cir.pathId);
    record.interactions = interactions;
    // Watts to dBm: 0.001 gives 0 and 1 gives 30. A power of 0 comes out as minus infinity and is
    // not reported here.
    record.powerDbm = 10.0 * std::log10(cir.power) + 30.0;
    // Radians to degrees, without wrapping into a range: a phase of -3.14159... becomes -180 and
    // stays negative.
    record.phaseDeg = cir.phase * kDegreesPerRadian;
    record.toaSeconds = cir.timeOfArrival;
    record.aoaPhiDeg = angles.aoaPhi * kDegreesPerRadian;
    record.aoaThetaDeg = angles.aoaTheta * kDegreesPerRadian;
    record.aodPhiDeg = angles.aodPhi * kDegreesPerRadian;
    record.aodThetaDeg = angles.aodTheta * kDegreesPerRadian;
    return record;
}

}  // namespace

// Uses the line of a failed CIR query, but gives the counts as the reason. They are not compared
// here: that `held` falls short of `pair` is the caller's finding.
void reportMissingCombinations(uint32_t point, const ElementCounts& held, const ElementCounts& pair,
                               const PointSources& sources, RunMessages& messages) {
    std::ostringstream why;
    why << "holds " << held.txElements << " tx elements, " << held.rxElements << " rx elements and "
        << held.instances << " instances for rx point " << point << ", fewer than the pair's "
        << pair.txElements << ", " << pair.rxElements << " and " << pair.instances;
    messages.line(MessageKind::Error, unreadableLine("CIR", point));
    messages.reason(sources.pathResults, why.str());
}

// An empty result with AssemblyFault::None means the combination has no paths; with another value
// it means a check failed. The checks run from the whole to the single row, so no row is decoded
// before counts and widths are known to fit.
AssemblyFault assemblePathRecords(tarvix::binary::PathDataReader& reader,
                                  const std::vector<PathIdEntry>& entries,
                                  const Combination& combination, const PointSources& sources,
                                  RunMessages& messages, std::vector<PathRecord>& records) {
    // Reused between calls: the export asks for thousands of combinations in a row.
    thread_local ResultRows cirRows;
    // Two buffers, because the CIR and angle rows are needed side by side in the loop; being per
    // thread, they are not shared by assemblies running at once.
    thread_local ResultRows angleRows;
    // Cleared before the first check, so every early return leaves no records of an earlier
    // combination behind.
    records.clear();
    Assembly check(combination, sources, messages);
    // Binds by the order in which Combination declares its members, not by name: swapping two
    // members of the same type there would swap the query's arguments without a compile error.
    const auto [p, e, f, i, strings] = combination;
    if (!reader.queryPathData(cirRows, ResultType::Cir, p, e, f, i)) {
        return check.unreadable(AssemblyFault::CirUnreadable, "CIR", reader.lastFailure());
    }
    if (!reader.queryPathData(angleRows, ResultType::Angles, p, e, f, i)) {
        return check.unreadable(AssemblyFault::AnglesUnreadable, "angle", reader.lastFailure());
    }
    const size_t cirCount = cirRows.rowCount();
    if (cirCount != angleRows.rowCount()) {
        return check.countsDiffer(cirCount, angleRows.rowCount());
    }
    // No entries means an export without interactions, not a mismatch: 12 paths with no entries
    // pass, 12 paths with 11 entries are refused.
    const bool haveInteractions = !entries.empty();
    if (haveInteractions && entries.size() != cirCount) {
        return check.idCountDiffers(cirCount, entries.size());
    }
    // Widths are judged only when there are rows; a combination without paths skips both tests and
    // succeeds.
    if (cirCount > 0 && cirRows.width != CirRow::width) {
        return check.widthWrong("CIR", CirRow::width, cirRows.width);
    }
    if (cirCount > 0 && angleRows.width != AngleRow::width) {
        return check.widthWrong("angle", AngleRow::width, angleRows.width);
    }
    // Stands in for the missing entries, so the loop can bind a reference in both cases; it is
    // static and const, hence built once and never changed.
    static const PathIdEntry kNoEntry;
    records.reserve(cirCount);
    for (size_t k = 0; k < cirCount; ++k) {
        const CirRow cir = tarvix::binary::cirRowAt(cirRows, k);
        const AngleRow angles = tarvix::binary::angleRowAt(angleRows, k);
        const PathIdEntry& item = haveInteractions ? entries[k] : kNoEntry;
        const AssemblyFault fault = check.rowsAgree(k, cir, angles, item, haveInteractions);
        if (fault != AssemblyFault::None) {
            // Paths before k have already been added: a fault at k = 3 has three records to take
            // back.
            records.clear();
            return fault;
        }
        records.push_back(toRecord(cir, angles, item.interactions));
    }
    return AssemblyFault::None;
}

}  // namespace rayfold
