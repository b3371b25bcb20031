#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include <rayfold/binary/BinaryFileHeader.h>
#include <rayfold/binary/BinaryIndex.h>

namespace tarvix::binary {

// Where each pair of sets has its entries among an index's path file entries. Every pair's
// reader asks; scanning all the entries for each of thousands of pairs grew with the square of
// the pairs.
class PathEntryIndex {
  public:
    explicit PathEntryIndex(const std::vector<PathFileEntry>& entries);

    // Positions of the entries of a pair of sets, in index order.
    const std::vector<size_t>& of(int32_t txSetId, int32_t rxSetId) const;
    // Those of them whose single-point side is singlePoint.
    const std::vector<size_t>& of(int32_t txSetId, int32_t rxSetId, int32_t singlePoint) const;

    // The path kind of the pair's first entry of a known kind, and of its first later entry of
    // another known kind (Unknown for either when there is none).
    struct Kinds {
        PathKind first = PathKind::Unknown;
        PathKind other = PathKind::Unknown;
    };
    Kinds kinds(int32_t txSetId, int32_t rxSetId) const;

  private:
    struct Pair {
        std::vector<size_t> positions;
        std::map<int32_t, std::vector<size_t>> byPoint;
        Kinds kinds;
    };
    const Pair* find(int32_t txSetId, int32_t rxSetId) const;

    std::map<std::pair<int32_t, int32_t>, Pair> pairs_;
};

}  // namespace tarvix::binary
