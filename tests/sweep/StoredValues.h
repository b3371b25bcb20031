#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace rayfold::sweep {

// CSV columns, in file order.
enum Column : int {
    PathIdColumn = 0,
    InteractionsColumn,
    PathTypeColumn,
    PowerColumn,
    PhaseColumn,
    ToaColumn,
    AoaPhiColumn,
    AoaThetaColumn,
    AodPhiColumn,
    AodThetaColumn,
    kColumnCount
};

// What one stored value of a result file feeds: the CSV files it reaches and, in them, one row
// (or, for an identifier, the whole row, which may also appear or vanish). A value that feeds
// only a file name (an index entry's set or point) lets new CSV files appear.
struct Feed {
    enum Kind { Value, Identifier, FileName } kind = Value;
    std::vector<std::string> csvNames;  // of the clean run
    size_t row = 0;                     // data row, 0 for the first after the header
    std::vector<int> columns;           // Value only; empty: the value feeds no column
};

// The byte ranges of every stored value of the sample's files, from their layouts: path
// results lists (identifiers, angles, power, phase, time), ".p2m" identifiers and interaction
// words, and the index's path file entries (set ids and point). Bytes not in the map are
// structure: damage there may lose CSV files but may not change one.
class StoredValues {
  public:
    // files: name -> bytes of the sample; csvBySection: for each path file, the CSV names the
    // clean run wrote while processing it. Throws std::runtime_error when the decoded layout
    // does not agree with the clean run's CSV files.
    StoredValues(const std::map<std::string, std::vector<uint8_t>>& files,
                 const std::map<std::string, std::vector<std::string>>& csvBySection,
                 const std::map<std::string, std::string>& cleanCsv);

    // The feed of byte `offset` of file `name`; nullopt for a structure byte.
    std::optional<Feed> feedAt(const std::string& name, size_t offset) const;
    size_t valueBytes() const;
    // Every CSV file some stored value of the file feeds.
    std::vector<std::string> csvFedBy(const std::string& name) const;

  private:
    struct Range {
        size_t end;  // one past the last byte
        Feed feed;
    };
    void mapPathFile(const std::string& name, const std::vector<uint8_t>& bytes,
                     const std::vector<std::string>& csvNames,
                     const std::map<std::string, std::string>& cleanCsv);
    void mapPathIds(const std::string& name, const std::vector<uint8_t>& bytes,
                    const std::vector<std::string>& csvNames);
    void mapIndex(const std::vector<uint8_t>& bytes, const std::vector<std::string>& pathFiles,
                  const std::vector<std::string>& allCsv);
    void add(const std::string& name, size_t begin, size_t end, Feed feed);

    std::map<std::string, std::map<size_t, Range>> ranges_;  // file -> begin -> range
};

// The path types whose paths the CSV files list (specular, display, diffuse scattering).
bool isExportedType(uint32_t pathId);

}  // namespace rayfold::sweep
