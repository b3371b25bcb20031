#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rayfold {

struct ResultSet;
struct PathRecord;
struct DirectoryReport;
class RunMessages;
class RunProgress;

// The first line of every CSV file, without its line feed.
inline constexpr std::string_view kCsvHeader =
    "#PathID,Interactions,PathType,Power(dBmW),Phase(deg),ToA(s),AoAPhi(deg),AoATheta(deg),"
    "AoDPhi(deg),AoDTheta(deg)";

// Exports every path file entry of a loaded set as CSV files into its output folder (its own
// directory unless set.outputDirectory says otherwise; the ".p2m" files are always read from the
// results directory), one file per receiver point, transmitter element, receiver element and
// instance that has paths. False when the set is not loaded, a reader for an entry cannot be
// built (later entries are skipped) or a CSV file could not be written (the export goes on and
// reports each such file). Its lines go to messages, its counts into report.
bool exportResultSet(ResultSet& set, RunMessages& messages, DirectoryReport& report,
                     RunProgress& progress);

// Appends one row and its line feed to out: pathId, interactions, type name, then power
// (dBmW), phase (deg), time of arrival (s) and the four angles (deg) as %.12g does, with any
// not-a-number as "nan".
void writeCsvRow(std::string& out, const PathRecord& record);

// Appends value as %.12g writes it in the C locale; "nan" for every not-a-number.
void appendCsvNumber(std::string& out, double value);

// The name of a path type code: "specular" (1) to "departure_angle_bin" (7), "any" (16),
// "unknown" otherwise.
std::string_view pathTypeName(uint32_t code);

}  // namespace rayfold
