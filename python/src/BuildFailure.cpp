/*
 * Turns the message lines of a failed build into one FileError. buildFailure walks the lines in
 * order and judges the first one that starts with Error or Warning: reasonOf strips its prefix,
 * and the two tables of message beginnings tell whether a path follows and what went wrong with
 * it. A text that matches neither table is blamed on the index file.
 */
#include "BuildFailure.h"

#include <array>
#include <filesystem>
#include <string_view>

namespace rayfold::python {

namespace {

// Message texts that end in the file they could not open.
constexpr std::array<std::string_view, 4> kOpenFailures = {
    "could not open main index file: ", "could not open single-point side: ",
    "could not open paths ", "could not open "};

// Message texts that name a file the build found damaged, followed by its path.
constexpr std::array<std::string_view, 2> kDamagedFiles = {"header or point range bad in ",
                                                           "single-point side: "};

// The text after the wrapper's "Error: function() " prefix.
std::string_view reasonOf(std::string_view line) {
    // "Error: load() could not open a.bin" gives "could not open a.bin": the 3 skips "() ".
    // Without a call in the line, the text after the first ": " is taken.
    const size_t call = line.find("() ");
    if (call != std::string_view::npos) {
        return line.substr(call + 3);
    }
    const size_t colon = line.find(": ");
    return colon == std::string_view::npos ? line : line.substr(colon + 2);
}

bool isFailureLine(std::string_view line) {
    return line.starts_with("Error") || line.starts_with("Warning");
}

// A file that opened but cannot be read as one (a directory, say) is unreadable, not damaged.
FileError damagedFile(const std::string& file, const std::string& reason) {
    // The error_code overloads keep file system trouble from throwing here. A path where nothing
    // exists any more also ends as Damaged.
    std::error_code error;
    if (std::filesystem::exists(file, error) && !std::filesystem::is_regular_file(file, error)) {
        return FileError(FileError::Kind::Unreadable, file, "not a regular file");
    }
    return FileError(FileError::Kind::Damaged, file, reason);
}

}  // namespace

FileError buildFailure(const std::vector<std::string>& messages, const std::string& indexPath) {
    for (const std::string& line : messages) {
        if (!isFailureLine(line)) {
            continue;
        }
        const std::string_view reason = reasonOf(line);
        // The order of the table matters: the bare "could not open " also begins the longer texts,
        // so it is tried last; earlier, it would leave "paths " in front of the path.
        for (std::string_view opening : kOpenFailures) {
            if (reason.starts_with(opening)) {
                return openFailure(std::string(reason.substr(opening.size())),
                                   "cannot be opened for reading");
            }
        }
        for (std::string_view damaged : kDamagedFiles) {
            if (reason.starts_with(damaged)) {
                const std::string_view rest = reason.substr(damaged.size());
                // "single-point side: a.bin has 3 rows" gives the path "a.bin" and the reason "has
                // 3 rows". After the first table entry the whole rest is the path, even if it
                // contains " has ".
                const size_t has = rest.find(" has ");
                const size_t end = damaged == kDamagedFiles[0] || has == std::string_view::npos
                                       ? rest.size()
                                       : has;
                return damagedFile(std::string(rest.substr(0, end)),
                                   end == rest.size() ? "header or point range bad"
                                                      : std::string(rest.substr(end + 1)));
            }
        }
        return FileError(FileError::Kind::Damaged, indexPath, std::string(reason));
    }
    // Reached when no line is a failure line, which includes an empty list.
    return FileError(FileError::Kind::Damaged, indexPath, "the pair's results cannot be read");
}

}  // namespace rayfold::python
