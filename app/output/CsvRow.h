#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/output/OutputForm.h"

namespace rayfold {

// The first line of every CSV file, without its line feed.
inline constexpr std::string_view kCsvHeader =
    "#PathID,Interactions,PathType,Power(dBmW),Phase(deg),ToA(s),AoAPhi(deg),AoATheta(deg),"
    "AoDPhi(deg),AoDTheta(deg)";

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
