/*
 * Turns export file names into numbers and CSV text into rows of fields, so that runs can be
 * compared cell by cell.
 */
#include "sweep/CsvNames.h"

#include <cstdio>

namespace rayfold::sweep {

std::optional<NameNumbers> parseName(const std::string& name) {
    NameNumbers n;
    int used = 0;
    // %n stores the characters read so far and does not count towards the 7. Comparing it with the
    // size rejects a name that goes on after ".csv".
    if (std::sscanf(name.c_str(), "cir.txSet%d.txPt%d.rxSet%d.rxPt%d.txEl%d.rxEl%d.inst%d.csv%n",
                    &n.txSet, &n.txPt, &n.rxSet, &n.rxPt, &n.txEl, &n.rxEl, &n.inst, &used) == 7 &&
        static_cast<size_t>(used) == name.size()) {
        return n;
    }
    // A failed scan can leave some fields filled, so both are reset.
    n = {};
    used = 0;
    if (std::sscanf(name.c_str(), "pathids.txSet%d.txPt%d.rxSet%d.rxPt%d.p2m%n", &n.txSet, &n.txPt,
                    &n.rxSet, &n.rxPt, &used) == 4 &&
        static_cast<size_t>(used) == name.size()) {
        return n;
    }
    return std::nullopt;
}

namespace {

// The fields of one line as RFC 4180 reads them: a field that starts with a double quote runs to
// the next lone one, "" inside it standing for one quote.
std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t k = 0; k < line.size(); ++k) {
        const char c = line[k];
        // Inside quotes, "" gives one quote and the second is skipped: "a""b" becomes a"b.
        if (quoted && c == '"' && k + 1 < line.size() && line[k + 1] == '"') {
            fields.back() += '"';
            ++k;
        } else if (c == '"' && (quoted || fields.back().empty())) {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

}  // namespace

std::vector<std::vector<std::string>> csvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    // Starting at the first line break drops the header; text without one gives no rows.
    size_t at = text.find('\n');
    // A line break at the very end adds no empty row.
    while (at != std::string::npos && at + 1 < text.size()) {
        const size_t end = text.find('\n', at + 1);
        rows.push_back(
            fieldsOf(text.substr(at + 1, end == std::string::npos ? end : end - at - 1)));
        at = end;
    }
    return rows;
}

}  // namespace rayfold::sweep
