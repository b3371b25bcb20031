#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rayfold {

// The results directory's own folder name, the NAME of OUT/NAME: the last component of its
// cleaned path, or of its canonical path for "." and "..". Empty when it has none ("/").
std::string outputFolderName(const std::string& directory);

// Why the directories cannot share one output folder (two with the same folder name, one with
// none), or nothing when they can.
std::optional<std::string> outputFolderClash(const std::vector<std::string>& directories);

// OUT/NAME of a results directory.
std::string outputFolderOf(const std::string& outputDirectory, const std::string& directory);

}  // namespace rayfold
