/*
 * Formats path records as CSV rows appended to a caller's string. writeCsvRow formats everything
 * anew; CsvRowWriter::append yields the same text but reuses the angle part cached for that row
 * number when the four values match. beginFile must precede each file's rows, or they would be
 * matched against later slots and the cache would keep growing.
 */
#include "app/output/CsvRow.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace rayfold {

namespace {

template <typename T>
void appendChars(std::string& out, T value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

}  // namespace

std::string_view pathTypeName(uint32_t code) {
    switch (code) {
        case 1:
            return "specular";
        case 2:
            return "aggregate_PO";
        case 3:
            return "display";
        case 4:
            return "diffuse_scattering";
        case 5:
            return "time_bin";
        case 6:
            return "arrival_angle_bin";
        case 7:
            return "departure_angle_bin";
        case 16:
            return "any";
        default:
            return "unknown";
    }
}

void appendCsvNumber(std::string& out, double value) {
    // to_chars would write "-nan" for a NaN with its sign bit set.
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 12);
    // to_chars writes no terminator, so the end comes from result.ptr. Twelve significant digits
    // with sign, point and exponent take at most 19 characters, as in -1.23456789012e-308.
    out.append(buffer, result.ptr);
}

void appendCsvText(std::string& out, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    // For example, a"b becomes "a""b".
    out += '"';
    for (char c : text) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

namespace {

void appendRowStart(std::string& out, const PathRecord& record) {
    appendChars(out, record.pathId);
    out += ',';
    appendCsvText(out, record.interactions);
    out += ',';
    // The low four bits of the path id hold the type code: id 35 is 2 * 16 + 3, so its type is 3,
    // "display".
    out += pathTypeName(record.pathId & 0xFu);
    for (double value : {record.powerDbm, record.phaseDeg, record.toaSeconds}) {
        out += ',';
        appendCsvNumber(out, value);
    }
}

std::array<double, 4> anglesOf(const PathRecord& record) {
    return {record.aoaPhiDeg, record.aoaThetaDeg, record.aodPhiDeg, record.aodThetaDeg};
}

void appendAngles(std::string& out, const std::array<double, 4>& angles) {
    for (double value : angles) {
        out += ',';
        appendCsvNumber(out, value);
    }
}

}  // namespace

void writeCsvRow(std::string& out, const PathRecord& record) {
    appendRowStart(out, record);
    appendAngles(out, anglesOf(record));
    out += '\n';
}

void CsvRowWriter::append(std::string& out, const PathRecord& record) {
    appendRowStart(out, record);
    const std::array<double, 4> values = anglesOf(record);
    // A new slot is filled at once: its default values are zeros with no text, so a row of four
    // zero angles would otherwise compare equal and lose its angle fields.
    if (row_ == angles_.size()) {
        FormattedAngles& added = angles_.emplace_back();
        added.values = values;
        appendAngles(added.text, values);
    }
    FormattedAngles& kept = angles_[row_++];
    // Bit for bit, so that -0 and 0 (and NaNs of any payload) are never mistaken.
    if (std::memcmp(kept.values.data(), values.data(), sizeof values) != 0) {
        kept.values = values;
        kept.text.clear();
        appendAngles(kept.text, values);
    }
    out += kept.text;
    out += '\n';
}

}  // namespace rayfold
