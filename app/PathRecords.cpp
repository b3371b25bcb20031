/*
 * Builds the path records of one combination by joining three lists by position: CIR rows, angle
 * rows and, if there are some, identifier entries. assemblePathRecords queries both row sets,
 * compares their counts, then checks each row with rowsAgree before toRecord converts it. The
 * first inconsistency prints a line and drops the whole list.
 */
#include "app/PathRecords.h"

#include <cmath>
#include <iostream>
#include <utility>

#include <rayfold/binary/PathDataReader.h>
#include <rayfold/binary/PathResults.h>
#include <rayfold/binary/ResultRows.h>

namespace rayfold {

namespace {

using tarvix::binary::AngleRow;
using tarvix::binary::CirRow;
using tarvix::binary::ResultRows;
using tarvix::binary::ResultType;

// 180 divided by pi: an angle of pi/2 becomes 90.
constexpr double kDegreesPerRadian = 57.29577951308232;

// Identifiers come from u32 fields; anything else (only a damaged reader could give it) is 0
// rather than an out-of-range conversion.
uint32_t toPathId(double value) {
    // The upper bound is 2^32 and excluded, so 4294967295 still converts. NaN fails both
    // comparisons and gives 0.
    return value >= 0.0 && value < 4294967296.0 ? static_cast<uint32_t>(value) : 0u;
}

// Doubles in the messages use the stream's default, %g with 6 significant digits; counts and
// the identifier file's pathId are integers.
bool rowsAgree(const double* cir, const double* angles, const PathIdEntry& item,
               bool haveInteractions) {
    const double cirId = cir[0];
    const double angleId = angles[0];
    // Exact comparison is sound here, as a double holds every 32-bit identifier without rounding.
    // The entry's identifier counts only if entries were supplied.
    if (cirId != angleId || (haveInteractions && cirId != static_cast<double>(item.pathId))) {
        std::cout << "    Error: Mismatched path ids: " << cirId << " (CIR) - " << angleId
                  << " (angles) - " << item.pathId << " (interactions); exiting." << std::endl;
        return false;
    }
    if (cir[1] != angles[1]) {
        std::cout << "    Error: Mismatched source ids: " << cir[1] << " (CIR) - " << angles[1]
                  << " (angles); exiting." << std::endl;
        return false;
    }
    // Power is column 2 of a CIR row but column 6 of an angle row. There is no tolerance, and a
    // NaN in either place is a mismatch.
    if (cir[2] != angles[6]) {
        std::cout << "    Error: Mismatched power: " << cir[2] << " (CIR) - " << angles[6]
                  << " (angles); exiting." << std::endl;
        return false;
    }
    return true;
}

PathRecord toRecord(const double* cir, const double* angles, std::string&& interactions) {
    PathRecord record;
    record.pathId = toPathId(cir[0]);
    record.interactions = std::move(interactions);
    // Watts to dBm: 0.001 gives 10 * -3 + 30 = 0, and 1 gives 30. A power of zero becomes minus
    // infinity.
    record.powerDbm = 10.0 * std::log10(cir[2]) + 30.0;
    record.phaseDeg = cir[3] * kDegreesPerRadian;
    record.toaSeconds = cir[4];
    // Columns 2 to 5 hold arrival phi and theta, then departure phi and theta; swapping an index
    // would mix up the directions without any error.
    record.aoaPhiDeg = angles[2] * kDegreesPerRadian;
    record.aoaThetaDeg = angles[3] * kDegreesPerRadian;
    record.aodPhiDeg = angles[4] * kDegreesPerRadian;
    record.aodThetaDeg = angles[5] * kDegreesPerRadian;
    return record;
}

}  // namespace

std::vector<PathRecord> assemblePathRecords(tarvix::binary::PathDataReader& reader,
                                            std::vector<PathIdEntry> entries, uint32_t point,
                                            uint16_t e, uint16_t f, uint16_t i) {
    // Reused between calls: the export asks for thousands of combinations in a row.
    thread_local ResultRows cirRows;
    // One buffer per thread, so calls on different threads do not overwrite each other's rows. The
    // next call on the same thread reuses it, so nothing returned may point into it.
    thread_local ResultRows angleRows;
    if (!reader.queryPathData(cirRows, ResultType::Cir, point, e, f, i)) {
        std::cout << "    Error: Unable to retrieve CIR data for rx point " << point << "; exiting."
                  << std::endl;
        return {};
    }
    if (!reader.queryPathData(angleRows, ResultType::Angles, point, e, f, i)) {
        std::cout << "    Error: Unable to retrieve angle data for rx point " << point
                  << "; exiting." << std::endl;
        return {};
    }
    const size_t cirCount = cirRows.rowCount();
    const size_t angleCount = angleRows.rowCount();
    // Rows are matched by index alone, so unequal counts would pair unrelated paths or read past
    // the shorter set.
    if (cirCount != angleCount) {
        std::cout << "    Error: CIR data size (" << cirCount
                  << " paths) does not match angle data size (" << angleCount << " paths); exiting."
                  << std::endl;
        return {};
    }
    // An empty list means no interaction strings, not an error: the size and identifier checks are
    // skipped.
    const bool haveInteractions = !entries.empty();
    if (haveInteractions && entries.size() != cirCount) {
        std::cout << "    Error: CIR data size (" << cirCount
                  << " paths) does not match interaction strings size (" << entries.size()
                  << " paths); exiting." << std::endl;
        return {};
    }
    if (!haveInteractions) {
        // Default entries keep entries[k] valid below and leave the interactions empty; a mismatch
        // line then shows 0 as their identifier.
        entries.resize(cirCount);
    }
    std::vector<PathRecord> records;
    records.reserve(cirCount);
    for (size_t k = 0; k < cirCount; ++k) {
        // Checked before the row is read, since the code below uses CIR columns up to 4 and angle
        // columns up to 6. With no rows the widths are not looked at.
        if (cirRows.width != CirRow::width) {
            std::cout << "    Error: Invalid CIR data; expected 5 values and only got "
                      << cirRows.width << "; exiting." << std::endl;
            return {};
        }
        if (angleRows.width != AngleRow::width) {
            std::cout << "    Error: Invalid angle data; expected 7 values and only got "
                      << angleRows.width << "; exiting." << std::endl;
            return {};
        }
        const double* cir = cirRows.row(k);
        const double* angles = angleRows.row(k);
        if (!rowsAgree(cir, angles, entries[k], haveInteractions)) {
            return {};
        }
        records.push_back(toRecord(cir, angles, std::move(entries[k].interactions)));
    }
    // Also empty when the combination has no paths, so the list alone does not tell that case from
    // an error.
    return records;
}

}  // namespace rayfold
