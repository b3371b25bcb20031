#include "app/output/CsvRow.h"

#include <charconv>
#include <cmath>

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
    out.append(buffer, result.ptr);
}

void writeCsvRow(std::string& out, const PathRecord& record) {
    appendChars(out, record.pathId);
    out += ',';
    out += record.interactions;
    out += ',';
    out += pathTypeName(record.pathId & 0xFu);
    for (double value : {record.powerDbm, record.phaseDeg, record.toaSeconds, record.aoaPhiDeg,
                         record.aoaThetaDeg, record.aodPhiDeg, record.aodThetaDeg}) {
        out += ',';
        appendCsvNumber(out, value);
    }
    out += '\n';
}

}  // namespace rayfold
