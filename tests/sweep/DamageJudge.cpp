/*
 * Decides whether a run over a damaged input file behaved acceptably, by holding its CSV files
 * against those of a clean run. judge is the entry: it checks how the run ended, passes each clean
 * CSV that was written again through compare, then looks for names that should not be there.
 * compare tolerates a difference only where the damaged byte feeds that CSV, or where a ".p2m"
 * file's interaction strings are gone. Problems are gathered as report text, so an empty result
 * means the run passed.
 */
#include "sweep/DamageJudge.h"

#include <algorithm>
#include <cstdio>

#include "sweep/CsvNames.h"

namespace rayfold::sweep {

namespace {

using Rows = std::vector<std::vector<std::string>>;

std::string hexByte(uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", value);
    return text;
}

bool endsWith(const std::string& name, const std::string& tail) {
    // The length test comes first because the subtraction is unsigned and would wrap for a name
    // shorter than the tail.
    return name.size() >= tail.size() &&
           name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

template <typename T>
bool contains(const std::vector<T>& items, const T& item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

// Rows equal except the fields in `columns` of row `row`.
bool equalOutside(const Rows& clean, const Rows& written, size_t row,
                  const std::vector<int>& columns) {
    if (clean.size() != written.size()) {
        return false;
    }
    for (size_t k = 0; k < clean.size(); ++k) {
        if (clean[k].size() != written[k].size()) {
            return false;
        }
        for (size_t c = 0; c < clean[k].size(); ++c) {
            // Both indices count from 0, with the header not counted: for row 2 and columns {4},
            // only field [2][4] may differ.
            const bool mayDiffer = k == row && contains(columns, static_cast<int>(c));
            if (!mayDiffer && clean[k][c] != written[k][c]) {
                return false;
            }
        }
    }
    return true;
}

// The first row whose number of fields is not the clean run's, for the report.
std::optional<std::string> splitRow(const Rows& rows) {
    for (size_t k = 0; k < rows.size(); ++k) {
        if (rows[k].size() != size_t{kColumnCount}) {
            return "row " + std::to_string(k + 1) + " has " + std::to_string(rows[k].size()) +
                   " fields";
        }
    }
    return std::nullopt;
}

// An identifier may change, add or drop the row it is in.
bool equalBesideRow(Rows clean, Rows written, size_t row) {
    // The arguments are copies, so rows can be erased here. With 5 clean rows, 4 written and row
    // 2, clean row 2 goes and the other four must match in order. Counts further apart than one
    // erase nothing and fail the final comparison.
    if (written.size() + 1 == clean.size() && row < clean.size()) {
        clean.erase(clean.begin() + static_cast<std::ptrdiff_t>(row));
    } else if (written.size() == clean.size() + 1 && row < written.size()) {
        written.erase(written.begin() + static_cast<std::ptrdiff_t>(row));
    } else if (written.size() == clean.size() && row < clean.size()) {
        clean.erase(clean.begin() + static_cast<std::ptrdiff_t>(row));
        written.erase(written.begin() + static_cast<std::ptrdiff_t>(row));
    }
    return clean == written;
}

// A damaged ".p2m" file may count as one that could not be read: its rows then carry no
// interaction strings.
bool withoutInteractions(Rows clean, const Rows& written) {
    for (auto& row : clean) {
        if (row.size() > InteractionsColumn) {
            row[InteractionsColumn].clear();
        }
    }
    // The strings must be gone from every row; a file that lost only some of them does not match.
    return clean == written;
}

// Bytes outside printable ASCII as \xNN, so that the report stays text.
std::string printable(const std::string& text) {
    std::string out;
    // Read as unsigned, since a byte such as 0xe9 could otherwise be negative and be printed
    // sign-extended. The backslash is escaped too, so that an escape cannot be mistaken for text
    // in the file.
    for (unsigned char c : text) {
        if (c < 0x20 || c >= 0x7f || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The first field that differs, for the report.
std::string firstDifference(const Rows& clean, const Rows& written) {
    if (clean.size() != written.size()) {
        return std::to_string(clean.size()) + " rows became " + std::to_string(written.size());
    }
    for (size_t k = 0; k < clean.size(); ++k) {
        if (clean[k] != written[k]) {
            for (size_t c = 0; c < std::max(clean[k].size(), written[k].size()); ++c) {
                const std::string a = c < clean[k].size() ? clean[k][c] : "(none)";
                const std::string b = c < written[k].size() ? written[k][c] : "(none)";
                if (a != b) {
                    return "row " + std::to_string(k + 1) + " field " + std::to_string(c + 1) +
                           ": " + printable(a) + " -> " + printable(b);
                }
            }
        }
    }
    // Reached only when all parsed rows agree; csvRows drops the header, so a change there shows
    // in no row.
    return "header changed";
}

}  // namespace

std::string Damage::describe(size_t fileSize, uint8_t original) const {
    if (kind == Cut) {
        return file + " cut to " + std::to_string(length) + " of " + std::to_string(fileSize) +
               " bytes";
    }
    // The mask is applied by exclusive or: byte 0x41 with mask 0x01 is reported as 0x41 -> 0x40.
    return file + " byte " + std::to_string(offset) + " " + hexByte(original) + " -> " +
           hexByte(static_cast<uint8_t>(original ^ mask));
}

DamageJudge::DamageJudge(std::map<std::string, std::string> cleanCsv, const StoredValues& values,
                         std::vector<std::string> inputNames, const Limits& limits)
    : cleanCsv_(std::move(cleanCsv)),
      values_(values),
      inputNames_(std::move(inputNames)),
      limits_(limits) {}

std::optional<std::string> DamageJudge::compare(const std::string& name, const std::string& clean,
                                                const std::string& written, const Damage& damage,
                                                const std::optional<Feed>& feed) const {
    if (clean == written) {
        return std::nullopt;
    }
    const Rows cleanRows = csvRows(clean);
    const Rows writtenRows = csvRows(written);
    // A row that gained or lost a field is corrupt whatever value it holds.
    if (const std::optional<std::string> split = splitRow(writtenRows)) {
        return "changed " + name + " (" + *split + ")";
    }
    // Compares the first lines alone. None of the allowances below applies once the header
    // differs, because no damaged value can account for that.
    const bool headerKept = written.compare(0, written.find('\n'), clean, 0, clean.find('\n')) == 0;
    if (headerKept && feed && contains(feed->csvNames, name)) {
        if (feed->kind == Feed::Value &&
            equalOutside(cleanRows, writtenRows, feed->row, feed->columns)) {
            return std::nullopt;
        }
        // An identifier decides whether a row exists at all, so here the row count may move by
        // one, which the value case above rejects.
        if (feed->kind == Feed::Identifier && equalBesideRow(cleanRows, writtenRows, feed->row)) {
            return std::nullopt;
        }
    }
    // Needs no feed, so it is the one allowance open to a file that was cut as well as to one with
    // a flipped byte.
    if (headerKept && endsWith(damage.file, ".p2m") &&
        contains(values_.csvFedBy(damage.file), name) &&
        withoutInteractions(cleanRows, writtenRows)) {
        return std::nullopt;
    }
    return "changed " + name + " (" + firstDifference(cleanRows, writtenRows) + ")";
}

// The clean run's CSV files of the path file entries the run said it passed over ("passes over
// FILE: path entry type ..."): a warning that accounts for their absence.
std::set<std::string> DamageJudge::csvOfPassedOverEntries(const std::string& output) const {
    static const std::string kBefore = ": passes over ";
    static const std::string kAfter = ": path entry type '";
    std::set<std::string> names;
    for (size_t at = output.find(kBefore); at != std::string::npos;
         at = output.find(kBefore, at + 1)) {
        const size_t begin = at + kBefore.size();
        const size_t end = output.find(kAfter, begin);
        // Both markers must stand on one line; otherwise the text between them would run across
        // unrelated messages. Without a further newline find gives npos, which is not below end,
        // so a last line without one still counts.
        if (end == std::string::npos || output.find('\n', begin) < end) {
            continue;
        }
        for (std::string& name : values_.csvFedBy(output.substr(begin, end - begin))) {
            names.insert(std::move(name));
        }
    }
    return names;
}

std::vector<std::string> DamageJudge::judge(const Damage& damage, const ExportOutcome& outcome,
                                            const std::map<std::string, std::string>& writtenCsv,
                                            const std::vector<std::string>& otherEntries) const {
    std::vector<std::string> problems;
    if (outcome.timedOut) {
        problems.push_back("no end within " + std::to_string(limits_.seconds) + " s");
    }
    if (outcome.outputCut) {
        problems.push_back("output past " + std::to_string(limits_.outputBytes) + " bytes");
    }
    if (outcome.sanitizerReport()) {
        problems.push_back("sanitizer report");
    }
    if (outcome.peakKiB > limits_.memoryKiB) {
        problems.push_back("peak resident size " + std::to_string(outcome.peakKiB / 1024) + " MiB");
    }
    // Statuses 0 and 1 are both accepted ends. A run already reported for its time or output is
    // not reported again for its status.
    if (!outcome.timedOut && !outcome.outputCut && outcome.status != 0 && outcome.status != 1) {
        problems.push_back(outcome.status < 0 ? "killed by signal " + std::to_string(outcome.signal)
                                              : "exit status " + std::to_string(outcome.status));
    }
    // Only a flipped byte has an offset to look up; a cut leaves feed empty.
    const std::optional<Feed> feed =
        damage.kind == Damage::Flip ? values_.feedAt(damage.file, damage.offset) : std::nullopt;
    const std::set<std::string> passedOver = csvOfPassedOverEntries(outcome.output);
    size_t missing = 0;
    for (const auto& [name, clean] : cleanCsv_) {
        const auto written = writtenCsv.find(name);
        if (written == writtenCsv.end()) {
            // A file the run said it passed over is accounted for and does not count as missing.
            missing += passedOver.count(name) == 0 ? 1 : 0;
        } else if (auto problem = compare(name, clean, written->second, damage, feed)) {
            problems.push_back(*problem);
        }
    }
    // Missing files are a problem only when the run claims success; with exit status 1 their
    // absence is expected.
    if (missing > 0 && outcome.status == 0) {
        problems.push_back(std::to_string(missing) + " CSV files missing, exit status 0");
    }
    // A flipped byte in a stored file name can lead to CSV files under other names, so new names
    // are then accepted.
    const bool mayRename = feed && feed->kind == Feed::FileName;
    size_t added = 0;
    std::string firstAdded;
    for (const auto& [name, text] : writtenCsv) {
        // The increment stands last so that only unexpected names reach it; the first of them, in
        // the map's sorted order, is kept for the report.
        if (cleanCsv_.count(name) == 0 && !mayRename && added++ == 0) {
            firstAdded = name;
        }
    }
    if (added > 0) {
        problems.push_back(std::to_string(added) + " new CSV files (" + firstAdded + ")");
    }
    for (const std::string& name : otherEntries) {
        problems.push_back("left behind " + name);
    }
    return problems;
}

}  // namespace rayfold::sweep
