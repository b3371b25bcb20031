#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rayfold::sweep {

// The numbers in a CSV file name "cir.txSetA.txPtB.rxSetC.rxPtD.txElE.rxElF.instG.csv" or an
// identifier file name "pathids.txSetA.txPtB.rxSetC.rxPtD.p2m" (elements and instance 0).
struct NameNumbers {
    int txSet = 0, txPt = 0, rxSet = 0, rxPt = 0, txEl = 0, rxEl = 0, inst = 0;
};

std::optional<NameNumbers> parseName(const std::string& name);

// Data rows of a CSV text (the header dropped), each split into its fields (RFC 4180 quoting).
std::vector<std::vector<std::string>> csvRows(const std::string& text);

}  // namespace rayfold::sweep
