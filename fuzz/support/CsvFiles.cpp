/*
 * Checks the CSV files an export wrote and aborts the process at the first bad one, after naming
 * it on stderr. The directory check tests each name, then hands the file to the content check,
 * which compares every row's field count with the header's.
 */
#include "fuzz/support/CsvFiles.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/output/CsvRow.h"

namespace rayfold::fuzz {

namespace {

// The fields of a line as RFC 4180 counts them: commas outside double quotes, plus one.
size_t fieldCount(std::string_view line) {
    // For example, 1,"a,b",2 has two commas outside quotes, so three fields.
    size_t fields = 1;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;  // a doubled quote inside a field toggles twice
        } else if (c == ',' && !quoted) {
            ++fields;
        }
    }
    return fields;
}

bool rowsKeepTheirFields(const std::string& bytes, size_t from) {
    const size_t columns = fieldCount(kCsvHeader);
    // Text after the last newline is not counted here; the caller has already made sure there is
    // none.
    for (size_t end = bytes.find('\n', from); end != std::string::npos;
         from = end + 1, end = bytes.find('\n', from)) {
        if (fieldCount(std::string_view(bytes).substr(from, end - from)) != columns) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool isCsvName(const std::string& name) {
    // The length test refuses a bare .csv and keeps size() - 4 from wrapping.
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".csv") == 0;
}

void checkCsvFile(const std::string& path) {
    const std::string bytes = readWholeFile(path);
    static const std::string header = std::string(kCsvHeader) + '\n';
    // An empty or short file already differs from the header, so back() is not reached on an empty
    // string. A file of the header alone passes.
    if (bytes.compare(0, header.size(), header) != 0 || bytes.back() != '\n' ||
        !rowsKeepTheirFields(bytes, header.size())) {
        std::fprintf(stderr, "malformed CSV file %s\n", path.c_str());
        std::abort();
    }
}

std::set<std::string> checkExportedFiles(const ScratchDirectory& directory) {
    const std::set<std::string> names = directory.names();
    for (const std::string& name : names) {
        if (!isCsvName(name)) {
            std::fprintf(stderr, "export left %s behind\n", name.c_str());
            std::abort();
        }
        checkCsvFile(directory.pathOf(name));
    }
    return names;
}

}  // namespace rayfold::fuzz
