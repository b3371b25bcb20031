#include "sweep/CsvNames.h"

#include <cstdio>

namespace rayfold::sweep {

std::optional<NameNumbers> parseName(const std::string& name) {
    NameNumbers n;
    int used = 0;
    if (std::sscanf(name.c_str(), "cir.txSet%d.txPt%d.rxSet%d.rxPt%d.txEl%d.rxEl%d.inst%d.csv%n",
                    &n.txSet, &n.txPt, &n.rxSet, &n.rxPt, &n.txEl, &n.rxEl, &n.inst, &used) == 7 &&
        static_cast<size_t>(used) == name.size()) {
        return n;
    }
    n = {};
    used = 0;
    if (std::sscanf(name.c_str(), "pathids.txSet%d.txPt%d.rxSet%d.rxPt%d.p2m%n", &n.txSet, &n.txPt,
                    &n.rxSet, &n.rxPt, &used) == 4 &&
        static_cast<size_t>(used) == name.size()) {
        return n;
    }
    return std::nullopt;
}

std::vector<std::vector<std::string>> csvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    size_t at = text.find('\n');
    while (at != std::string::npos && at + 1 < text.size()) {
        const size_t end = text.find('\n', at + 1);
        const std::string line = text.substr(at + 1, end == std::string::npos ? end : end - at - 1);
        std::vector<std::string> fields;
        size_t start = 0;
        while (true) {
            const size_t comma = line.find(',', start);
            fields.push_back(
                line.substr(start, comma == std::string::npos ? comma : comma - start));
            if (comma == std::string::npos) {
                break;
            }
            start = comma + 1;
        }
        rows.push_back(std::move(fields));
        at = end;
    }
    return rows;
}

}  // namespace rayfold::sweep
