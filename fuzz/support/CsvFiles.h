#pragma once

#include <set>
#include <string>

#include "fuzz/support/ScratchDirectory.h"

namespace rayfold::fuzz {

bool isCsvName(const std::string& name);

// Aborts unless the file starts with the header and ends with a whole row, each row of as many
// fields as the header (interaction strings hold commas and quotes).
void checkCsvFile(const std::string& path);

// The names of what an export wrote into directory; aborts unless each is a CSV file that
// checkCsvFile passes: an export leaves nothing else behind.
std::set<std::string> checkExportedFiles(const ScratchDirectory& directory);

}  // namespace rayfold::fuzz
