#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/output/OutputForm.h"

namespace rayfold {

// The first line of every CSV file, without its line feed.
inline constexpr std::string_view kCsvHeader =
    "#PathID,Interactions,PathType,Power(dBmW),Phase(deg),ToA(s),AoAPhi(deg),AoATheta(deg),"
    "AoDPhi(deg),AoDTheta(deg)";

// Appends one row and its line feed to out: pathId, interactions (see appendCsvText), type name,
// then power (dBmW), phase (deg), time of arrival (s) and the four angles (deg) as %.12g does, with
// any not-a-number as "nan".
void writeCsvRow(std::string& out, const PathRecord& record);

// Writes rows as writeCsvRow does, formatting a row's four angles again only when they differ
// from those of the same row of the previous file: the instances of an element pair share
// them, and formatting is most of the cost of a row.
class CsvRowWriter {
  public:
    void beginFile() { row_ = 0; }
    void append(std::string& out, const PathRecord& record);

  private:
    struct FormattedAngles {
        std::array<double, 4> values{};
        std::string text;  // ",aoaPhi,aoaTheta,aodPhi,aodTheta"
    };
    std::vector<FormattedAngles> angles_;  // by row
    size_t row_ = 0;
};

// Appends text as one CSV field: as it is, or, when it holds a comma, a double quote or a line
// break (a damaged ".p2m" may give an interaction string any of the first two), between double
// quotes with each inner one doubled, so that the row keeps its fields.
void appendCsvText(std::string& out, std::string_view text);

// Appends value as %.12g writes it in the C locale; "nan" for every not-a-number.
void appendCsvNumber(std::string& out, double value);

// The name of a path type code: "specular" (1) to "departure_angle_bin" (7), "any" (16),
// "unknown" otherwise.
std::string_view pathTypeName(uint32_t code);

}  // namespace rayfold
