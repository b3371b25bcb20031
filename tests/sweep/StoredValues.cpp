/*
 * Maps byte ranges of the sample's input files to the CSV files, row and columns that their values
 * end up in. The constructor walks the path results files, the ".p2m" files and the index, and
 * records each range through add() in ranges_, keyed by file name and start offset. While decoding
 * path results it checks them against the clean CSV text and throws on a mismatch, so a wrong
 * layout can't give a wrong map. feedAt() and csvFedBy() then answer lookups from that map.
 */
#include "sweep/StoredValues.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "sweep/CsvNames.h"

namespace rayfold::sweep {

namespace {

template <typename T>
T valueAt(const std::vector<uint8_t>& bytes, size_t at) {
    // Throws instead of reading past the end, so a wrong offset stops the mapping.
    if (at + sizeof(T) > bytes.size()) {
        throw std::runtime_error("layout runs past the end of the file");
    }
    T value;
    // memcpy allows any alignment; the bytes are taken in the machine's own order.
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

bool isGzip(const std::vector<uint8_t>& bytes) {
    // These two bytes open every gzip stream.
    return bytes.size() >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b;
}

bool isSpace(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The fixed fields of a path results file and where its offset table starts.
struct PathFileLayout {
    uint32_t firstPoint = 0;
    uint32_t lastPoint = 0;
    uint16_t txElements = 0;
    uint16_t rxElements = 0;
    uint16_t instances = 0;
    size_t offsetsAt = 0;

    // Four angles of 8 bytes, then three 8-byte values per instance: 2 instances give 32 + 48 = 80
    // bytes.
    size_t elementBytes() const { return 32 + size_t{instances} * 24; }
    // The identifier and one more 4-byte value come before the element pairs. With 2 by 2 elements
    // and 1 instance, a record takes 8 + 4 * 56 = 232 bytes.
    size_t recordBytes() const { return 8 + size_t{txElements} * rxElements * elementBytes(); }
};

// Handles two header forms, with and without a leading name tag. They differ in where the fixed
// fields start and in how many bytes lie between those fields and the offset table.
PathFileLayout pathFileLayout(const std::vector<uint8_t>& bytes) {
    static const char kNameTag[] = "!tarvixio";
    PathFileLayout layout;
    size_t at = 0;
    size_t reserved = 6;
    if (bytes.size() > 9 && std::memcmp(bytes.data(), kNameTag, 9) == 0) {
        at = 10;  // tag and "L"
        // Skips a 2-byte length, the text of that length and 2 more bytes: a length of 5 moves the
        // position from 10 to 19.
        at += 2 + valueAt<uint16_t>(bytes, at) + 2;
        reserved = 7;
    } else {
        at = 4;
    }
    at += 8;  // three words of no meaning to the export
    layout.firstPoint = valueAt<uint32_t>(bytes, at);
    layout.lastPoint = valueAt<uint32_t>(bytes, at + 4);
    layout.txElements = valueAt<uint16_t>(bytes, at + 8);
    layout.rxElements = valueAt<uint16_t>(bytes, at + 10);
    layout.instances = valueAt<uint16_t>(bytes, at + 12);
    // The fields just read take 14 bytes. Without a tag the table starts at 4 + 8 + 14 + 6 = 32.
    layout.offsetsAt = at + 14 + reserved;
    return layout;
}

// Picks the CSV names of one receiver point. An element or instance of 0 matches any, so callers
// that want a certain one pass numbers from 1. Names that do not parse are left out.
std::vector<std::string> csvOf(const std::vector<std::string>& names, int rxPt, int txEl = 0,
                               int rxEl = 0, int inst = 0) {
    std::vector<std::string> chosen;
    for (const std::string& name : names) {
        const auto n = parseName(name);
        if (n && n->rxPt == rxPt && (txEl == 0 || n->txEl == txEl) &&
            (rxEl == 0 || n->rxEl == rxEl) && (inst == 0 || n->inst == inst)) {
            chosen.push_back(name);
        }
    }
    return chosen;
}

// Checks the decoded point against the clean run: each CSV file of the point lists its
// exported paths in file order.
void checkPoint(const std::vector<uint32_t>& exportedIds, const std::vector<std::string>& csvNames,
                const std::map<std::string, std::string>& cleanCsv, const std::string& file) {
    for (const std::string& name : csvNames) {
        // Each name must be a key of the clean run's map; at() throws otherwise.
        const auto rows = csvRows(cleanCsv.at(name));
        bool agree = rows.size() == exportedIds.size();
        for (size_t k = 0; agree && k < rows.size(); ++k) {
            // The field count is tested first, so the identifier column exists when it is read.
            agree = rows[k].size() == kColumnCount &&
                    rows[k][PathIdColumn] == std::to_string(exportedIds[k]);
        }
        if (!agree) {
            throw std::runtime_error("decoded paths of " + file + " disagree with " + name);
        }
    }
}

}  // namespace

bool isExportedType(uint32_t pathId) {
    // The low four bits hold the type: 0x23 has type 3 and is exported, 0x12 has type 2 and is
    // not.
    const uint32_t type = pathId & 0xFu;
    return type == 1 || type == 3 || type == 4;
}

StoredValues::StoredValues(const std::map<std::string, std::vector<uint8_t>>& files,
                           const std::map<std::string, std::vector<std::string>>& csvBySection,
                           const std::map<std::string, std::string>& cleanCsv) {
    std::vector<std::string> allCsv;
    for (const auto& [name, text] : cleanCsv) {
        allCsv.push_back(name);
    }
    std::vector<std::string> pathFiles;
    for (const auto& [name, csvNames] : csvBySection) {
        pathFiles.push_back(name);
        const auto& bytes = files.at(name);
        // Offsets inside compressed data do not match single values, so a gzip file gets no ranges
        // here.
        if (!isGzip(bytes)) {
            mapPathFile(name, bytes, csvNames, cleanCsv);
        }
    }
    for (const auto& [name, bytes] : files) {
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".p2m") == 0) {
            mapPathIds(name, bytes, allCsv);
        } else if (name.size() > 8 && name.compare(name.size() - 8, 8, ".bin.idx") == 0 &&
                   !isGzip(bytes)) {
            // Needs the complete list of path files, which the loop above has gathered.
            mapIndex(bytes, pathFiles, allCsv);
        }
    }
}

void StoredValues::add(const std::string& name, size_t begin, size_t end, Feed feed) {
    // Ranges are half-open, and a second range with the same start replaces the first.
    ranges_[name][begin] = Range{end, std::move(feed)};
}

void StoredValues::mapPathFile(const std::string& name, const std::vector<uint8_t>& bytes,
                               const std::vector<std::string>& csvNames,
                               const std::map<std::string, std::string>& cleanCsv) {
    const PathFileLayout layout = pathFileLayout(bytes);
    // Both ends are included: points 0 to 4 make 5.
    const uint32_t points = layout.lastPoint - layout.firstPoint + 1;
    for (uint32_t k = 0; k < points; ++k) {
        // The file counts points from 0, the CSV names from 1.
        const int rxPt = static_cast<int>(layout.firstPoint + k + 1);
        const auto offset = valueAt<uint64_t>(bytes, layout.offsetsAt + 8 * k);
        // Each table entry leads to a path count, and the records follow right after its 4 bytes.
        const auto count = valueAt<uint32_t>(bytes, offset);
        std::vector<uint32_t> exportedIds;
        for (uint32_t j = 0; j < count; ++j) {
            const size_t start = offset + 4 + j * layout.recordBytes();
            const auto pathId = valueAt<uint32_t>(bytes, start);
            const bool exported = isExportedType(pathId);
            // The row is the number of paths exported so far. For types 1, 2, 3 the rows are 0, 1,
            // 1: the skipped path gets the row it would take if damage made its type an exported
            // one.
            const size_t row = exportedIds.size();
            add(name, start, start + 4, {Feed::Identifier, csvOf(csvNames, rxPt), row, {}});
            // No column is listed, so a change in these bytes must not show in the CSV files.
            add(name, start + 4, start + 8, {Feed::Value, csvOf(csvNames, rxPt), row, {}});
            for (uint16_t t = 0; t < layout.txElements; ++t) {
                for (uint16_t r = 0; r < layout.rxElements; ++r) {
                    // The receiver element runs fastest: with 2 receiver elements, t = 1 and r = 0
                    // is the pair at index 2.
                    const size_t element =
                        start + 8 + (size_t{t} * layout.rxElements + r) * layout.elementBytes();
                    const auto pairCsv = csvOf(csvNames, rxPt, t + 1, r + 1);
                    const int angles[] = {AoaPhiColumn, AoaThetaColumn, AodPhiColumn,
                                          AodThetaColumn};
                    for (int a = 0; a < 4; ++a) {
                        // A path that is not exported has no row of its own, so its values get no
                        // column that may differ.
                        add(name, element + 8 * a, element + 8 * a + 8,
                            {Feed::Value, pairCsv, row,
                             exported ? std::vector<int>{angles[a]} : std::vector<int>{}});
                    }
                    for (uint16_t i = 0; i < layout.instances; ++i) {
                        const auto instanceCsv = csvOf(csvNames, rxPt, t + 1, r + 1, i + 1);
                        const int values[] = {PowerColumn, PhaseColumn, ToaColumn};
                        for (int v = 0; v < 3; ++v) {
                            // Skips the 32 bytes of angles and the earlier instances: i = 1 and v
                            // = 2 give 32 + 24 + 16 = 72 bytes into the element.
                            const size_t at = element + 32 + i * 24 + 8 * v;
                            add(name, at, at + 8,
                                {Feed::Value, instanceCsv, row,
                                 exported ? std::vector<int>{values[v]} : std::vector<int>{}});
                        }
                    }
                }
            }
            // Added only after the ranges are recorded, so that row was still this path's own
            // index above.
            if (exported) {
                exportedIds.push_back(pathId);
            }
        }
        // Confirms the decoding of this point before the next one is read.
        checkPoint(exportedIds, csvOf(csvNames, rxPt), cleanCsv, name);
    }
}

// Reads the file as pairs of words separated by white space, a path identifier and its
// interactions, and gives each word a range. A name that does not parse adds no ranges.
void StoredValues::mapPathIds(const std::string& name, const std::vector<uint8_t>& bytes,
                              const std::vector<std::string>& allCsv) {
    const auto ids = parseName(name);
    if (!ids) {
        return;
    }
    // Monostatic pairs name the file by the receiver point on both sides: then no CSV file
    // carries its transmitter point.
    std::vector<std::string> exact;
    std::vector<std::string> anyPoint;
    for (const std::string& csv : allCsv) {
        const auto n = parseName(csv);
        if (n->txSet == ids->txSet && n->rxSet == ids->rxSet && n->rxPt == ids->rxPt) {
            anyPoint.push_back(csv);
            if (n->txPt == ids->txPt) {
                exact.push_back(csv);
            }
        }
    }
    // CSV files with the same transmitter point win; the wider match is used only if there are
    // none.
    const std::vector<std::string>& csvNames = exact.empty() ? anyPoint : exact;
    size_t at = 0;
    size_t row = 0;
    while (true) {
        // Each token is kept as its start and end offset, because the ranges need positions and
        // not just text.
        size_t tokens[2][2] = {};
        for (auto& token : tokens) {
            while (at < bytes.size() && isSpace(bytes[at])) {
                ++at;
            }
            token[0] = at;
            while (at < bytes.size() && !isSpace(bytes[at])) {
                ++at;
            }
            token[1] = at;
        }
        // An empty first token means that only white space was left.
        if (tokens[0][0] == tokens[0][1]) {
            break;
        }
        const std::string idText(bytes.begin() + tokens[0][0], bytes.begin() + tokens[0][1]);
        const bool exported = isExportedType(static_cast<uint32_t>(std::stoul(idText)));
        add(name, tokens[0][0], tokens[0][1], {Feed::Identifier, csvNames, row, {}});
        add(name, tokens[1][0], tokens[1][1],
            {Feed::Value, csvNames, row,
             exported ? std::vector<int>{InteractionsColumn} : std::vector<int>{}});
        // Only exported paths take up a CSV row.
        row += exported ? 1 : 0;
    }
}

void StoredValues::mapIndex(const std::vector<uint8_t>& bytes,
                            const std::vector<std::string>& pathFiles,
                            const std::vector<std::string>& allCsv) {
    for (const std::string& file : pathFiles) {
        // The name is searched for together with its 4-byte length in front, so the tail of a
        // longer name does not match.
        std::string counted(4, '\0');
        const auto length = static_cast<uint32_t>(file.size());
        std::memcpy(counted.data(), &length, 4);
        counted += file;
        const std::string text(bytes.begin(), bytes.end());
        const size_t at = text.find(counted);
        if (at == std::string::npos) {
            throw std::runtime_error("index does not list " + file);
        }
        // Transmitter set, receiver set and single point: they name the CSV files.
        const size_t ids = at + counted.size();
        // Three 4-byte numbers follow the name. They are stored under the bare suffix, which
        // feedAt() uses for any index file name.
        add(".bin.idx", ids, ids + 12, {Feed::FileName, allCsv, 0, {}});
    }
}

std::optional<Feed> StoredValues::feedAt(const std::string& name, size_t offset) const {
    const bool isIndex = name.size() > 8 && name.compare(name.size() - 8, 8, ".bin.idx") == 0;
    const auto file = ranges_.find(isIndex ? std::string(".bin.idx") : name);
    if (file == ranges_.end()) {
        return std::nullopt;
    }
    // Finds the first range that starts after the offset and steps back one. With ranges starting
    // at 8 and 12, offset 10 lands on the one at 8.
    auto range = file->second.upper_bound(offset);
    if (range == file->second.begin()) {
        return std::nullopt;
    }
    --range;
    // The offset may lie in a gap between ranges, where no known value is stored.
    if (offset >= range->second.end) {
        return std::nullopt;
    }
    return range->second.feed;
}

std::vector<std::string> StoredValues::csvFedBy(const std::string& name) const {
    std::vector<std::string> names;
    const auto file = ranges_.find(name);
    if (file != ranges_.end()) {
        for (const auto& [begin, range] : file->second) {
            for (const std::string& csv : range.feed.csvNames) {
                // Many ranges feed the same CSV file, so each name is added once, in order of
                // first appearance.
                if (std::find(names.begin(), names.end(), csv) == names.end()) {
                    names.push_back(csv);
                }
            }
        }
    }
    return names;
}

size_t StoredValues::valueBytes() const {
    size_t total = 0;
    for (const auto& [name, ranges] : ranges_) {
        for (const auto& [begin, range] : ranges) {
            // The end is exclusive, so the difference is the length of the range.
            total += range.end - begin;
        }
    }
    return total;
}

}  // namespace rayfold::sweep
